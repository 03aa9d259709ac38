// Mode 3 of the meet browser: the school ranking (worker task 10), a class's
// scores and an athlete's scores by bib.
#include "browser/tasks.h"
#include "browser/view.h"
#include "browser/viewparts.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

using kz::desktop::guarded;
using kz::ui::FlexGrid;
using namespace kz::browser::parts;

namespace {

// The captions and widths (twips) of a query grid whose last column holds
// the score details: left-aligned, its caption's four characters spaced out
// after lead blanks.
void captionQueryGrid(FlexGrid *g, const std::vector<const char *> &captions, const std::vector<int> &widths, int lead)
{
    g->setTickColumn(false);
    g->setRowHeight(0, px(450));
    const int details = static_cast<int>(captions.size());
    for (int c = 0; c < details; ++c)
        g->setTextMatrix(0, c, QString::fromUtf8(captions[static_cast<std::size_t>(c)]));
    g->setTextMatrix(0, details, QString(lead, QLatin1Char(' ')) + QStringLiteral("得    分   详   情"));
    for (int c = 0; c <= details; ++c)
        g->setColWidth(c, px(widths[static_cast<std::size_t>(c)]));
    g->setColAlignment(details, Qt::AlignLeft | Qt::AlignVCenter);
    g->setFixedAlignment(details, Qt::AlignLeft | Qt::AlignVCenter);
    g->setRedraw(true);
}

// The details column (the last of the ranking's four) ends at the viewport's
// right edge: left of the vertical scroll bar once the rows need one, so no
// details line hides its last characters under the bar. Each row is as high
// as the lines the task counts give, or higher where the font wraps them into
// more at that width.
void fitRankingDetails(FlexGrid *g)
{
    constexpr int details = 3;
    int others = 0;
    for (int c = 0; c < details; ++c)
        others += g->colWidth(c);
    const int inner = g->width() - 2 * g->frameWidth();
    const auto fit = [g, others](int viewport) {
        g->setColWidth(details, std::max(1, std::min(g->colWidth(details), viewport - others)));
        int total = 0;
        for (int r = 0; r < g->rows(); ++r) {
            if (r >= g->fixedRows()) {
                const int lines = std::min(99, kz::browser::detailLines(g->textMatrix(r, details)));
                g->setRowHeight(r, std::max(px(330 * lines), g->textHeight(r)));
            }
            total += g->rowHeight(r);
        }
        return total;
    };
    // Narrower details wrap into more lines, so a bar once needed stays.
    if (fit(inner) > g->height() - 2 * g->frameWidth())
        fit(inner - g->verticalScrollBar()->sizeHint().width());
}

}  // namespace

void view::buildQueryBar()
{
    Frame2 = bar(this);
    auto option = [this](const QString &text, int left, int top, int width, int height) {
        auto *o = new QRadioButton(text, Frame2);
        o->setGeometry(px(left), px(top), px(width), px(height));
        return o;
    };
    Option1 = option(QStringLiteral("学校成绩排名"), 240, 240, 1695, 375);
    Option2 = option(QStringLiteral("班级得分查询"), 2400, 240, 1575, 375);
    Option3 = option(QStringLiteral("运动员得分查询"), 6120, 300, 1815, 255);
    Combo1 = new QComboBox(Frame2);
    Combo1->setGeometry(px(3960), px(255), px(1695), px(330));
    Combo1->setEnabled(false);
    Combo2 = new QComboBox(Frame2);
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setGeometry(px(7920), px(262), px(1695), px(330));
    Combo2->setEnabled(false);
    Combo2->installEventFilter(this);
    Combo2->lineEdit()->installEventFilter(this);
    Command7 = button(Frame2, QStringLiteral("关 闭"), 10320, 180, 1215, 495);
    connect(Option1, &QRadioButton::clicked, this, guarded([this] { Option1_Click(); }));
    connect(Option2, &QRadioButton::clicked, this, guarded([this] { Option2_Click(); }));
    connect(Option3, &QRadioButton::clicked, this, guarded([this] { Option3_Click(); }));
    connect(Combo1, &QComboBox::activated, this, guarded([this](int i) { Combo1_Click(i); }));
    connect(Combo2, &QComboBox::activated, this, guarded([this](int i) { Combo2_Click(i); }));
    connect(Command7, &QPushButton::clicked, this, [this] { reject(); });
}

