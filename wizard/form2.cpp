#include "wizard/form2.h"

#include "desktop/globals.h"
#include "desktop/meet.h"
#include "desktop/numtext.h"
#include "platform/db/db.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>
#include <functional>

using kz::ui::FlexGrid;

namespace {

const QString tick = QStringLiteral("√");
const QColor blue(0, 0, 255);
const QColor shade(224, 224, 224);

// Column layout of the events grid.
enum EventCol { ETick, EName, EPrelims, EMultiplier, EHeat, EMinusOne, EKind, EventCols };
// Column layout of the groups grid.
enum GroupCol {
    GTick, GName, GMen, GWomen, GPerClass, GPerAthlete, GPerEvent, GCombined, GPlaces, GScoring, GEqual, GBreak,
    GroupCols
};

constexpr int pageWidth = 787;
constexpr int pageHeight = 537;
constexpr int eventsGridWidth = 767;
constexpr int combinedWidth = 63;
// What a grid cell keeps free on either side of its text (the style's item
// margin with the grid line, rounded up).
constexpr int cellMargin = 5;

QColor normalText() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
QColor greyText() { return QApplication::palette().color(QPalette::Disabled, QPalette::Text); }

int lead(const QString &text)
{
    QString copy = text;
    return Module1::headnum(copy);
}

QPushButton *button(QWidget *parent, const QString &text, int x)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, pageHeight - 38, 80, 28);
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &at)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

QLineEdit *box(QWidget *parent, const QRect &at, const QString &allowed, int maxLength = 0)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(at);
    if (!allowed.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), e));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

void header(FlexGrid *g, int col, const QString &text, int width, Qt::Alignment align)
{
    g->setTextMatrix(0, col, text);
    g->setColWidth(col, width);
    g->setColAlignment(col, align | Qt::AlignVCenter);
    g->setFixedAlignment(col, Qt::AlignCenter);
}

QString toggled(const QString &cell) { return cell.isEmpty() ? tick : QString(); }

// The groups grid's name column takes the room the other columns leave,
// a vertical scroll bar's included, so the grid never scrolls sideways.
int groupsNameWidth(const FlexGrid *g, bool combined)
{
    int others = combined ? combinedWidth : 0;
    for (int c = 0; c < GroupCols; ++c)
        if (c != GName && c != GCombined)
            others += g->colWidth(c);
    return g->width() - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width() - others;
}

// Runs a page's step; a data file that cannot be read is reported and the
// page stays as it was.
void guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const kz::db::Error &e) {
        kz::ui::message(QStringLiteral("读取数据文件时出错：") + e.message());
    }
}

}  // namespace

// --- the window --------------------------------------------------------------------

Form2::Form2(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(pageWidth, pageHeight);
    QFont f(QStringLiteral("SimSun"));
    f.setPointSizeF(10.5);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(239, 247, 249));
    setPalette(p);
    setAutoFillBackground(true);

    for (int i = 0; i < 4; ++i) {
        Frame3[i] = new QFrame(this);
        Frame3[i]->setGeometry(0, 0, pageWidth, pageHeight);
        Frame3[i]->hide();
    }
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();

    // Load: caption, defaults and the catalogues, then the wheel hook (last,
    // so a catalogue that cannot be read leaves no hook behind).
    hunxmlb = QStringLiteral("|");
    showPage(0, QStringLiteral("新建运动会 ----设置运动会(1/4)"));
    listxmzb();
    FlexGrid::installWheelFilter(this);
    hooked_ = true;
}

Form2::~Form2()
{
    if (hooked_)
        FlexGrid::removeWheelFilter(this);
}

void Form2::done(int result)
{
    ending_ = true;
    if (hooked_) {
        FlexGrid::removeWheelFilter(this);
        hooked_ = false;
    }
    QDialog::done(result);
}

int Form2::page() const
{
    for (int i = 0; i < 4; ++i)
        if (!Frame3[i]->isHidden())
            return i + 1;
    return 0;
}

void Form2::showPage(int index, const QString &caption)
{
    for (SpinBar *s : {VScroll1, VScroll2, VScroll4})
        s->hide();
    for (int i = 0; i < 4; ++i)
        Frame3[i]->setVisible(i == index);
    setWindowTitle(caption);
}

void Form2::hookGrid(FlexGrid *grid, bool wheelTarget, SpinBar *spinner)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid, &FlexGrid::gotFocus, this, [grid, wheelTarget] {
        if (wheelTarget)
            FlexGrid::setWheelGrid(grid);
    });
    connect(grid, &FlexGrid::lostFocus, this, [grid, spinner] {
        if (FlexGrid::wheelGrid() == grid)
            FlexGrid::setWheelGrid(nullptr);
        if (spinner)
            spinner->hide();
    });
    if (spinner) {
        connect(grid, &FlexGrid::scrolled, spinner, &QWidget::hide);
        spinner->setFocusPolicy(Qt::NoFocus);
    }
}

void Form2::moveTo(FlexGrid *grid, int row, int col)
{
    if (row < grid->fixedRows() || col < grid->fixedCols() || row >= grid->rows() || col >= grid->cols())
        return;
    if (grid->row() != row)
        grid->setRow(row);
    if (grid->col() != col)
        grid->setCol(col);
}

bool Form2::mouseOverData(const FlexGrid *grid) const
{
    return grid->mouseRow() >= grid->fixedRows() && grid->mouseRow() >= 1 && grid->mouseCol() >= 0;
}

// --- page 1: the meet and its events --------------------------------------------------

