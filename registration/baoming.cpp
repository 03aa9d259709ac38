// The registration window: layout, opening, the class list and the listing
// of the grid.
#include "registration/baoming.h"

#include "core/meetstore.h"
#include "desktop/dialogs.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "desktop/meet.h"
#include "desktop/module2.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

using kz::desktop::guarded;
using kz::ui::FlexGrid;
namespace reg = kz::registration;

// Set while this window fills or lists from code. Combo1_Click() returns at once when it is set,
// so a selector changed by code starts no listing of its own. It is static, so one flag serves
// every instance.
bool baoming::busha = false;

namespace {

// Fills the window and also shades every second athlete row in the event columns.
const QColor background(239, 247, 249);
// The grid gets the height left between the two bars, so changing either constant moves it too.
constexpr int topBarHeight = 40;
constexpr int bottomBarHeight = 92;

int px(int twips) { return FlexGrid::twipsToPixels(twips); }

// The width a heading's column needs so that no word of it is cut short
// where the grid wraps it (the "4×100" of 4×100米接力 tells it from
// 4×400米接力): its widest word in the grid's font, the cell's text margins
// and the grid line.
int wordWidth(const FlexGrid &g, const QString &heading)
{
    QTextLayout layout(heading, g.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal widest = 0;
    layout.beginLayout();
    // At no width each line holds one word.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(0);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // The margin counts on both sides and the grid line once: a widest word of 40.2 pixels with a
    // style margin of 2 gives 41 + 2 * 3 + 1 = 48.
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    return qCeil(widest) + 2 * margin + 1;
}

// Busy flag held for a scope.
struct Busy {
    Busy() { baoming::busha = true; }
    // Clears the flag instead of restoring its former value, so two holds must not nest: the inner
    // one would end the outer one early.
    ~Busy() { baoming::busha = false; }
};

}  // namespace

baoming::baoming(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("运动员管理"));
    // With CustomizeWindowHint the title bar keeps only what is listed, the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setFont(kz::ui::songti(10.5));
    buildLayout();
    // The lambda reads apppath when it is called, not now, so the path may still be set after
    // construction.
    findServer = [] { return kz::ipc::findWebServer(Module1::apppath); };
}

// Undoes the hookwheel() of Form_Load(), and runs even if Form_Load() was never called.
baoming::~baoming()
{
    Module2::unhookwheel(this);
}