void view::listchenji()
{
    clearGrid(4);
    captionQueryGrid(MSFlexGrid1, {"班级", "总 分", "排名"}, {1500, 800, 600, 9000}, 31);
}

void view::layOutClassQuery()
{
    clearGrid(5);
    captionQueryGrid(MSFlexGrid1, {"班级", "姓名", "性别", "号码"}, {1500, 1500, 600, 800, 7500}, 21);
}

void view::Option1_Click()
{
    Combo1->setEnabled(false);
    Combo2->setEnabled(false);
    listchenji();
    const auto out = Module1::runTask<kz::browser::ClassRankingTask>(
        kz::browser::ClassRankingInput{Module1::hasDb() ? &Module1::db() : nullptr, Module1::ydhid});
    FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    // The details wrap over the lines their row is made high for; a row
    // whose lines need more room in the font at hand grows to hold them.
    g->setWordWrap(true);
    // The class rows begin at row 1: the dummy row goes.
    g->setRows(1 + static_cast<int>(out.rows.size()));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const int r = 1 + static_cast<int>(i);
        const QStringList &row = out.rows[i];
        for (int c = 0; c < 4 && c < row.size(); ++c)
            g->setTextMatrix(r, c, row[c]);
    }
    // Class, total and place show whole (a total of 123456.78 in the total's
    // 800 twips lost its first digit); the details take what is left.
    for (int c = 0; c < 3; ++c)
        g->fitColWidth(c);
    fitRankingDetails(g);
    g->setRedraw(true);
}

void view::Option2_Click()
{
    Combo2->setEnabled(false);
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QString());
    layOutClassQuery();
    Combo1->setEnabled(true);
    Combo1->clear();
    choices_ = kz::browser::classChoices(Module1::db(), Module1::ydhid);
    for (const auto &c : choices_)
        Combo1->addItem(c.label);
    Combo1->setCurrentIndex(-1);
    Combo1->setFocus();
    if (isVisible() && !choices_.empty())
        Combo1->showPopup();
}

void view::showClassRows(const std::vector<QStringList> &rows)
{
    FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    g->setRows(2 + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 5 && c < rows[i].size(); ++c)
            g->setTextMatrix(2 + static_cast<int>(i), c, rows[i][c]);
    g->setRedraw(true);
}

void view::Combo1_Click(int index)
{
    if (index < 0 || index >= static_cast<int>(choices_.size()))
        return;
    MSFlexGrid1->setRows(2);
    showClassRows(kz::browser::classScoreRows(Module1::db(), Module1::ydhid, choices_[static_cast<std::size_t>(index)]));
}

void view::Option3_Click()
{
    layOutClassQuery();
    Combo1->clear();
    choices_.clear();
    Combo1->setEnabled(false);
    Combo2->setEnabled(true);
    Combo2->setEditText(QStringLiteral("输入号码"));
    Combo2->lineEdit()->selectAll();
    Combo2->setFocus();
}

void view::Combo2_KeyEnter()
{
    const QString bib = Combo2->currentText();
    MSFlexGrid1->setRows(2);
    const auto rows = kz::browser::athleteScoreRows(Module1::db(), Module1::ydhid, bib);
    if (rows.empty()) {
        kz::ui::message(QStringLiteral("未发现此号码有得分记录!"));
    } else {
        // Every scoring look-up is remembered, the same bib again too.
        Combo2->addItem(bib);
        Combo2->setEditText(bib);
        showClassRows(rows);
    }
    Combo2->lineEdit()->selectAll();
}

void view::Combo2_Click(int index)
{
    if (index < 0 || Combo2->currentText().isEmpty())
        return;
    Combo2_KeyEnter();
}