void Form2::buildPage1()
{
    QFrame *pg = Frame3[0];
    label(pg, QStringLiteral("主办单位："), QRect(10, 12, 80, 24));
    Text2[0] = box(pg, QRect(90, 12, 250, 24), QString());
    Text2[0]->setToolTip(QStringLiteral("本届比赛主办单位"));
    label(pg, QStringLiteral("运动会名称："), QRect(355, 12, 95, 24));
    Text2[1] = box(pg, QRect(450, 12, 327, 24), QString());
    Text2[1]->setToolTip(QStringLiteral("本届比赛名称"));

    label(pg, QStringLiteral("开赛时间："), QRect(10, 48, 80, 24));
    Text2[2] = box(pg, QRect(90, 48, 110, 24), QStringLiteral("[0-9./-]*"));
    Text2[2]->setText(wizard::todayText());
    label(pg, QStringLiteral("时长:"), QRect(210, 48, 40, 24));
    Text2[3] = box(pg, QRect(250, 48, 44, 24), QStringLiteral("[0-9.]*"), 4);
    Text2[3]->setText(QStringLiteral("2"));
    VScroll3 = new SpinBar(pg);
    VScroll3->setFocusPolicy(Qt::NoFocus);
    VScroll3->setGeometry(294, 48, SpinBar::barWidth, 24);
    VScroll3->show();
    connect(VScroll3, &SpinBar::stepped, this, &Form2::VScroll3_Change);
    label(pg, QStringLiteral("天"), QRect(315, 48, 20, 24));

    // The frame's caption takes the top of the frame: the boxes go below it,
    // however tall the font makes the caption, and the frame ends above the
    // events grid.
    auto *sessions = new QGroupBox(QStringLiteral("比赛时段"), pg);
    sessions->setGeometry(345, 36, 432, 70);
    const int top = sessions->contentsRect().top() + 2;
    sessions->resize(sessions->width(), std::min(top + 24 + 8, 70));
    const QString time = QStringLiteral("[0-9:]*");
    label(sessions, QStringLiteral("上午:"), QRect(10, top, 40, 24));
    Text1[0] = box(sessions, QRect(50, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("-"), QRect(113, top, 10, 24));
    Text1[1] = box(sessions, QRect(125, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("下午:"), QRect(220, top, 40, 24));
    Text1[2] = box(sessions, QRect(260, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("-"), QRect(323, top, 10, 24));
    Text1[3] = box(sessions, QRect(335, top, 60, 24), time, 5);
    Text1[0]->setText(QStringLiteral("08:00"));
    Text1[1]->setText(QStringLiteral("11:00"));
    Text1[2]->setText(QStringLiteral("13:00"));
    Text1[3]->setText(QStringLiteral("17:00"));

    QLabel *choose = label(pg, QStringLiteral("请选择本次运动会开设的比赛项目"), QRect(10, 86, 330, 20));
    choose->setToolTip(QStringLiteral("勾选本次运动会开设的比赛项目，不要勾选不开设的项目。"));

    MSFlexGrid3 = new FlexGrid(pg);
    MSFlexGrid3->setGeometry(10, 108, eventsGridWidth, 372);
    MSFlexGrid3->setCols(EventCols);
    MSFlexGrid3->setRows(1);
    MSFlexGrid3->setFixedRows(1);
    MSFlexGrid3->setFixedCols(0);
    MSFlexGrid3->setTickColumn(true);
    MSFlexGrid3->setTickOnClick(false);
    MSFlexGrid3->setMouseTracking(true);

    QLabel *hint = label(pg, QStringLiteral("提示：勾选后点击蓝色字样可修改，请特别注意径赛道数是否正确。"),
                         QRect(10, pageHeight - 54, 500, 18));
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    QPalette red = hint->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    hint->setPalette(red);

    VScroll2 = new SpinBar(pg);
    connect(VScroll2, &SpinBar::stepped, this, &Form2::VScroll2_Change);
    hookGrid(MSFlexGrid3, true, VScroll2);
    connect(MSFlexGrid3, &FlexGrid::click, this,
            [this] { MSFlexGrid3_Click(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); });
    connect(MSFlexGrid3, &FlexGrid::mouseUp, this,
            [this](Qt::MouseButton, const QPoint &) { MSFlexGrid3_MouseUp(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); });
    connect(MSFlexGrid3, &FlexGrid::mouseMove, this,
            [this](Qt::MouseButtons, const QPoint &) { MSFlexGrid3_MouseMove(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); });
    connect(MSFlexGrid3, &FlexGrid::rowColChange, this, &Form2::MSFlexGrid3_RowColChange);

    Command11[0] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command15 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command15->setEnabled(false);
    Command3 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[0], &QPushButton::clicked, this, [this] { Command11_Click(0); });
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);

    // Header row of the events grid; column 4 takes the room the others leave.
    FlexGrid *g = MSFlexGrid3;
    const int rest = eventsGridWidth - (20 + 200 + 63 + 67 + 67 + 67) - 4;
    header(g, ETick, QString(), 20, Qt::AlignHCenter);
    header(g, EName, QStringLiteral("比赛项目"), 200, Qt::AlignHCenter);
    header(g, EPrelims, QStringLiteral("允许预决"), 63, Qt::AlignHCenter);
    header(g, EMultiplier, QStringLiteral("分值倍数"), 67, Qt::AlignLeft);
    header(g, EHeat, QStringLiteral("     分 组 分 道 及 比 赛 场 地"), rest, Qt::AlignLeft);
    header(g, EMinusOne, QStringLiteral("减一录取"), 67, Qt::AlignHCenter);
    header(g, EKind, QStringLiteral("比赛类型"), 67, Qt::AlignHCenter);
}

void Form2::listxmzb()
{
    FlexGrid *g = MSFlexGrid3;
    const auto events = wizard::catalogueEvents();
    g->setRedraw(false);
    g->setRows(1 + static_cast<int>(events.size()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const auto &e = events[i];
        g->setCellFontBold(r, ETick, true);
        g->setTextMatrix(r, ETick, QString());
        g->setTextMatrix(r, EName, e.name);
        g->setTextMatrix(r, EPrelims, e.prelims);
        g->setTextMatrix(r, EMultiplier, e.multiplier);
        g->setTextMatrix(r, EHeat, e.heatSize);
        g->setTextMatrix(r, EMinusOne, e.minusOne);
        g->setTextMatrix(r, EKind, e.kind);
        if (e.kind == wizard::kindMixedTeam())
            hunxmlb += e.name + QLatin1Char('|');
    }
    if (g->rows() > 20)
        g->setColWidth(EHeat, g->colWidth(EHeat) - 20);
    g->setRedraw(true);

    FlexGrid *gg = MSFlexGrid1;
    const auto groups = wizard::catalogueGroups();
    gg->setRedraw(false);
    gg->setRows(1 + static_cast<int>(groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const auto &c = groups[i];
        gg->setCellFontBold(r, GTick, true);
        gg->setTextMatrix(r, GTick, QString());
        gg->setTextMatrix(r, GName, c.name);
        gg->setTextMatrix(r, GMen, tick);
        gg->setTextMatrix(r, GWomen, tick);
        gg->setTextMatrix(r, GPerClass, c.perClass);
        gg->setTextMatrix(r, GPerAthlete, c.perAthlete);
        gg->setTextMatrix(r, GPerEvent, c.perEvent);
        gg->setTextMatrix(r, GCombined, c.combined);
        gg->setTextMatrix(r, GPlaces, c.places);
        gg->setTextMatrix(r, GScoring, c.scoring);
        gg->setTextMatrix(r, GEqual, c.equalBonus);
        gg->setTextMatrix(r, GBreak, c.breakBonus);
    }
    gg->setRedraw(true);
}

bool Form2::hasqnxm() const
{
    for (int r = 1; r < MSFlexGrid3->rows(); ++r)
        if (MSFlexGrid3->isTicked(r) && MSFlexGrid3->textMatrix(r, EKind) == wizard::kindCombined())
            return true;
    return false;
}

void Form2::colourEventRow(int row, bool ticked)
{
    FlexGrid *g = MSFlexGrid3;
    if (ticked) {
        for (int c : {ETick, EName, EKind})
            g->setCellForeColor(row, c, normalText());
        for (int c = EPrelims; c <= EMinusOne; ++c) {
            g->setCellForeColor(row, c, blue);
            g->setCellFontBold(row, c, true);
        }
    } else {
        for (int c = EName; c <= EKind; ++c) {
            g->setCellForeColor(row, c, greyText());
            g->setCellFontBold(row, c, false);
        }
    }
}

void Form2::MSFlexGrid3_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    VScroll2->hide();
    if (row < 1 || row >= g->rows() || col < 0 || col >= g->cols())
        return;
    moveTo(g, row, col);
    if (col == ETick) {
        colourEventRow(row, g->toggleTicked(row));
        return;
    }
    if (!g->isTicked(row))
        return;
    if (col == EPrelims) {
        // A combined event never has preliminaries.
        if (g->textMatrix(row, EKind) != wizard::kindCombined())
            g->setTextMatrix(row, EPrelims, toggled(g->textMatrix(row, EPrelims)));
    } else if (col == EMinusOne) {
        g->setTextMatrix(row, EMinusOne, toggled(g->textMatrix(row, EMinusOne)));
    } else if (col == EMultiplier || col == EHeat) {
        showSpinner3(true);
    }
}

void Form2::MSFlexGrid3_MouseUp(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    if (row != 0 || col != ETick || g->rows() < 2)
        return;
    g->setRedraw(false);
    const bool on = g->tickAll();
    for (int r = 1; r < g->rows(); ++r)
        colourEventRow(r, on);
    g->setRedraw(true);
}

void Form2::MSFlexGrid3_MouseMove(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    if (g->rows() < 2)
        return;
    QString tip;
    switch (col) {
    case ETick:
        tip = row == 0 ? QStringLiteral("点此全选或全不选") : QStringLiteral("勾选则在本次运动会中开设此比赛项目。");
        break;
    case EName:
        tip = QStringLiteral("比赛项目");
        break;
    case EPrelims:
        tip = QStringLiteral("打勾则该比赛报名人数超过决赛人数时,将被安排先预赛，后决赛,否则直接决赛!");
        break;
    case EMultiplier:
        tip = QStringLiteral("设置该比赛项目在计分时是否加倍计分");
        break;
    case EHeat: {
        const QString text = row >= 0 && row < g->rows() ? g->textMatrix(row, EHeat) : QString();
        const bool track = text.contains(QStringLiteral("弯道")) || text.contains(QStringLiteral("直道")) ||
                           text.contains(QStringLiteral("栏道"));
        tip = track ? QStringLiteral("径赛项目的开出道数及每组人数直接影响比赛分组与分道，请正确设置。")
                    : QStringLiteral("每组人数是运动员分组依据，请正确设置。");
        break;
    }
    case EMinusOne:
        tip = QStringLiteral("打勾则该比赛报名人数等于或者少于决赛取名次数，则减一名录取！比如决赛取六名，只有五人报名参加比赛，则最后只取四名！");
        break;
    case EKind:
        tip = QStringLiteral("个人单项指成绩以个人计的比赛,团体赛指分成男女两组的团体比赛,混团体赛指男女混合搭配的团体比赛.");
        break;
    default:
        break;
    }
    g->setToolTip(tip);
}

void Form2::showSpinner3(bool overData)
{
    FlexGrid *g = MSFlexGrid3;
    const int r = g->row();
    const int c = g->col();
    if (overData && r >= 1 && r < g->rows() && (c == EMultiplier || c == EHeat) && g->isTicked(r) &&
        !g->textMatrix(r, EHeat).isEmpty())
        VScroll2->placeOver(g, r, c);
    else
        VScroll2->hide();
}

void Form2::MSFlexGrid3_RowColChange() { showSpinner3(mouseOverData(MSFlexGrid3)); }

void Form2::VScroll2_Change(int step)
{
    FlexGrid *g = MSFlexGrid3;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || r >= g->rows() || (c != EMultiplier && c != EHeat) || !g->isTicked(r) ||
        g->textMatrix(r, EHeat).isEmpty())
        return;
    const QString text = g->textMatrix(r, c);
    g->setTextMatrix(r, c, step > 0 ? Module1::stepnum(text, 99, 1) : Module1::stepnum(text, 1, -1));
}

void Form2::VScroll3_Change(int step)
{
    if (const auto days = wizard::stepDays(Text2[3]->text(), step))
        Text2[3]->setText(*days);
}

void Form2::Command3_Click()
{
    guarded([this] { nextFromPage1(); });
}

void Form2::nextFromPage1()
{
    const QString name = Text2[1]->text().trimmed();
    if (Text2[0]->text().trimmed().isEmpty()) {
        kz::ui::message(QStringLiteral("请输入主办单位！"));
        return;
    }
    if (name.isEmpty()) {
        kz::ui::message(QStringLiteral("请输入运动会名称！"));
        return;
    }
    if (Text2[2]->text().trimmed().isEmpty()) {
        kz::ui::message(QStringLiteral("请输入开赛时间！"));
        return;
    }
    // A duration the rest of the program cannot split into half-day
    // sessions counts as not given.
    if (!wizard::daysOk(Text2[3]->text())) {
        kz::ui::message(QStringLiteral("请输入比赛时长！"));
        return;
    }
    if (!Module1::db()
             .query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ22 = ? ORDER BY rowid LIMIT 1"), {name})
             .empty()) {
        kz::ui::message(QStringLiteral("已存在该名称的运动会，请重命名本次运动会！"));
        return;
    }
    if (!wizard::parseStartDate(Text2[2]->text())) {
        kz::ui::message(QStringLiteral("开赛日期不正确，应该是类似2008-10-11的格式，请重新输入！"));
        Text2[2]->setText(wizard::todayText());
        return;
    }
    if (!wizard::sessionOk(Text1[0]->text(), Text1[1]->text()) ||
        !wizard::sessionOk(Text1[2]->text(), Text1[3]->text())) {
        kz::ui::message(QStringLiteral("错误的比赛时段"));
        return;
    }
    bool any = false;
    for (int r = 1; r < MSFlexGrid3->rows() && !any; ++r)
        any = MSFlexGrid3->isTicked(r);
    if (!any) {
        kz::ui::message(QStringLiteral("请勾选本次运动会开设的比赛比赛项目。"));
        return;
    }

    // The picker of page 3 offers the ticked events.
    FlexGrid *p = MSFxxlist;
    p->setRedraw(false);
    p->setRows(0);
    for (int r = 1; r < MSFlexGrid3->rows(); ++r) {
        if (!MSFlexGrid3->isTicked(r))
            continue;
        const int i = p->rows();
        p->setRows(i + 1);
        p->setCellFontBold(i, 0, true);
        p->setTextMatrix(i, 0, QString());
        p->setTextMatrix(i, 1, MSFlexGrid3->textMatrix(r, EName));
        p->setTextMatrix(i, 2, MSFlexGrid3->textMatrix(r, EKind));
    }
    p->setRedraw(true);

    const bool combined = hasqnxm();
    MSFlexGrid1->setColWidth(GCombined, combined ? combinedWidth : 0);
    MSFlexGrid1->setColWidth(GName, groupsNameWidth(MSFlexGrid1, combined));
    showPage(1, QStringLiteral("新建运动会 ----设置比赛年级(2/4)"));
}

bool Form2::cancelConfirmed() { return kz::ui::askYesNo(QStringLiteral("真的要取消新建运动会嘛？")); }

void Form2::Command11_Click(int)
{
    if (cancelConfirmed())
        reject();
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // The cancel button of the page shown (index 0 page 1, 2 page 2,
        // 1 page 3, 3 page 4).
        const int cancelOf[] = {0, 2, 1, 3};
        Command11_Click(cancelOf[std::clamp(page(), 1, 4) - 1]);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    if (isVisible() && !ending_ && !cancelConfirmed()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- page 2: the grade groups -------------------------------------------------------

void Form2::buildPage2()
{
    QFrame *pg = Frame3[1];
    label(pg, QStringLiteral("请选择参加本次运动会的年级组别:"), QRect(9, 6, 400, 20));
    MSFlexGrid1 = new FlexGrid(pg);
    MSFlexGrid1->setGeometry(9, 28, 769, 460);
    MSFlexGrid1->setCols(GroupCols);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(0);
    MSFlexGrid1->setTickColumn(true);
    MSFlexGrid1->setTickOnClick(false);
    MSFlexGrid1->setMouseTracking(true);

    Check2 = new QCheckBox(QStringLiteral("当设置其中一个年级组时，其他年级组也同步修改。"), pg);
    Check2->setGeometry(9, pageHeight - 40, 420, 24);
    Check2->setToolTip(QStringLiteral("当修改基中一项时，其他年级组也同时修改。"));

    Command11[2] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command1 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command6 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[2], &QPushButton::clicked, this, [this] { Command11_Click(2); });
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command6, &QPushButton::clicked, this, &Form2::Command6_Click);

    VScroll1 = new SpinBar(pg);
    connect(VScroll1, &SpinBar::stepped, this, &Form2::VScroll1_Change);
    // Not a wheel target: the wheel does not scroll this grid.
    hookGrid(MSFlexGrid1, false, VScroll1);
    connect(MSFlexGrid1, &FlexGrid::click, this,
            [this] { MSFlexGrid1_Click(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); });
    connect(MSFlexGrid1, &FlexGrid::mouseUp, this,
            [this](Qt::MouseButton, const QPoint &) { MSFlexGrid1_MouseUp(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); });
    connect(MSFlexGrid1, &FlexGrid::mouseMove, this,
            [this](Qt::MouseButtons, const QPoint &) { MSFlexGrid1_MouseMove(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); });
    connect(MSFlexGrid1, &FlexGrid::rowColChange, this, &Form2::MSFlexGrid1_RowColChange);

    FlexGrid *g = MSFlexGrid1;
    header(g, GTick, QString(), 20, Qt::AlignHCenter);
    header(g, GName, QStringLiteral("参赛组别名称"), 0, Qt::AlignHCenter);
    header(g, GMen, QStringLiteral("男子组"), 50, Qt::AlignHCenter);
    header(g, GWomen, QStringLiteral("女子组"), 50, Qt::AlignHCenter);
    header(g, GPerClass, QStringLiteral("每组限报"), 63, Qt::AlignLeft);
    header(g, GPerAthlete, QStringLiteral("每人限报"), 63, Qt::AlignLeft);
    header(g, GPerEvent, QStringLiteral("每项限报"), 63, Qt::AlignLeft);
    header(g, GCombined, QStringLiteral("全能限报"), 0, Qt::AlignLeft);
    header(g, GPlaces, QStringLiteral("取名次"), 50, Qt::AlignLeft);
    header(g, GScoring, QStringLiteral("分制"), 50, Qt::AlignLeft);
    header(g, GEqual, QStringLiteral("平纪录加分"), 77, Qt::AlignLeft);
    header(g, GBreak, QStringLiteral("破纪录加分"), 77, Qt::AlignLeft);
    g->setColWidth(GName, groupsNameWidth(g, false));
}

void Form2::colourGroupRow(int row, bool ticked, bool all)
{
    FlexGrid *g = MSFlexGrid1;
    for (int c = 0; c < GroupCols; ++c) {
        if (ticked) {
            g->setCellForeColor(row, c, c <= GName ? normalText() : blue);
            if (c != GName && (all || c > GName))
                g->setCellFontBold(row, c, true);
        } else {
            // Unticking one row leaves its tick and name in their own weight.
            g->setCellForeColor(row, c, greyText());
            if (c > (all ? GTick : GName))
                g->setCellFontBold(row, c, false);
        }
    }
}

void Form2::MSFlexGrid1_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (row < 1 || row >= g->rows() || col < 0 || col >= g->cols()) {
        VScroll1->hide();
        return;
    }
    moveTo(g, row, col);
    if (col == GTick) {
        VScroll1->hide();
        colourGroupRow(row, g->toggleTicked(row), false);
        return;
    }
    if (!g->isTicked(row)) {
        VScroll1->hide();
        return;
    }
    if (col == GMen || col == GWomen) {
        VScroll1->hide();
        g->setTextMatrix(row, col, toggled(g->textMatrix(row, col)));
        return;
    }
    showSpinner1(true);
}