// Creates each control once and connects it. The controls of the top bar keep the places given
// here, while layoutBars() places the grid, the bars and the contents of the bottom bar again on
// each resize.
void baoming::buildLayout()
{
    Picture1 = new QWidget(this);
    const auto caption = [](QWidget *parent, const QString &text, int x, int w) {
        auto *l = new QLabel(text, parent);
        l->setGeometry(x, 10, w, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    caption(Picture1, QStringLiteral("班级-"), 8, 44);
    Combo1 = new QComboBox(Picture1);
    Combo1->setGeometry(56, 8, 150, 24);
    caption(Picture1, QStringLiteral("性别-"), 214, 44);
    Combo3 = new QComboBox(Picture1);
    Combo3->setGeometry(262, 8, 96, 24);
    caption(Picture1, QStringLiteral("领队:"), 366, 44);
    Text1 = new QLineEdit(Picture1);
    Text1->setGeometry(414, 8, 260, 24);
    Text1->setMaxLength(kz::entryrules::longestLeaders);
    Text1->setToolTip(QStringLiteral("输入当前班级的领队，按回车键确认。"));
    // Events of the leaders box pass through this window's eventFilter() before the box handles
    // them.
    Text1->installEventFilter(this);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setTickOnClick(false);
    MSFlexGrid1->setWordWrap(true);
    MSFlexGrid1->setMouseTracking(true);

    Picture2 = new QWidget(this);
    Label3 = new QLabel(QStringLiteral("报名要求:"), Picture2);
    Label3->setWordWrap(true);
    // Plain text keeps Qt from taking characters of the limits text for markup.
    Label3->setTextFormat(Qt::PlainText);
    // The index is both the button's place in Command1 and the number its click passes to
    // Command1_Click(), so the two cannot drift apart.
    const auto button = [this](int index, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, Picture2);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, guarded([this, index] { Command1_Click(index); }));
        Command1[static_cast<std::size_t>(index)] = b;
        return b;
    };
    button(0, QStringLiteral("添加运动员"), QStringLiteral("在当前竞赛组内添加一名运动员"));
    button(1, QStringLiteral("删除运动员"), QStringLiteral("删除选中的运动员"));
    button(7, QStringLiteral("关闭报名"), QStringLiteral("强制结束报名，进入运动会下一环节。"));
    button(5, QStringLiteral("返回"), QStringLiteral("返回主界面"));
    Frame2 = new QGroupBox(QStringLiteral("Web网页电子报名"), Picture2);
    Command2 = new QPushButton(QStringLiteral("导入报名文件"), Frame2);
    Command2->setToolTip(QStringLiteral("读入从网站下载的Web电子报名文件"));
    // Command2 and Command3 are not in the Command1 array, but they share its handler under the
    // numbers 3 and 6.
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command1_Click(3); }));
    Command3 = new QPushButton(QStringLiteral("生成网页包"), Frame2);
    Command3->setToolTip(QStringLiteral("生成在学校网站上进行电子报名的网页文件"));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command1_Click(6); }));

    // Both options have Frame2 as parent, which makes them exclude each other; index 0 is running
    // and 1 is closed, as Form_Load() counts them.
    for (int i = 0; i < 2; ++i) {
        auto *o = new QRadioButton(i == 0 ? QStringLiteral("运行") : QStringLiteral("关闭"), Frame2);
        o->setFont(kz::ui::songti(14.25));
        // A click, also on the option already selected, runs the switch.
        connect(o, &QRadioButton::clicked, this, guarded([this, i] { Option1_Click(i); }));
        Option1[static_cast<std::size_t>(i)] = o;
    }
    Frame1 = new QGroupBox(QStringLiteral("Word电子报名"), Picture2);
    for (int index : {4, 2}) {
        auto *b = new QPushButton(Frame1);
        connect(b, &QPushButton::clicked, this, guarded([this, index] { Command1_Click(index); }));
        Command1[static_cast<std::size_t>(index)] = b;
    }
    Command1[4]->setGeometry(10, 20, 96, 48);
    Command1[2]->setGeometry(112, 20, 96, 48);

    // currentIndexChanged also fires when code fills or resets a selector, which is why the
    // handler looks at busha.
    connect(Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this, guarded([this] { Combo1_Click(); }));
    connect(Combo3, qOverload<int>(&QComboBox::currentIndexChanged), this, guarded([this] { Combo3_Click(); }));
    connect(MSFlexGrid1, &FlexGrid::click, this, guarded([this] { MSFlexGrid1_Click(); }));
    connect(MSFlexGrid1, &FlexGrid::dblClick, this, guarded([this] { MSFlexGrid1_DblClick(); }));
    connect(MSFlexGrid1, &FlexGrid::mouseDown, this,
            guarded([this](Qt::MouseButton b, const QPoint &p) { MSFlexGrid1_MouseDown(b, p); }));
    connect(MSFlexGrid1, &FlexGrid::mouseMove, this,
            guarded([this](Qt::MouseButtons, const QPoint &p) { MSFlexGrid1_MouseMove(p); }));
    layoutBars();
}

void baoming::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutBars();
}

// Places everything from the current width and height, so it can be called at any time once
// buildLayout() has made the controls.
void baoming::layoutBars()
{
    const int w = width();
    const int h = bottomBarHeight;
    Picture1->setGeometry(0, 0, w, topBarHeight);
    Picture2->setGeometry(0, height() - h, w, h);
    MSFlexGrid1->setGeometry(4, topBarHeight, w - 8, height() - topBarHeight - h);
    // Right to left: the Word forms, the web registration (switch and its
    // two commands), then the limits over the command buttons.
    Frame1->setGeometry(w - 212, 2, 204, h - 6);
    Command1[4]->setGeometry(8, 22, 92, 56);
    Command1[2]->setGeometry(104, 22, 92, 56);
    Frame2->setGeometry(w - 212 - 248, 2, 240, h - 6);
    Option1[0]->setGeometry(14, 20, 80, 28);
    Option1[1]->setGeometry(110, 20, 80, 28);
    Command2->setGeometry(8, 52, 110, 28);
    Command3->setGeometry(122, 52, 110, 28);
    const int left = w - 212 - 248 - 8;
    Label3->setGeometry(8, 2, left - 8, 54);
    // The four command buttons share the space left of the frames, 72 to 96 pixels each. At a
    // width of 1000, left is 532 and 524 / 4 = 131 is capped at 96; at 800, left is 332 and the
    // step is 81. Each button is 6 pixels narrower than its step, which makes the gap.
    const int step = std::min(96, std::max(72, (left - 8) / 4));
    int x = 8;
    for (int index : {0, 1, 7, 5}) {
        Command1[static_cast<std::size_t>(index)]->setGeometry(x, 58, step - 6, 28);
        x += step;
    }
}

