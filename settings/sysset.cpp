// The settings window: its frame, the page list and page switch, the shared
// grid's tick column, the printer list and the about page.
#include "settings/sysset.h"

#include "desktop/globals.h"

#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <utility>

#ifndef KZ_VERSION_MAJOR
// Used when the build sets no version; the about page then shows 0 for this part.
#define KZ_VERSION_MAJOR 0
#endif
#ifndef KZ_VERSION_MINOR
#define KZ_VERSION_MINOR 0
#endif

using kz::desktop::guarded;

namespace {

const QColor background(239, 247, 249);

// A borderless panel in the given colour.
QWidget *panel(QWidget *parent, const QRect &geometry, const QColor &color)
{
    auto *w = new QWidget(parent);
    w->setGeometry(geometry);
    // Without this the widget wouldn't paint the palette's window colour set below.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    // Panels start hidden because many share the same place; showfrm decides which one is seen.
    w->hide();
    return w;
}

QPushButton *button(QWidget *parent, const QString &caption, const QString &tip, int x, int width)
{
    auto *b = new QPushButton(caption, parent);
    b->setFont(kz::ui::songti(10.5));
    b->setGeometry(x, 8, width, 26);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

QLabel *note(QWidget *parent, const QString &text, int x, int width)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Top 2 and height 38 end at 40, just inside the 41 pixels of a button bar, which leaves room
    // for wrapped text.
    l->setGeometry(x, 2, width, 38);
    return l;
}

}  // namespace


// Builds every widget first, then fills the texts and the page list, and last selects a page. The
// selection runs List1_Click, which touches the grid, the spinner and all frames, so it must stay
// after the build calls.
sysset::sysset(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    // CustomizeWindowHint turns off the default title bar set, so only the title and the close
    // button named here appear.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // Tall enough for the button bars under the grid (440 + 41).
    setFixedSize(705, 482);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);

    buildFrame();
    buildBars();
    buildAdvanced();
    buildAbout();

    // Opening: about text, entries, printers, then the grade-group page.
    Label3->setText(aboutText());
    Label3->adjustSize();
    // The position of an entry is its page number, which showfrm also uses as an index into its
    // bars. Adding or moving an entry means changing the page constants and showfrm with it. Entry
    // 0 is blank because the heading panel covers it.
    const char *entries[] = {"  ",          "  :..年级组别设置", "  :..年级设置",       "  :..比赛项目设置",
                             "  :..场地设置", "  :..记录成绩设置", "  :..分制设置",       "  :..打印及其他设置",
                             "  :..Word输出设置", "  :..高级功能",   "  :..关于本软件"};
    for (const char *e : entries) {
        auto *item = new QListWidgetItem(QString::fromUtf8(e), List1);
        // 22 pixels is also the height of the heading panel, so the panel hides exactly the blank
        // first entry.
        item->setSizeHint(QSize(0, 22));
    }
    loadPrinters();
    // Connected after the list is filled and before the row is set, so the opening page is filled
    // by the same path as a later click.
    connect(List1, &QListWidget::currentRowChanged, this, guarded([this] { List1_Click(); }));
    List1->setCurrentRow(PageGroups);
}

sysset::~sysset() = default;

void sysset::buildFrame()
{
    List1 = new QListWidget(this);
    List1->setGeometry(0, 0, 167, 492);
    List1->setFont(kz::ui::songti(10.5));
    List1->setUniformItemSizes(true);

    // Created after List1, so it lies above the list in the stacking order and covers its top.
    Picture1 = panel(this, QRect(1, 1, 165, 22), Qt::white);
    auto *heading = new QLabel(QStringLiteral("设置内容"), Picture1);
    heading->setFont(kz::ui::songti(10.5, true));
    heading->setGeometry(6, 0, 150, 22);
    Picture1->show();

    MSFlexGrid1 = new kz::ui::FlexGrid(this);
    MSFlexGrid1->setGeometry(168, 0, 537, 433);
    // The grid's own ticking is off because MSFlexGrid1_MouseUp decides which pages and which
    // column can be ticked.
    MSFlexGrid1->setTickOnClick(false);
    connect(MSFlexGrid1, &kz::ui::FlexGrid::mouseUp, this,
            guarded([this](Qt::MouseButton b, const QPoint &p) { MSFlexGrid1_MouseUp(b, p); }));
    connect(MSFlexGrid1, &kz::ui::FlexGrid::click, this, guarded([this] { MSFlexGrid1_Click(); }));

    VScroll1 = new SpinBar(this);
    connect(VScroll1, &SpinBar::stepped, this, guarded([this](int step) { VScroll1_Change(step); }));
}