void Form2::MSFlexGrid1_MouseUp(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (row != 0 || col != GTick || g->rows() < 2)
        return;
    VScroll1->hide();
    g->setRedraw(false);
    const bool on = g->tickAll();
    for (int r = 1; r < g->rows(); ++r)
        colourGroupRow(r, on, true);
    g->setRedraw(true);
}

void Form2::MSFlexGrid1_MouseMove(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2)
        return;
    static const QStringList tips{
        QString(),  // column 0 below
        QStringLiteral("年级别组名称"),
        QStringLiteral("该年级组男子是否参赛。"),
        QStringLiteral("该年级组女子是否参赛"),
        QStringLiteral("每一组(男女各为一组)限报人数"),
        QStringLiteral("每个运动员限报项目(团体赛除外)"),
        QStringLiteral("每项比赛一组内限报人数"),
        QStringLiteral("报名个人全能的运动员的限报项目"),
        QStringLiteral("决赛最终取名次数"),
        QStringLiteral("得分分制"),
        QStringLiteral("平记录加分"),
        QStringLiteral("破记录加分"),
    };
    QString tip;
    if (col == GTick)
        tip = row == 0 ? QStringLiteral("点此全选或全不选") : QStringLiteral("勾选则表示该年级组参加本次运动会。");
    else if (col > 0 && col < tips.size())
        tip = tips[col];
    g->setToolTip(tip);
}

