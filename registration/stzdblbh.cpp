// The manual numbering window: layout, loading the class grid, the column
// layout of the two numbering modes, the check and the numbering.
#include "registration/stzdblbh.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/meet.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"
#include "registration/entries.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using kz::desktop::guarded;
using kz::ui::FlexGrid;
namespace reg = kz::registration;

namespace {

const QColor numberingBackground(239, 247, 249);

const char *const instructions[] = {
    "1、请在每个班级后面单击输入该班级的起始号码；",
    "2、请确保号码段足够分配给该班学生；",
    "3、号码只可以是三位数字(如001)或者四位数字(如0001)；",
    "4、勾选下方的“男女独立编号”每个班可以分别指定男子组与女子组的起指编号；",
    "5、本次操作将重排所有学生的号码,包括之前已经分配号码的运动员；",
    "6、重新分配学生号码不会影响运动会比赛安排，但请重新生成秩序册与检录表。",
    "7、输入号码后按回车键，即可自动跳至下一个输入框。",
    "8、所有号段输入完成后，点击下方的“开始排列学生号码”按钮，即可完成学生号码分配。",
};

}  // namespace

// Layout comes before loading: Form_Load writes into the grid and label that buildLayout creates,
// and reads Check1 through setcols.
stzdblbh::stzdblbh(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("手工编排学生号码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, numberingBackground);
    setPalette(pal);
    setFont(kz::ui::songti(10.5));
    buildLayout();
    Form_Load();
}

void stzdblbh::buildLayout()
{
    setFixedSize(800, 560);
    MSFGd1 = new FlexGrid(this);
    MSFGd1->setGeometry(8, 8, 460, 544);
    MSFGd1->setTickOnClick(false);

    Label1 = new QLabel(this);
    Label1->setGeometry(482, 8, 310, 452);
    Label1->setFont(kz::ui::songti(9.75));
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Check1 = new QCheckBox(QStringLiteral("男女独立编号"), this);
    Check1->setToolTip(QStringLiteral("男子组女子组有各自独立的号段"));
    Check1->setGeometry(482, 468, 310, 28);

    Command1 = new QPushButton(QStringLiteral("开始排列学生号码"), this);
    Command1->setGeometry(482, 504, 310, 48);
    // Enter belongs to the cell editor; it never starts the numbering.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);

    Text1 = new QLineEdit(this);
    Text1->setMaxLength(6);
    Text1->setAlignment(Qt::AlignCenter);
    // Digits only: an input method would bypass the key filter.
    Text1->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Stays hidden until editCell lays it over a cell. The event filter below passes its key
    // presses and loss of focus on to Text1_KeyPress and Text1_LostFocus.
    Text1->hide();
    Text1->installEventFilter(this);

    // clicked comes from the user's action, not from setChecked, so code that ticks the box itself
    // must call setcols as well.
    connect(Check1, &QCheckBox::clicked, this, guarded([this] { Check1_Click(); }));
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(MSFGd1, &FlexGrid::click, this, guarded([this] { MSFGd1_Click(); }));
}

bool stzdblbh::separate() const { return Check1->isChecked(); }

// --- loading ----------------------------------------------------------------------

void stzdblbh::Form_Load()
{
    QString text = QStringLiteral("说明：");
    for (const char *line : instructions)
        text += QStringLiteral("\r\n\r\n") + QString::fromUtf8(line);
    Label1->setText(text);

    FlexGrid *g = MSFGd1;
    g->setRedraw(false);
    g->setCols(5);
    g->setRows(1);
    g->setFixedRows(1);
    g->setFixedCols(0);
    g->setTextMatrix(0, LabelCol, QStringLiteral("班  级"));
    // Stays empty without an open data file or when reading fails. The grid then has its heading
    // alone, and Command1_Click ends with the NoClasses outcome.
    std::vector<reg::ClassEntry> classes;
    if (Module1::hasDb()) {
        try {
            classes = reg::listClasses(Module1::db(), Module1::ydhid);
        } catch (const kz::db::Error &e) {
            kz::ui::message(QStringLiteral("读取数据文件时出错：") + e.message());
        }
    }
    g->setRows(1 + static_cast<int>(classes.size()));
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // The grid is the only store of the classes: ids go in as text in columns of zero width,
        // and readRows turns them back into numbers.
        g->setTextMatrix(r, GradeCol, QString::number(classes[i].gradeId));
        g->setTextMatrix(r, ClassCol, QString::number(classes[i].classNo));
        g->setTextMatrix(r, LabelCol, classes[i].label);
    }
    g->setColWidth(GradeCol, 0);
    g->setColWidth(ClassCol, 0);
    for (int c : {LabelCol, StartCol, WomenCol}) {
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
    }
    // Called once the rows are in, because the class count decides whether there is a scroll bar
    // to make room for.
    setcols();
    g->setRedraw(true);
}

// --- columns ----------------------------------------------------------------------

bool stzdblbh::hasvscroll(FlexGrid *grid) { return grid->hasVScroll(); }