// --- opening -------------------------------------------------------------------

void baoming::Form_Load()
{
    // The window, frame and title bar included, covers the desktop's work area.
    const QRect area = Module1::getworkarea();
    // An invalid work area leaves the window at the size it has.
    if (area.isValid()) {
        kz::ui::setOuterGeometry(*this, area.adjusted(0, 0, -px(20), -px(20)));
        layoutBars();  // a hidden window gets its resize only when shown
    }
    Module2::hookwheel(this);
    Module2::setwheelgrid(MSFlexGrid1);
    Command1[4]->setText(QStringLiteral("生成Word\n电子报名表"));
    Command1[2]->setText(QStringLiteral("导入Word\n电子报名表"));

    {
        // Held only while the selectors are filled, since clear(), addItems() and
        // setCurrentIndex() would otherwise each be able to start a listing. The block ends before
        // the one listing made on purpose below.
        Busy busy;
        // Without an open meet the rest is skipped: no class list, no numbering, no listing and no
        // look at the server.
        if (Module1::ydhid == 0) {
            kz::ui::message(QStringLiteral("当前未打开任何运动会，请至运动会管理中打开或新建一个运动会！"));
            return;
        }
        Combo3->clear();
        Combo3->addItems({QStringLiteral("全部"), QStringLiteral("男子组"), QStringLiteral("女子组")});
        Combo3->setCurrentIndex(0);
        classes_ = reg::listClasses(Module1::db(), Module1::ydhid);
        njid.clear();
        bjh.clear();
        Combo1->clear();
        // Combo1, classes_, njid and bjh are filled in step, so a row of the selector is the index
        // of the same class in all of them.
        for (const auto &c : classes_) {
            Combo1->addItem(c.label);
            njid.push_back(QString::number(c.gradeId));
            bjh.push_back(QString::number(c.classNo));
        }
        // With no class to enter, the selectors, the leaders box and these buttons are switched
        // off; the web registration box stays usable.
        if (classes_.empty()) {
            kz::ui::message(QStringLiteral("未找到任何可以报名的年级，请至“系统设置”—“年级设置”中添加相应的年级！"));
            for (int i : {0, 1, 5, 4, 2})
                Command1[static_cast<std::size_t>(i)]->setEnabled(false);
            Combo1->setEnabled(false);
            Combo3->setEnabled(false);
            Text1->setEnabled(false);
        } else {
            Combo1->setCurrentIndex(0);
        }
    }
    // Comes before the listing, so that listst() reads the meet as the numbering left it.
    if (Module1::bmjindu == 100 && Module1::bhzt != 2)
        Module1::runNumbering();
    // listst() passes qnxmlb on to listClass(), so the list has to be read first.
    getqnxmlb();
    if (!classes_.empty())
        listst(Combo1->currentIndex(), 0);

    // The switch shows whether this folder's server runs; selecting from
    // code runs its handling as a click does.
    const kz::ipc::FoundServer found = foundServer();
    // Only a server found as this folder's own counts as running; any other answer selects the
    // closed option.
    const int running = found.kind == kz::ipc::FoundServer::Own ? 0 : 1;
    // setChecked() does not emit clicked, so Option1_Click() stays out of it and switchServer()
    // has to be called by hand.
    Option1[static_cast<std::size_t>(running)]->setChecked(true);
    switchServer(running, found);
}

void baoming::getqnxmlb()
{
    qnxmlb = kz::meetstore::combinedEvents(Module1::db(), Module1::ydhid);
    // The last valid index of qnxmlb, not its size: three combined events give 2, none gives -1.
    qnxmn = static_cast<int>(qnxmlb.size()) - 1;
}

void baoming::Combo1_Click()
{
    if (busha)
        return;
    // Held through the listing too: listst() may show a message, and a selector change arriving
    // meanwhile is then ignored.
    Busy busy;
    listst(Combo1->currentIndex(), Combo3->currentIndex());
}

// A listing depends on class and sex together, so either selector runs the same code, which reads
// both.
void baoming::Combo3_Click() { Combo1_Click(); }

// --- listing ---------------------------------------------------------------------

const reg::ClassEntry *baoming::currentClass() const
{
    // An empty selector has index -1 and gives a null pointer. The pointer leads into classes_, so
    // it is good only until Form_Load() fills that list again.
    const int i = Combo1->currentIndex();
    return i >= 0 && i < static_cast<int>(classes_.size()) ? &classes_[static_cast<std::size_t>(i)] : nullptr;
}