// All six bars get the same rectangle under the grid, so at most one may be visible at a time. The
// widgets belong to their bars through the Qt parent, and the member pointers only refer to them.
void sysset::buildBars()
{
    const QRect bar(168, 440, 537, 41);

    Frame10 = panel(this, bar, background);
    Command16 = button(Frame10, QStringLiteral("增加组别"), QStringLiteral("添加一个新的比赛组别"), 4, 80);
    Command15 = button(Frame10, QStringLiteral("删除组别"), QStringLiteral("删除选中的比赛组别"), 88, 80);
    note(Frame10, QStringLiteral("    年级组别相当于年龄段，只有在同一个年级组别内的年级、班级才会安排在一起进行比赛。"), 174,
         360);

    Frame1 = panel(this, bar, background);
    Command1 = button(Frame1, QStringLiteral("增加年级"), QStringLiteral("添加一个新的年级"), 4, 80);
    Command2 = button(Frame1, QStringLiteral("删除年级"), QStringLiteral("删除选中的年级"), 88, 80);
    note(Frame1, QStringLiteral("此处年级排列影响秩序册输出，请顺序排列。"), 174, 360);

    Frame2 = panel(this, bar, background);
    Command8 = button(Frame2, QStringLiteral("增加比赛项目"), QStringLiteral("添加一个新的比赛"), 4, 110);
    Command18 = button(Frame2, QStringLiteral("编辑比赛项目"), QStringLiteral("编辑选中的比赛项目"), 118, 110);
    Command7 = button(Frame2, QStringLiteral("删除比赛项目"), QStringLiteral("删除选中的比赛"), 232, 110);

    Frame3 = panel(this, bar, background);
    Command10 = button(Frame3, QStringLiteral("增加场地"), QString(), 4, 80);
    Command9 = button(Frame3, QStringLiteral("删除场地"), QString(), 88, 80);

    // The records bar: what its buttons do is the records code's, reached
    // through the launcher table (sysset_records.cpp).
    Frame4 = panel(this, bar, background);
    Command12 = button(Frame4, QStringLiteral("显示详情"), QStringLiteral("显示选中记录的详细信息"), 4, 96);
    Command11 = button(Frame4, QStringLiteral("增加记录"), QStringLiteral("为选中的项目增加记录成绩"), 104, 96);
    Command6 = button(Frame4, QStringLiteral("删除记录"), QStringLiteral("删除选中的记录成绩"), 204, 96);
    Command24 = button(Frame4, QStringLiteral("生成导入表"),
                       QStringLiteral("成绩导出,生成成绩导出表，填写后可由软件导入。"), 304, 110);
    Command25 = button(Frame4, QStringLiteral("成绩导入"), QStringLiteral("读入成绩导出表，导入记录成绩。"), 418, 96);

    Frame7 = panel(this, bar, background);
    Command3 = button(Frame7, QStringLiteral("增加分制"), QString(), 4, 80);
    Command4 = button(Frame7, QStringLiteral("删除分制"), QString(), 88, 80);
    // The only note whose pointer is kept; the others live on as children of their bars.
    Label5 = note(Frame7, QStringLiteral("    不在此处列出的分制将按默认值取得，比如6分制按6,4,3,2,1取分。"), 174, 360);

    connect(Command16, &QPushButton::clicked, this, guarded([this] { Command16_Click(); }));
    connect(Command15, &QPushButton::clicked, this, guarded([this] { Command15_Click(); }));
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command8, &QPushButton::clicked, this, guarded([this] { Command8_Click(); }));
    connect(Command18, &QPushButton::clicked, this, guarded([this] { Command18_Click(); }));
    connect(Command7, &QPushButton::clicked, this, guarded([this] { Command7_Click(); }));
    connect(Command10, &QPushButton::clicked, this, guarded([this] { Command10_Click(); }));
    connect(Command9, &QPushButton::clicked, this, guarded([this] { Command9_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));
    connect(Command12, &QPushButton::clicked, this, guarded([this] { Command12_Click(); }));
    connect(Command11, &QPushButton::clicked, this, guarded([this] { Command11_Click(); }));
    connect(Command6, &QPushButton::clicked, this, guarded([this] { Command6_Click(); }));
    connect(Command24, &QPushButton::clicked, this, guarded([this] { Command24_Click(); }));
    connect(Command25, &QPushButton::clicked, this, guarded([this] { Command25_Click(); }));
}