void Form2::showSpinner1(bool overData)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = g->row();
    const int c = g->col();
    if (overData && r >= 1 && r < g->rows() && c >= GPerClass && c <= GBreak && g->isTicked(r))
        VScroll1->placeOver(g, r, c);
    else
        VScroll1->hide();
}

void Form2::MSFlexGrid1_RowColChange() { showSpinner1(mouseOverData(MSFlexGrid1)); }

void Form2::VScroll1_Change(int step)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || r >= g->rows() || c < GPerClass || c > GBreak || !g->isTicked(r))
        return;
    const QString text = step > 0 ? Module1::stepnum(g->textMatrix(r, c), 999, 1)
                                  : Module1::stepnum(g->textMatrix(r, c), 0, -1);
    if (Check2->isChecked()) {
        for (int other = 1; other < g->rows(); ++other)
            if (g->isTicked(other))
                g->setTextMatrix(other, c, text);
    } else {
        g->setTextMatrix(r, c, text);
    }
}

void Form2::Command1_Click() { showPage(0, QStringLiteral("新建运动会 ----设置运动会(1/4)")); }

void Form2::Command6_Click()
{
    guarded([this] { nextFromPage2(); });
}

void Form2::nextFromPage2()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2) {
        kz::ui::message(QStringLiteral("未发现任何可用的年级组别，请至“系统设置”中添加年级组别，然后在该年级组别内添加年级。"));
        return;
    }
    bool any = false;
    for (int r = 1; r < g->rows() && !any; ++r)
        any = g->isTicked(r) && (!g->textMatrix(r, GMen).isEmpty() || !g->textMatrix(r, GWomen).isEmpty());
    if (!any) {
        kz::ui::message(QStringLiteral("未选择任何年级组别，请勾选参加本次比赛的年级别组！"));
        return;
    }
    const bool combinedShown = g->colWidth(GCombined) > 0;
    for (int r = 1; r < g->rows(); ++r) {
        if (!g->isTicked(r))
            continue;
        const QString name = g->textMatrix(r, GName);
        if (!wizard::groupHasGrades(name)) {
            kz::ui::message(QStringLiteral("在“") + name +
                            QStringLiteral("”这个年级组别未找到任何年级，请至“系统设置——年级设置”中增加年级，并将该年级的年级组别设置为“") +
                            name + QStringLiteral("”"));
            return;
        }
        for (int c : {GPerClass, GPerAthlete, GPerEvent, GCombined, GPlaces, GScoring}) {
            if (c == GCombined && !combinedShown)
                continue;
            if (lead(g->textMatrix(r, c)) > 0)
                continue;
            kz::ui::message(QStringLiteral("请设置“") + name + QStringLiteral("”的“") + g->textMatrix(0, c) +
                            QStringLiteral("”"));
            moveTo(g, r, c);
            return;
        }
    }

    // Page 3: one row per competition group, lists empty.
    FlexGrid *t = MSFlexGrid2;
    t->setRedraw(false);
    t->setRows(1);
    t->setCols(3);
    t->setFixedRows(1);
    t->setFixedCols(1);
    // Column 0 fits the first group's name with room for the sex word, and
    // every label whole where a later group's name is longer.
    const auto groups = wizard::competitionGroups(groupsFromGrid());
    const QFontMetrics metrics(font());
    int first = std::max(17, metrics.horizontalAdvance(g->textMatrix(1, GName) + QStringLiteral("我是回车键")));
    for (const auto &group : groups)
        first = std::max(first, metrics.horizontalAdvance(group.label) + 2 * cellMargin);
    header(t, 0, QStringLiteral("竞赛组"), first, Qt::AlignHCenter);
    header(t, 1, QStringLiteral("                          比 赛 项 目"), std::max(0, t->width() - 80 - first),
           Qt::AlignLeft);
    header(t, 2, QStringLiteral("设置项目 "), 77, Qt::AlignHCenter);
    for (const auto &group : groups) {
        const int r = t->rows();
        t->setRows(r + 1);
        t->setTextMatrix(r, 0, group.label);
        t->setTextMatrix(r, 1, QString());
        t->setTextMatrix(r, 2, QStringLiteral("设置项目"));
        t->setCellForeColor(r, 2, blue);
        if (r % 2 == 0) {
            t->setCellBackColor(r, 1, shade);
            t->setCellBackColor(r, 2, shade);
        }
    }
    t->setRedraw(true);
    dqzbh = 0;
    dyhpy = 0;
    showPage(2, QStringLiteral("新建运动会 ----设置各竞赛组比赛项目(3/4)"));
}