// Switches the columns between the two modes by heading and width alone. Starts typed for the
// women stay in their cells while the column has no width, and show again when the box is ticked
// again; readRows reads them in either mode, so the separate flag has to go with the rows.
void stzdblbh::setcols()
{
    FlexGrid *g = MSFGd1;
    const int inner = g->width() - 2 * g->frameWidth();
    const int bar = g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g);
    if (!separate()) {
        g->setTextMatrix(0, StartCol, QStringLiteral("起始号码"));
        g->setTextMatrix(0, WomenCol, QString());
        g->setColWidth(WomenCol, 0);
        // Room is left for a scroll bar either way.
        const int label = inner * 11 / 20;
        // With an inner width of 458 and a bar of 17, the label gets 251 and the start column 458
        // - 251 - 17 - 2 = 188.
        g->setColWidth(LabelCol, label);
        g->setColWidth(StartCol, inner - label - bar - 2);
        return;
    }
    g->setTextMatrix(0, StartCol, QStringLiteral("男子起始号码"));
    g->setTextMatrix(0, WomenCol, QStringLiteral("女子起始号码"));
    const int label = inner * 2 / 5;
    int each = (inner - label - 2) / 2;
    g->setColWidth(LabelCol, label);
    g->setColWidth(StartCol, each);
    g->setColWidth(WomenCol, each);
    // Here the bar takes room only when present. Half of it, rounded up, comes off each start
    // column, so the two together give up at least its width: for a bar of 17, 9 each, and 136
    // becomes 127.
    if (hasvscroll(g)) {
        each -= (bar + 1) / 2;
        g->setColWidth(StartCol, each);
        g->setColWidth(WomenCol, each);
    }
}

void stzdblbh::Check1_Click() { setcols(); }

// --- the check ----------------------------------------------------------------------

int stzdblbh::countnan(qint64 gradeId, int classNo)
{
    return reg::countAthletes(Module1::db(), Module1::ydhid, gradeId, classNo, 1);
}

int stzdblbh::countnv(qint64 gradeId, int classNo)
{
    return reg::countAthletes(Module1::db(), Module1::ydhid, gradeId, classNo, 2);
}

// Sees only what has been stored in the grid, not text still in the open editor. The men and women
// counts stay 0 here: checkhd fills them for its check, and numberRanges counts for itself.
std::vector<reg::RangeRow> stzdblbh::readRows() const
{
    const FlexGrid *g = MSFGd1;
    std::vector<reg::RangeRow> rows;
    for (int r = 1; r < g->rows(); ++r) {
        reg::RangeRow row;
        row.gradeId = g->textMatrix(r, GradeCol).toLongLong();
        row.classNo = g->textMatrix(r, ClassCol).toInt();
        row.label = g->textMatrix(r, LabelCol);
        row.start = g->textMatrix(r, StartCol);
        row.womenStart = g->textMatrix(r, WomenCol);
        rows.push_back(row);
    }
    return rows;
}

// Counts the athletes, has the ranges checked and shows the outcome. A database error while
// counting is not caught here but in Command1_Click.
bool stzdblbh::checkhd()
{
    std::vector<reg::RangeRow> rows = readRows();
    // The counts must be in before the check, since they set where a range ends: 30 men from 101
    // take 101 to 130, while a class without athletes still holds its start number.
    for (reg::RangeRow &r : rows) {
        r.men = countnan(r.gradeId, r.classNo);
        r.women = countnv(r.gradeId, r.classNo);
    }
    const reg::RangeCheck check = reg::checkRanges(rows, separate());
    // One box for each row that passed, shown before a refusal, so the user sees the good ranges
    // even when a later row fails.
    if (separate())
        for (const reg::RowRanges &p : check.passed)
            kz::ui::message(reg::rangesText(p));
    if (check.refusal) {
        kz::ui::message(*check.refusal);
        return false;
    }
    return true;
}

// --- numbering ----------------------------------------------------------------------

void stzdblbh::Command1_Click()
{
    // Starts out as NoClasses, which is what an empty grid leaves in place, so the message and the
    // switch below need no case of their own for it.
    reg::RangeNumbering result;
    try {
        if (!checkhd())
            return;
        if (const auto rows = readRows(); !rows.empty())
            result = reg::numberRanges(Module1::db(), Module1::ydhid, rows, separate());
    } catch (const kz::db::Error &e) {
        // Reached by a failed count in checkhd as well as by a failed numbering. The window stays
        // open with the typed starts.
        kz::ui::message(QStringLiteral("写入运动员号码时数据文件出错，未更改任何号码。\n") + e.message());
        return;
    }
    // Athletes left without a bib are told about by whoever gives them one.
    if (!(result.outcome == reg::RangeOutcome::LeftOut && fillInFollows))
        kz::ui::message(reg::rangeNumberingText(result));
    switch (result.outcome) {
    case reg::RangeOutcome::Done:
        // Kept before the window closes, because numberByRangesBeforeFillIn reads it after the
        // modal loop has ended.
        numbering = result;
        Module1::bmjindu = 100;
        Module1::bhzt = 2;
        accept();
        return;
    case reg::RangeOutcome::LeftOut:
        // Stored ahead of the recalculation, so an error there cannot lose the account of what was
        // written.
        numbering = result;
        // Some athletes still lack a bib: the states say what the file holds.
        try {
            Module1::calcydhzt();
        } catch (const kz::db::Error &e) {
            kz::ui::message(QStringLiteral("读取数据文件时出错：") + e.message());
        }
        // Closes as rejected although bibs may have been written: a caller must go by numbering,
        // not by the dialog's result code.
        reject();
        return;
    default:
        return;  // nothing written: the typed ranges stay for a correction
    }
}

namespace kz::registration {

// The flag is set between construction and showing, in time for Command1_Click, its only reader in
// this file. A refused attempt leaves numbering empty, so the user can correct the starts and try
// again before the window returns.
std::optional<RangeNumbering> numberByRangesBeforeFillIn(QWidget *parent)
{
    stzdblbh w(parent);
    w.fillInFollows = true;
    kz::ui::showModal(w);
    return w.numbering;
}

}  // namespace kz::registration