void sysset::buildAdvanced()
{
    // From top -6 with height 493 the panel reaches 487, past the 482 pixels of the window, so it
    // fills the right side from top to bottom.
    Frame5 = panel(this, QRect(168, -6, 536, 493), Qt::white);

    Frame8 = new QGroupBox(QStringLiteral("运动会数据高级管理(此处功能请慎用)"), Frame5);
    Frame8->setGeometry(8, 14, 262, 460);
    buildAdmin();

    Frame11 = new QGroupBox(QStringLiteral("数据备份与导入"), Frame5);
    Frame11->setGeometry(278, 14, 250, 270);
    // With start 26 and step 80 the buttons stand at 26, 106 and 186. The last explanation runs
    // from 216 to 260, inside the 270 pixels of the group box; a fourth row wouldn't fit.
    buildButtonColumn(
        Frame11,
        {
            {&Command19, "备份当前系统数据", nullptr, "说明：将当前的系统数据备份到一个文件中。",
             &sysset::Command19_Click},
            {&Command20, "导入备份的系统数据", nullptr,
             "说明：将备份的系统数据导入到系统中。导入前建议先将当前数据备份。", &sysset::Command20_Click},
            {&Command21, "撤消最近一次的导入备份操作", nullptr,
             "说明：撤消最近一次的备分导入操作，将系统数据还原到导入前的状态。", &sysset::Command21_Click},
        },
        26, 226, 44, 80);
}

// Each row makes a button and, below it, a wrapped explanation. The new button is stored through
// the row's pointer to the member, and clicks go to the row's member function.
void sysset::buildButtonColumn(QWidget *box, std::initializer_list<ExplainedButton> rows, int y, int width,
                               int labelHeight, int step)
{
    for (const ExplainedButton &r : rows) {
        auto *b = new QPushButton(QString::fromUtf8(r.caption), box);
        b->setFont(kz::ui::songti(10.5));
        b->setGeometry(12, y, width, 28);
        if (r.tooltip)
            b->setToolTip(QString::fromUtf8(r.tooltip));
        // click is copied into the lambda because r refers to a list that is gone when this call
        // ends, while the connection lasts as long as the button.
        connect(b, &QPushButton::clicked, this, guarded([this, click = r.click] { (this->*click)(); }));
        *r.button = b;
        auto *l = new QLabel(QString::fromUtf8(r.explanation), box);
        l->setWordWrap(true);
        // The button is 28 high, so the text starts 2 pixels below it.
        l->setGeometry(12, y + 30, width, labelHeight);
        y += step;
    }
}

void sysset::buildAbout()
{
    Frame6 = panel(this, QRect(168, -6, 536, 493), Qt::white);
    Label3 = new QLabel(Frame6);
    Label3->move(24, 48);
    Label3->setAttribute(Qt::WA_TranslucentBackground);

    // A plain label with plain text has no click signal, so each link installs this dialog as its
    // event filter, and eventFilter turns presses into calls.
    const auto link = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, Frame6);
        l->setFont(kz::ui::songti(12, true));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(pal);
        l->setCursor(Qt::PointingHandCursor);
        l->move(x, y);
        l->adjustSize();
        l->installEventFilter(this);
        return l;
    };
    Label7 = link(Module1::siteaddress, 96, 173);
    Label8 = link(Module1::mailaddress, 112, 202);
}