// --- page 3: each group's events --------------------------------------------------------

void Form2::buildPage3()
{
    QFrame *pg = Frame3[2];
    MSFlexGrid2 = new FlexGrid(pg);
    MSFlexGrid2->setGeometry(0, 0, pageWidth, 489);
    MSFlexGrid2->setCols(3);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setMouseTracking(true);
    hookGrid(MSFlexGrid2, true, nullptr);
    connect(MSFlexGrid2, &FlexGrid::click, this,
            [this] { MSFlexGrid2_Click(MSFlexGrid2->mouseRow(), MSFlexGrid2->mouseCol()); });
    connect(MSFlexGrid2, &FlexGrid::mouseMove, this,
            [this](Qt::MouseButtons, const QPoint &) { MSFlexGrid2_MouseMove(MSFlexGrid2->mouseRow(), MSFlexGrid2->mouseCol()); });

    Label2 = label(pg, QStringLiteral("提示：点击“设置项目”设置每个竞赛组的比赛项目。"), QRect(10, 495, 480, 24));
    QFont hintFont = Label2->font();
    hintFont.setPointSize(12);
    Label2->setFont(hintFont);

    Command11[1] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command10 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command13 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[1], &QPushButton::clicked, this, [this] { Command11_Click(1); });
    connect(Command10, &QPushButton::clicked, this, &Form2::Command10_Click);
    connect(Command13, &QPushButton::clicked, this, &Form2::Command13_Click);

    Picture1 = new QFrame(pg);
    Picture1->setGeometry(272, 56, 273, 425);
    Picture1->setFrameShape(QFrame::Box);
    QPalette pp = Picture1->palette();
    pp.setColor(QPalette::Window, shade);
    Picture1->setPalette(pp);
    Picture1->setAutoFillBackground(true);
    QFont small(QStringLiteral("SimSun"));
    small.setPointSize(9);
    Picture1->setFont(small);

    // The title holds three lines (the question, an empty line, the group's
    // label): as tall as they need in the panel's font, the list below it.
    const int titleHeight = std::max(49, 3 * QFontMetrics(small).lineSpacing() + 4);
    Label4 = label(Picture1, QStringLiteral("选择该竞赛组比赛项目"), QRect(1, 1, 236, titleHeight));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->setCursor(Qt::SizeAllCursor);
    Label4->setWordWrap(true);
    Label4->installEventFilter(this);
    Label5 = label(Picture1, QStringLiteral("关闭"), QRect(238, 4, 32, 18));
    QPalette lp = Label5->palette();
    lp.setColor(QPalette::WindowText, blue);
    Label5->setPalette(lp);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->installEventFilter(this);

    MSFxxlist = new FlexGrid(Picture1);
    MSFxxlist->setGeometry(1, 1 + titleHeight, 271, 395 - (1 + titleHeight));
    MSFxxlist->setCols(3);
    MSFxxlist->setRows(0);
    MSFxxlist->setFixedRows(0);
    MSFxxlist->setFixedCols(0);
    MSFxxlist->setTickColumn(true);
    MSFxxlist->setTickOnClick(false);
    MSFxxlist->setColWidth(0, 20);
    MSFxxlist->setColAlignment(0, Qt::AlignCenter);
    MSFxxlist->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    MSFxxlist->setColAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    MSFxxlist->setColWidth(1, 150);
    MSFxxlist->setColWidth(2, 80);
    hookGrid(MSFxxlist, true, nullptr);
    connect(MSFxxlist, &FlexGrid::click, this, [this] { MSFxxlist_Click(MSFxxlist->mouseRow(), MSFxxlist->mouseCol()); });

    Check1 = new QCheckBox(QStringLiteral("同一年级组男女一致!"), Picture1);
    Check1->setGeometry(6, 399, 260, 22);
    Check1->setChecked(true);
    Picture1->hide();
}