// Lists one class: JSZ1 is its index in classes_, zb the row of the sex selector, 0 for all, 1 for
// men and 2 for women. An index out of range, such as the -1 of an empty selector, returns before
// anything shown is touched.
void baoming::listst(int JSZ1, int zb)
{
    if (JSZ1 < 0 || JSZ1 >= static_cast<int>(classes_.size()))
        return;
    const reg::ClassEntry &cls = classes_[static_cast<std::size_t>(JSZ1)];
    dqh = 0;
    Label3->clear();
    const reg::Listing listing = reg::listClass(Module1::db(), Module1::ydhid, cls, zb, qnxmlb);
    // Drawing stays off while the grid is rebuilt, so each way out below has to switch it on
    // again; the empty listing does so before its message appears.
    MSFlexGrid1->setRedraw(false);
    fillGrid(listing, cls);
    if (listing.columns.empty()) {
        MSFlexGrid1->setRedraw(true);
        kz::ui::message(QStringLiteral("错误，该年级组找不到任何比赛项目!"));
        Command1[0]->setEnabled(false);
        return;
    }
    // Undoes the switching off above, once a class with events is listed after one without.
    Command1[0]->setEnabled(true);
    Text1->setText(listing.leaders);
    if (Text1->hasFocus())
        yld = Text1->text();  // the box now shows this class
    Text1->setEnabled(true);
    // The limits are copied into members because listing ends with this call.
    mzxb = listing.limits.perClass;
    mrxb = listing.limits.perAthlete;
    mxxb = listing.limits.perEvent;
    qnxb = listing.limits.combined;
    jszid = listing.limits.groupId;
    Label3->setText(reg::limitsText(listing.limits));
    MSFlexGrid1->setRedraw(true);
}

// Rebuilds the grid from nothing. Column 0 is the narrow leading one, 1 the bib, 2 the name, then
// come n events and four hidden columns with the row's keys. With five events these are columns 3
// to 7 and 8 to 11, twelve in all.
void baoming::fillGrid(const reg::Listing &listing, const reg::ClassEntry &cls)
{
    FlexGrid *g = MSFlexGrid1;
    // The fixed counts drop first, so they never exceed the rows and columns left.
    g->setFixedCols(0);
    g->setFixedRows(0);
    g->setRows(0);
    g->setCols(0);
    // Entry i of xmlx and xmid belongs to grid column 3 + i. Both are emptied with the grid and
    // filled with its headings, and columnOf() and setEventWidths() rely on that match.
    xmlx.clear();
    xmid.clear();
    if (listing.columns.empty())
        return;  // no row at all, not even the header

    const int n = static_cast<int>(listing.columns.size());
    g->setCols(n + 7);
    g->setRows(1 + static_cast<int>(listing.athletes.size()));
    g->setFixedRows(1);
    g->setRowHeightMin(px(300));
    g->setTickColumn(true);
    g->setTextMatrix(0, 1, QStringLiteral("号码"));
    g->setTextMatrix(0, 2, QStringLiteral("姓名"));
    for (int i = 0; i < n; ++i) {
        const auto &c = listing.columns[static_cast<std::size_t>(i)];
        g->setTextMatrix(0, 3 + i, c.header);
        xmlx.push_back(c.form);
        xmid.push_back(c.id);
    }
    const QStringList hidden{QStringLiteral("学生NU"), QStringLiteral("性别"), QStringLiteral("班级"),
                             QStringLiteral("年级")};
    // The keys are kept as cell text at width 0. athleteOf() finds them by counting from the
    // right, so their order and number must not change without it.
    for (int i = 0; i < 4; ++i) {
        g->setTextMatrix(0, n + 3 + i, hidden[i]);
        g->setColWidth(n + 3 + i, 0);
    }
    for (int c = 1; c < n + 3; ++c) {
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
    }
    // One athlete with a bib is enough to show the column; with none it gets width 0, and
    // setColumnWidths() leaves it hidden.
    bool anyBib = false;
    for (std::size_t a = 0; a < listing.athletes.size(); ++a) {
        const auto &athlete = listing.athletes[a];
        const int r = static_cast<int>(a) + 1;
        g->setCellFontBold(r, 0, true);
        if (!athlete.bib.isEmpty()) {
            g->setTextMatrix(r, 1, athlete.bib);
            anyBib = true;
        }
        g->setTextMatrix(r, 2, athlete.name);
        for (int i = 0; i < n; ++i) {
            // entered runs parallel to listing.columns, one flag for each event column.
            if (athlete.entered[static_cast<std::size_t>(i)])
                g->setTextMatrix(r, 3 + i, FlexGrid::tickText());
            // Even athlete rows are shaded in the event columns.
            if (r % 2 == 0)
                g->setCellBackColor(r, 3 + i, background);
        }
        g->setTextMatrix(r, n + 3, QString::number(athlete.id));
        g->setTextMatrix(r, n + 4, QString::number(athlete.sex));
        // The class the listing was of: the row's own, whatever the
        // selector shows later.
        g->setTextMatrix(r, n + 5, QString::number(cls.classNo));
        g->setTextMatrix(r, n + 6, QString::number(cls.gradeId));
    }
    // These two widths come before setColumnWidths(), which tests column 1 for being hidden and
    // counts both in the space the events cannot use.
    g->setColWidth(0, px(300));
    g->setColWidth(1, anyBib ? px(550) : 0);
    setColumnWidths();
}