QString sysset::aboutText() const
{
    // The empty strings are spacing the links rely on: adding or removing a line above the website
    // line moves the text away from Label7 and Label8.
    const QStringList lines = {
        QStringLiteral("KZ学校运动会管理系统!"),
        QString(),
        QString(),
        QStringLiteral("    专为中小学开发的学校田径及趣味运动会管理软件,强大的功能、"),
        QString(),
        QStringLiteral("简单的操作，使运动会的管理超乎寻常的简单、安全、完善！"),
        QString(),
        QStringLiteral("当前版本：") + QString::number(KZ_VERSION_MAJOR) + QLatin1Char('.') +
            QString::number(KZ_VERSION_MINOR),
        QString(),
        QStringLiteral("官方网站："),
        QString(),
        QStringLiteral("联系E-Mail："),
        QString(),
        QStringLiteral("客服QQ：") + Module1::qqnumber,
    };
    return lines.join(QLatin1Char('\n'));
}

// Returning true ends the handling of a press on a link, whichever mouse button it was; the two
// handlers then ignore all but the left one. Everything else goes on to QDialog.
bool sysset::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (watched == Label7) {
            kz::desktop::runGuarded([&] { Label7_MouseDown(button); });
            return true;
        }
        if (watched == Label8) {
            kz::desktop::runGuarded([&] { Label8_MouseDown(button); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- page switch ---------------------------------------------------------------

int sysset::page() const { return List1->currentRow(); }

// Hides everything first and then shows what page n needs, so it works from any earlier page. Row
// 0 and -1 (no selection) leave the right side empty.
void sysset::showfrm(int n)
{
    for (QWidget *w : {Frame10, Frame1, Frame2, Frame3, Frame4, Frame7, Frame5, Frame6})
        w->hide();
    MSFlexGrid1->hide();
    // Indexed by page number, with nullptr for the blank entry 0. Pages 7 and 8 have a grid but no
    // bar, which is why the test below stops at 6 and the grid's at 8.
    QWidget *bars[] = {nullptr, Frame10, Frame1, Frame2, Frame3, Frame4, Frame7};
    if (n >= 1 && n <= 6)
        bars[n]->show();
    // These two pages bring their own full-height panel, so the function ends before the grid is
    // shown.
    if (n == PageAdvanced || n == PageAbout) {
        (n == PageAdvanced ? Frame5 : Frame6)->show();
        return;
    }
    if (n >= 1 && n <= 8)
        MSFlexGrid1->show();
}

// Runs on each page change. The spinner and merged cells of the page being left are put away
// before the new page's procedure fills the grid.
void sysset::List1_Click()
{
    VScroll1->hide();
    MSFlexGrid1->setMergeCells(kz::ui::FlexGrid::MergeMode::Never);
    const int n = page();
    showfrm(n);
    switch (n) {
    case PageGroups:
        showzubei();
        break;
    case PageGrades:
        show1();
        break;
    case PageEvents:
        show2();
        break;
    case PageVenues:
        show3();
        break;
    case PageRecords:
        showjilu();
        break;
    case PageScoring:
        show5();
        break;
    case PagePrint:
        show6();
        break;
    case PagePaper:
        show7();
        break;
    default:
        break;
    }
}

// Appends below the rows already there, so it is meant for a grid that has its header. With one
// header row, two given rows become rows 1 and 2.
void sysset::showRows(const std::vector<QStringList> &rows)
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    for (const QStringList &row : rows) {
        const int r = g->rows();
        g->setRows(r + 1);
        // Columns are only added, so a short row never cuts off cells of a longer one.
        if (row.size() > g->cols())
            g->setCols(static_cast<int>(row.size()));
        for (int c = 0; c < row.size(); ++c)
            g->setTextMatrix(r, c, row[c]);
    }
}

// Remembers the scroll position and current cell of a grid about to be emptied; the destructor
// puts them back. With keep false neither does anything.
sysset::KeptView::KeptView(kz::ui::FlexGrid *grid, bool keep) : grid_(grid), keep_(keep)
{
    if (!keep_)
        return;
    topRow_ = grid_->topRow();
    sideways_ = grid_->horizontalScrollBar()->value();
    if (grid_->currentIndex().isValid()) {
        row_ = grid_->row();
        col_ = grid_->col();
    }
}

// Takes over the duty to restore: the source's keep_ becomes false, so when startGrid returns the
// view by value the grid is restored once, not twice.
sysset::KeptView::KeptView(KeptView &&other) noexcept
    : grid_(other.grid_), keep_(std::exchange(other.keep_, false)), topRow_(other.topRow_),
      sideways_(other.sideways_), row_(other.row_), col_(other.col_)
{
}

// Runs when the caller's view goes out of scope, which has to be after the new rows are in.
sysset::KeptView::~KeptView()
{
    kz::ui::FlexGrid *g = grid_;
    const int last = g->rows() - 1;
    // With only header rows or no columns there is no valid range to clamp to, so nothing is
    // restored.
    if (!keep_ || last < g->fixedRows() || g->cols() == 0)
        return;
    // The current cell first: moving it never scrolls, the scrolling below
    // decides what is seen. Rows deleted at the end pull both up.
    if (row_ >= 0) {
        // If row 9 was current and the refilled grid ends at row 7, clamp(9, 1, 7) picks row 7,
        // the nearest that still exists.
        g->setRow(std::clamp(row_, g->fixedRows(), last));
        g->setCol(std::clamp(col_, 0, g->cols() - 1));
    }
    g->setTopRow(std::clamp(topRow_, g->fixedRows(), last));
    g->horizontalScrollBar()->setValue(sideways_);
}

// Resets the shared grid to one header row for the current page. The caller must keep the returned
// view until its rows are filled: dropped at once, it would find a grid with a header only and
// restore nothing.
sysset::KeptView sysset::startGrid(int cols, bool ticks, int fixedCols)
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    // True only when the same page was filled last, so a refill keeps its place while a newly
    // opened page starts at the top.
    const bool refill = filledPage_ == page();
    filledPage_ = page();
    // Must come before the resets below, which destroy the position it records.
    KeptView view(g, refill);
    // Fixed rows and columns are dropped before the grid shrinks and set again once the header row
    // and the new columns exist.
    g->setFixedCols(0);
    g->setFixedRows(0);
    g->setRows(1);
    g->setCols(cols);
    g->clear();
    g->setFixedRows(1);
    g->setFixedCols(fixedCols);
    // The grid is shared by the pages, so widths and alignments left by the previous one are
    // overwritten in every column.
    for (int c = 0; c < cols; ++c) {
        g->setColWidth(c, -1);
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
    }
    g->setTickColumn(ticks);
    return view;
}

// --- tick column ---------------------------------------------------------------

void sysset::MSFlexGrid1_MouseUp(Qt::MouseButton, const QPoint &pos)
{
    // Only these five pages let the user tick rows; a click on the records, print or paper page
    // ends here.
    const int p = page();
    if (p != PageGroups && p != PageGrades && p != PageEvents && p != PageVenues && p != PageScoring)
        return;
    if (MSFlexGrid1->rows() <= 1)
        return;
    if (MSFlexGrid1->colAtPoint(pos) != 0)
        return;
    const int r = MSFlexGrid1->rowAtPoint(pos);
    // A click on the header goes to tickAll, one on a data row toggles that row, and a negative
    // row, below the last one, does nothing.
    if (r == 0)
        MSFlexGrid1->tickAll();
    else if (r > 0)
        MSFlexGrid1->toggleTicked(r);
}

// --- about page ------------------------------------------------------------------

void sysset::Label7_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // Only a web address is ever handed to the shell from here.
    const QUrl url(Module1::siteaddress.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address written without a scheme parses with an empty one and is refused, as is one
    // without a host.
    if (Module1::siteaddress.trimmed().isEmpty() || !url.isValid() || (scheme != u"http" && scheme != u"https") ||
        url.host().isEmpty())
        return;
    kz::ui::shellOpen(url.toString());
}

void sysset::Label8_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const QString address = Module1::mailaddress.trimmed();
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return;
    // Built from its parts and not parsed from a string, so the address text can only become the
    // path and can't bring a scheme of its own.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    if (!url.isValid())
        return;
    kz::ui::shellOpen(url.toString());
}