void Form2::MSFlexGrid2_MouseMove(int, int col)
{
    MSFlexGrid2->viewport()->setCursor(col == 2 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Form2::MSFlexGrid2_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid2;
    if (row < 1 || col < 1 || row >= g->rows() || col >= g->cols())
        return;
    moveTo(g, row, col);
    if (col == 1) {
        Picture1->hide();
        return;
    }
    if (col != 2)
        return;

    dqzbh = static_cast<qint16>(row);
    g->setRedraw(false);
    for (int r = 1; r < g->rows(); ++r) {
        g->setCellFontBold(r, 2, r == row);
        if (QTableWidgetItem *it = g->item(r, 2)) {
            QFont f = it->font();
            f.setItalic(r == row);
            it->setFont(f);
        }
    }
    g->setRedraw(true);

    // The other sex of the same grade group shares the list when asked to.
    dyhpy = 0;
    const QString label = g->textMatrix(row, 0);
    int candidate = 0;
    if (label.endsWith(QStringLiteral("男子组")) && row < g->rows() - 1)
        candidate = row + 1;
    else if (row >= 2)
        candidate = row - 1;
    if (candidate > 0 && g->textMatrix(candidate, 0).chopped(4) == label.chopped(4))
        dyhpy = static_cast<qint16>(candidate - row);

    Label4->setText(QStringLiteral("请选择该竞赛组的比赛项目") + QStringLiteral("\n\n") + label);
    const QString list = g->textMatrix(row, 1);
    FlexGrid *p = MSFxxlist;
    p->setRedraw(false);
    for (int r = 0; r < p->rows(); ++r) {
        const bool on = !list.isEmpty() && wizard::listHas(list, p->textMatrix(r, 1));
        p->setTextMatrix(r, 0, on ? tick : QString());
        colourPickerRow(r, on);
    }
    if (p->rows() > 0)
        p->setTopRow(0);
    p->setRedraw(true);
    Picture1->move(272, 56);
    Picture1->show();
    Picture1->raise();
}

void Form2::colourPickerRow(int row, bool ticked)
{
    for (int c = 0; c < 3; ++c)
        MSFxxlist->setCellForeColor(row, c, ticked ? normalText() : greyText());
}

void Form2::fitListRow(int row)
{
    FlexGrid *g = MSFlexGrid2;
    const int width = g->colWidth(1);
    const int text = QFontMetrics(font()).horizontalAdvance(g->textMatrix(row, 1));
    const int lines = width > 0 ? (text + width - 1) / width : 0;
    g->setRowHeight(row, std::max(24, static_cast<int>(std::lround(lines * 64.0 / 3.0))));
}

void Form2::MSFxxlist_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid2;
    FlexGrid *p = MSFxxlist;
    if (dqzbh < 1 || dqzbh >= g->rows())
        return;
    if (col == 0 && row >= 0 && row < p->rows()) {
        const bool on = !p->isTicked(row);
        p->setTextMatrix(row, 0, on ? tick : QString());
        colourPickerRow(row, on);
        // A mixed team is contested by the grade group's men and women
        // together, so both lists keep it.
        if (!Check1->isChecked() && p->textMatrix(row, 2) == wizard::kindMixedTeam())
            addordellmstxt(p->textMatrix(row, 1), on);
    }
    QString list;
    for (int r = 0; r < p->rows(); ++r)
        if (p->isTicked(r))
            list += p->textMatrix(r, 1) + QLatin1Char(';');
    g->setTextMatrix(dqzbh, 1, list);
    fitListRow(dqzbh);
    if (Check1->isChecked()) {
        const int partner = dqzbh + dyhpy;
        if (partner >= 1 && partner < g->rows()) {
            g->setTextMatrix(partner, 1, list);
            fitListRow(partner);
        }
    }
}

void Form2::addordellmstxt(const QString &name, bool add)
{
    if (dyhpy == 0)
        return;
    const int partner = dqzbh + dyhpy;
    if (partner < 1 || partner >= MSFlexGrid2->rows())
        return;
    const QString list = MSFlexGrid2->textMatrix(partner, 1);
    MSFlexGrid2->setTextMatrix(partner, 1, add ? wizard::listAdd(list, name) : wizard::listRemove(list, name));
}

void Form2::Label5_Click() { Picture1->hide(); }