void baoming::setColumnWidths()
{
    FlexGrid *g = MSFlexGrid1;
    // An emptied grid has no name column to size.
    if (g->cols() < 3)
        return;
    // As drawn, or as wide as the widest bib and name: a bib or name cut
    // short ("47…" for 4762 and 4782) tells two pupils from one another no
    // more. A hidden bib column stays hidden.
    if (g->colWidth(1) > 0) {
        g->setColWidth(1, px(550));
        g->fitColWidth(1);
    }
    g->setColWidth(2, px(1000));
    g->fitColWidth(2);
    // Has to come last, since the events share what the first three columns leave.
    setEventWidths();
}

void baoming::setEventWidths()
{
    // In twips, as the layout was drawn.
    FlexGrid *g = MSFlexGrid1;
    const int n = static_cast<int>(xmlx.size());
    if (n == 0)
        return;
    // Pixels become twips at 15 each: columns of 20, 37 and 67 pixels take 124 * 15 = 1860 twips.
    const int fixedTwips = (g->colWidth(0) + g->colWidth(1) + g->colWidth(2)) * 15;
    const reg::EventWidths widths = reg::eventWidths(g->width() * 15, fixedTwips, n);
    // One line of 300 twips is the least; a heading that headerLines() puts on three lines raises
    // the row to 900, and the tallest heading decides.
    int headerTwips = 300;
    for (int i = 0; i < n; ++i) {
        // The common width, or more where a heading has a word wider.
        g->setColWidth(3 + i, std::max(px(widths.width), wordWidth(*g, g->textMatrix(0, 3 + i))));
        const int chars = static_cast<int>(g->textMatrix(0, 3 + i).size());
        headerTwips = std::max(headerTwips, reg::headerLines(chars, widths.perLine) * 300);
    }
    // The character count gives lines of 300 twips; where the grid's font
    // wraps a heading into more lines, or taller ones, the row grows to show
    // them all.
    g->setRowHeight(0, std::max(px(headerTwips), g->textHeight(0)));
}

// Counts from the right, so it holds for any number of events: twelve columns give 8. A grid
// emptied of its columns gives -4, which is no column.
int baoming::idCol() const { return MSFlexGrid1->cols() - 4; }

// Reads the keys from the row itself, in the order id, grade, class number, sex: of twelve
// columns, 8, 11, 10 and 9. The header row holds words there, which convert to 0.
reg::Athlete baoming::athleteOf(int row) const
{
    const FlexGrid *g = MSFlexGrid1;
    const int cols = g->cols();
    return {g->textMatrix(row, cols - 4).toLongLong(), g->textMatrix(row, cols - 1).toLongLong(),
            g->textMatrix(row, cols - 2).toInt(), g->textMatrix(row, cols - 3).toInt()};
}

// Adds the name as listed to the keys, so a caller has what the user saw in that row.
reg::Shown baoming::shownOf(int row) const { return {athleteOf(row), MSFlexGrid1->textMatrix(row, 2)}; }

// The message comes first because its name is read from the row, which the new listing then
// replaces.
void baoming::notAsShown(int row, bool gone)
{
    kz::ui::message(reg::notAsShownText(MSFlexGrid1->textMatrix(row, 2), gone));
    listst(Combo1->currentIndex(), Combo3->currentIndex());
}

reg::EventColumn baoming::columnOf(int col) const
{
    // col must be an event column: 3 gives index 0. A smaller one would wrap round to a huge
    // index, and the hidden columns lie past the end of both lists.
    const auto i = static_cast<std::size_t>(col - 3);
    return {MSFlexGrid1->textMatrix(0, col), xmlx.at(i), xmid.at(i)};
}