void Form2::Command10_Click()
{
    Picture1->hide();
    showPage(1, QStringLiteral("新建运动会 ----设置参赛的年级组别(2/4)"));
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label5_Click();
        return true;
    }
    if (watched == Label4) {
        auto *me = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) {
                dragging_ = true;
                dragOffset_ = Label4->mapTo(Picture1, me->position().toPoint());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                // The panel follows the mouse, kept inside its page.
                QPoint to = Frame3[2]->mapFromGlobal(me->globalPosition().toPoint()) - dragOffset_;
                to.setX(std::clamp(to.x(), 0, std::max(0, Frame3[2]->width() - Picture1->width())));
                to.setY(std::clamp(to.y(), 0, std::max(0, Frame3[2]->height() - Picture1->height())));
                Picture1->move(to);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_ && me->button() == Qt::LeftButton) {
                dragging_ = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Form2::Command13_Click()
{
    guarded([this] { nextFromPage3(); });
}

void Form2::nextFromPage3()
{
    Picture1->hide();
    FlexGrid *t = MSFlexGrid2;
    for (int r = 1; r < t->rows(); ++r)
        if (t->textMatrix(r, 1).isEmpty()) {
            kz::ui::message(QStringLiteral("请设置“") + t->textMatrix(r, 0) + QStringLiteral("”的比赛项目！"));
            return;
        }
    // A catalogue that changed under the window leaves the pages as they are.
    const auto built = wizard::buildCompetitions(eventsFromGrid(), groupsFromGrid(), listsFromGrid());
    if (built.error != 0) {
        kz::ui::message(built.message);
        return;
    }

    FlexGrid *g = MSFlexGrid4;
    VScroll4->hide();
    g->setRedraw(false);
    g->setRows(1);
    g->setCols(13);
    g->setFixedRows(1);
    g->setFixedCols(1);
    header(g, 0, QStringLiteral("项目"), 167, Qt::AlignHCenter);
    header(g, 1, QStringLiteral("竞赛组"), 167, Qt::AlignHCenter);
    header(g, 2, QStringLiteral("允许预决"), 37, Qt::AlignHCenter);
    header(g, 3, QStringLiteral("预赛取人数"), 50, Qt::AlignHCenter);
    header(g, 4, QStringLiteral("决赛取名次"), 50, Qt::AlignHCenter);
    header(g, 5, QStringLiteral("减一录取"), 37, Qt::AlignHCenter);
    header(g, 6, QStringLiteral("分组分道及比赛场地"), 167, Qt::AlignHCenter);
    header(g, 7, QStringLiteral("分制"), 50, Qt::AlignHCenter);
    header(g, 8, QStringLiteral("分值倍数"), 43, Qt::AlignLeft);
    // Only marks a component row ("0" or a catalogue id): hidden, so that
    // the grid fits its width, a vertical scroll bar included.
    header(g, 9, QString(), 0, Qt::AlignHCenter);
    for (int c = 10; c <= 12; ++c)
        header(g, c, QString(), 0, Qt::AlignHCenter);
    fitHeaderRow(g);
    g->setRows(1 + static_cast<int>(built.rows.size()));
    for (std::size_t i = 0; i < built.rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        for (int c = 0; c < 13; ++c)
            g->setTextMatrix(r, c, built.rows[i].col[c]);
        for (int c = 2; c <= 8; ++c) {
            g->setCellFontBold(r, c, true);
            g->setCellForeColor(r, c, blue);
        }
    }
    g->setRedraw(true);
    showPage(3, QStringLiteral("新建运动会 ----检查最后的设置(4/4)"));
}

// --- page 4: the competitions ------------------------------------------------------------

void Form2::fitHeaderRow(FlexGrid *g)
{
    // The widths are the layout's, so the narrow captions wrap in a smaller
    // size of the window's font, the row is as tall as the tallest caption
    // needs, and each caption is its own tool tip as well.
    g->setWordWrap(true);
    QFont small = font();
    small.setPointSize(9);
    int tallest = 0;
    for (int c = 0; c < g->cols(); ++c) {
        QTableWidgetItem *it = g->item(0, c);
        if (!it || it->text().isEmpty() || g->colWidth(c) == 0)
            continue;
        it->setFont(small);
        it->setToolTip(it->text());
        QStyleOptionViewItem option;
        option.initFrom(g);
        option.rect = QRect(0, 0, g->colWidth(c), QWIDGETSIZE_MAX);
        option.features |= QStyleOptionViewItem::WrapText;
        tallest = std::max(tallest, g->itemDelegate()->sizeHint(option, g->model()->index(0, c)).height());
    }
    // Room for the grid line and the cell's own margin.
    g->setRowHeight(0, std::max(30, tallest + 4));
}

void Form2::buildPage4()
{
    QFrame *pg = Frame3[3];
    MSFlexGrid4 = new FlexGrid(pg);
    MSFlexGrid4->setGeometry(0, 0, pageWidth, 489);
    MSFlexGrid4->setCols(13);
    MSFlexGrid4->setRows(1);
    MSFlexGrid4->setFixedRows(1);
    MSFlexGrid4->setFixedCols(1);
    MSFlexGrid4->setMouseTracking(true);

    Label3 = label(pg, QStringLiteral("提示：请仔细检查，确认无误后按完成，建立本次运动会！"), QRect(10, 495, 480, 24));
    QFont hintFont = Label3->font();
    hintFont.setPointSize(12);
    Label3->setFont(hintFont);

    Command11[3] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command12 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command14 = button(pg, QStringLiteral("完成"), pageWidth - 100);
    connect(Command11[3], &QPushButton::clicked, this, [this] { Command11_Click(3); });
    connect(Command12, &QPushButton::clicked, this, &Form2::Command12_Click);
    connect(Command14, &QPushButton::clicked, this, &Form2::Command14_Click);

    VScroll4 = new SpinBar(pg);
    connect(VScroll4, &SpinBar::stepped, this, &Form2::VScroll4_Change);
    hookGrid(MSFlexGrid4, true, VScroll4);
    connect(MSFlexGrid4, &FlexGrid::click, this,
            [this] { MSFlexGrid4_Click(MSFlexGrid4->mouseRow(), MSFlexGrid4->mouseCol()); });
    connect(MSFlexGrid4, &FlexGrid::rowColChange, this, &Form2::MSFlexGrid4_RowColChange);
}

namespace {

// The rows that share a setting with row r of the competition grid: all
// components of its combined event in its group, or r alone.
std::vector<int> sharingRows(const FlexGrid *g, int r, int col)
{
    const QString event = g->textMatrix(r, 0);
    const qsizetype dash = event.indexOf(QLatin1Char('-'));
    if (dash < 0 || col == 6)
        return {r};
    const QString of = event.mid(dash);
    const QString group = g->textMatrix(r, 1);
    std::vector<int> rows;
    for (int other = 1; other < g->rows(); ++other)
        if (g->textMatrix(other, 1) == group && g->textMatrix(other, 0).endsWith(of) &&
            g->textMatrix(other, 0).contains(QLatin1Char('-')))
            rows.push_back(other);
    return rows;
}

bool spinnable(int col) { return col == 3 || col == 4 || col == 6 || col == 7 || col == 8; }

}  // namespace

void Form2::MSFlexGrid4_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid4;
    VScroll4->hide();
    if (row < 1 || col < 1 || row >= g->rows() || col >= g->cols())
        return;
    moveTo(g, row, col);
    if (col == 2) {
        const bool component = g->textMatrix(row, 0).contains(QLatin1Char('-'));
        if (component || !g->textMatrix(row, 2).isEmpty()) {
            g->setTextMatrix(row, 2, QString());
            g->setTextMatrix(row, 3, QString());
        } else {
            g->setTextMatrix(row, 2, tick);
            g->setTextMatrix(row, 3, QString::number(lead(g->textMatrix(row, 6))) + QStringLiteral("人"));
        }
    } else if (col == 5) {
        const QString value = toggled(g->textMatrix(row, 5));
        for (int r : sharingRows(g, row, 5))
            g->setTextMatrix(r, 5, value);
    } else if (spinnable(col)) {
        MSFlexGrid4_RowColChange();
    }
}

void Form2::MSFlexGrid4_RowColChange()
{
    FlexGrid *g = MSFlexGrid4;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || c < 1 || r >= g->rows() || g->mouseRow() == 0 || g->mouseCol() == 0) {
        VScroll4->hide();
        return;
    }
    if (spinnable(c) && !g->textMatrix(r, c).isEmpty())
        VScroll4->placeOver(g, r, c);
    else
        VScroll4->hide();
}

void Form2::VScroll4_Change(int step)
{
    FlexGrid *g = MSFlexGrid4;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || r >= g->rows() || !spinnable(c) || g->textMatrix(r, c).isEmpty())
        return;
    const QString text = step > 0 ? Module1::stepnum(g->textMatrix(r, c), 99, 1)
                                  : Module1::stepnum(g->textMatrix(r, c), 1, -1);
    for (int other : sharingRows(g, r, c))
        g->setTextMatrix(other, c, text);
}

void Form2::Command12_Click() { showPage(2, QStringLiteral("新建运动会 ----设置各竞赛组比赛项目(3/4)")); }

// --- what the pages hold --------------------------------------------------------------

std::vector<wizard::EventChoice> Form2::eventsFromGrid() const
{
    std::vector<wizard::EventChoice> out;
    const FlexGrid *g = MSFlexGrid3;
    for (int r = 1; r < g->rows(); ++r) {
        wizard::EventChoice e;
        e.ticked = g->isTicked(r);
        e.name = g->textMatrix(r, EName);
        e.prelims = g->textMatrix(r, EPrelims);
        e.multiplier = g->textMatrix(r, EMultiplier);
        e.heatSize = g->textMatrix(r, EHeat);
        e.minusOne = g->textMatrix(r, EMinusOne);
        e.kind = g->textMatrix(r, EKind);
        out.push_back(e);
    }
    return out;
}

std::vector<wizard::GroupChoice> Form2::groupsFromGrid() const
{
    std::vector<wizard::GroupChoice> out;
    const FlexGrid *g = MSFlexGrid1;
    for (int r = 1; r < g->rows(); ++r) {
        wizard::GroupChoice c;
        c.ticked = g->isTicked(r);
        c.name = g->textMatrix(r, GName);
        c.men = g->textMatrix(r, GMen) == tick;
        c.women = g->textMatrix(r, GWomen) == tick;
        c.perClass = g->textMatrix(r, GPerClass);
        c.perAthlete = g->textMatrix(r, GPerAthlete);
        c.perEvent = g->textMatrix(r, GPerEvent);
        c.combined = g->textMatrix(r, GCombined);
        c.places = g->textMatrix(r, GPlaces);
        c.scoring = g->textMatrix(r, GScoring);
        c.equalBonus = g->textMatrix(r, GEqual);
        c.breakBonus = g->textMatrix(r, GBreak);
        out.push_back(c);
    }
    return out;
}

std::vector<wizard::GroupEvents> Form2::listsFromGrid() const
{
    std::vector<wizard::GroupEvents> out;
    const FlexGrid *g = MSFlexGrid2;
    for (int r = 1; r < g->rows(); ++r)
        out.push_back({g->textMatrix(r, 0), g->textMatrix(r, 1)});
    return out;
}

wizard::MeetPlan Form2::plan() const
{
    wizard::MeetPlan p;
    p.organiser = Text2[0]->text();
    p.name = Text2[1]->text().trimmed();
    p.startDate = Text2[2]->text();
    p.days = Text2[3]->text();
    p.morningFrom = Text1[0]->text();
    p.morningTo = Text1[1]->text();
    p.afternoonFrom = Text1[2]->text();
    p.afternoonTo = Text1[3]->text();
    p.events = eventsFromGrid();
    p.mixedTeams = hunxmlb;
    p.groups = groupsFromGrid();
    const FlexGrid *g = MSFlexGrid4;
    for (int r = 1; r < g->rows(); ++r) {
        wizard::CompetitionRow row;
        for (int c = 0; c < 13 && c < g->cols(); ++c)
            row.col[c] = g->textMatrix(r, c);
        p.competitions.push_back(row);
    }
    return p;
}

// --- the finish -------------------------------------------------------------------------

void Form2::Command14_Click()
{
    const wizard::MeetPlan p = plan();
    int meet = 0;
    try {
        meet = wizard::storeMeet(p);
    } catch (const wizard::StoreError &e) {
        kz::ui::message(e.message());
        return;
    } catch (const kz::db::Error &e) {
        kz::ui::message(QStringLiteral("写入数据文件时出错，运动会没有建立：") + e.message());
        return;
    }

    Module1::ydhid = meet;
    Module1::loadydh();

    const QString offer = QStringLiteral("您已经成功建立“") + p.name + QStringLiteral("”！") +
                          QStringLiteral("\n\n") + QStringLiteral("是否现在就打开WEB网页电子报名，方便班主任报名？");
    if (kz::ui::msgbox(offer, kz::ui::Buttons::YesNo, QStringLiteral("恭喜您！"), kz::ui::Icon::Question,
                       kz::ui::Answer::Yes) == kz::ui::Answer::Yes) {
        // A running server keeps the meet it started with: restart it.
        kz::ipc::stopWebServer();
        const QString program = Module1::apppath + QStringLiteral("/Sorvel");
        if (!kz::ipc::startProgram(program))
            kz::ui::message(QStringLiteral("无法启动WEB网页电子报名程序“") + program +
                            QStringLiteral("”，请检查该程序文件是否存在。新运动会已经建立。"));
    }
    accept();
}
