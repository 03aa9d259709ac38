// The controls of the output window's schedule page (the output page's:
// form4_output.cpp).
#include "schedule/form4.h"

#include "desktop/guard.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/fonts.h"
#include "schedule/lists.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using kz::desktop::guarded;

namespace {

// Builds the schedule page's controls at fixed pixel positions, connects them to the handlers of
// Form4, and shapes its three grids. buildSchedulePage has to run before layOutGrids, which uses
// the grids it creates. layOutGrids runs once from the constructor and again on loading, and each
// time leaves the grids with only their header row. Clicks, kind changes and session changes go
// through guarded wrappers, while focus changes only move the shared wheel grid.
QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setFont(kz::ui::songti(10.5));
    l->setGeometry(geometry);
    return l;
}

QPushButton *button(QWidget *parent, const QString &caption, const QString &tip, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setFont(kz::ui::songti(10.5));
    b->setGeometry(geometry);
    // An empty tip leaves the button without a tool tip, as for the close button.
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

}  // namespace

void Form4::buildSchedulePage()
{
    Frame2 = new QWidget(this);
    Frame2->setGeometry(rect());
    // Starts hidden because it covers the same rectangle as the output page; the gate or
    // showScheduleView decides when it appears.
    Frame2->hide();

    Label1[2] = label(Frame2, QStringLiteral("比赛类型："), QRect(14, 13, 76, 22));
    Picture1 = new QWidget(Frame2);
    Picture1->setGeometry(90, 10, 330, 28);
    for (int i = 0; i < 2; ++i) {
        // Both options share Picture1 as parent, which makes them exclude each other.
        Option1[i] = new QRadioButton(i == 0 ? QStringLiteral("田赛") : QStringLiteral("径赛"), Picture1);
        Option1[i]->setFont(kz::ui::songti(10.5));
        Option1[i]->setGeometry(i * 165, 3, 160, 22);
        // One change of kind emits this signal twice, off for one option and on for the other.
        // Only the on signal is passed on, so the lists are fetched once per change.
        connect(Option1[i], &QRadioButton::toggled, this, guarded([this, i](bool on) {
            if (on)
                Option1_Click(i);
        }));
    }

    auto *frame = new QFrame(Frame2);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(426, 6, 342, 36);
    Label4 = frame;
    Label1[3] = label(Label4, QStringLiteral("当前安排比赛的日期："), QRect(8, 7, 150, 22));
    Combo3 = new QComboBox(Label4);
    Combo3->setFont(kz::ui::songti(10.5));
    Combo3->setEditable(false);
    Combo3->setGeometry(160, 5, 174, 26);
    Combo3->setToolTip(QStringLiteral("需要安排比赛的时间"));
    // This also fires when code fills or clears the list, not just on a user's choice;
    // Combo3_Click relies on busx to ignore those signals during loading.
    connect(Combo3, &QComboBox::currentIndexChanged, this, guarded([this] { Combo3_Click(); }));

    // The two lists show the same labels; the placed list also has its
    // counts and start times, so it takes the larger share of the width.
    for (int k = 0; k < 2; ++k) {
        // Both waiting grids take the same place, and the chosen kind decides which one is
        // visible.
        auto *g = new kz::ui::FlexGrid(Frame2);
        g->setGeometry(14, 50, 278, 398);
        g->setToolTip(
            QStringLiteral("等待安排的比赛，只有将全部比赛安排到右侧列表中，才能进行下一步分组分道。"));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        MSFlexGrid2[k] = g;
    }
    // Matches the field option, which loading checks first.
    MSFlexGrid2[1]->hide();

    Label1[4] = label(Frame2, QStringLiteral("竞赛日程安排："), QRect(354, 50, 150, 22));
    MSFlexGrid1 = new kz::ui::FlexGrid(Frame2);
    MSFlexGrid1->setGeometry(354, 74, 414, 374);
    MSFlexGrid1->setToolTip(QStringLiteral("已经安排好时间的比赛内容！"));
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    for (kz::ui::FlexGrid *g : {MSFlexGrid2[0], MSFlexGrid2[1], MSFlexGrid1}) {
        g->setFont(kz::ui::songti(10.5));
        // The grid that has the focus is the one registered for the mouse wheel; losing the focus
        // clears the entry.
        connect(g, &kz::ui::FlexGrid::gotFocus, this, [g] { kz::ui::FlexGrid::setWheelGrid(g); });
        connect(g, &kz::ui::FlexGrid::lostFocus, this, [] { kz::ui::FlexGrid::setWheelGrid(nullptr); });
    }

    Command3 = button(Frame2, QStringLiteral(">"), QStringLiteral("将左表选中的比赛安排到设定的比赛日期内!"),
                      QRect(301, 200, 44, 32));
    Command4 = button(Frame2, QStringLiteral("<"), QStringLiteral("从右表中选中的比赛移出当前比赛日期"),
                      QRect(301, 250, 44, 32));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));

    Label5 = label(Frame2,
                   QStringLiteral("    提示：在左侧列表中选择一组待安排的比赛，按“>”按钮将比赛安排到设置的日期。"
                                  "田赛和径赛全部安排完成后按“开始自动分组分道”按钮。"),
                   QRect(14, 456, 560, 40));
    Label5->setWordWrap(true);
    Label5->setStyleSheet(QStringLiteral("color: #404040;"));

    Label8 = label(Frame2, QStringLiteral("查看图解说明"), QRect(660, 458, 108, 22));
    Label8->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label8->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the release of the mouse button is picked up in
    // eventFilter.
    Label8->installEventFilter(this);

    Command2 = button(Frame2, QStringLiteral("开始自动分组分道"), QStringLiteral("日程安排完成后，自动进行运动员分组分道。"),
                      QRect(488, 500, 160, 32));
    Command5 = button(Frame2, QStringLiteral("关  闭"), QString(), QRect(658, 500, 110, 32));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command5, &QPushButton::clicked, this, guarded([this] { Command5_Click(); }));
}

namespace {

// The width a grid's columns may take without running under a vertical
// scroll bar or making the grid scroll sideways.
int columnRoom(const kz::ui::FlexGrid *g)
{
    // Uses the scroll bar's size hint, so the room is kept free even while no bar is showing. With
    // a frame of 1 and a bar of 17, a grid 278 wide leaves 278 - 2 - 17 = 259.
    return g->width() - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width();
}

}  // namespace

// Sets columns, headers and widths of the three grids and drops their data rows, so it must run
// before lists are filled, not after. Columns of zero width stay hidden from the user, yet their
// text can still be read and written by column number.
void Form4::layOutGrids()
{
    using kz::ui::FlexGrid;
    // Index 0 is field and 1 is track, the same order as Option1 and MSFlexGrid2.
    const char *headers[] = {"待安排的运动会田赛项目列表", "待安排的运动会径赛项目列表"};
    for (int k = 0; k < 2; ++k) {
        FlexGrid *g = MSFlexGrid2[k];
        g->setRows(1);
        g->setCols(kz::schedule::waiting::Columns);
        g->setFixedRows(1);
        g->setFixedCols(0);
        g->setTextMatrix(0, 0, QString::fromUtf8(headers[k]));
        // Names for columns 1 onwards, read as hidden[c - 1]. A column added to the waiting layout
        // needs an entry here, or the loop reads past the array.
        const char *hidden[] = {"JS", "nu", "lq", "Jy", "fz"};
        for (int c = 1; c < kz::schedule::waiting::Columns; ++c)
            g->setTextMatrix(0, c, QString::fromUtf8(hidden[c - 1]));
        // Column 0 fills the grid but for the scroll bar; the others are hidden.
        g->setColWidth(0, columnRoom(g));
        for (int c = 1; c < kz::schedule::waiting::Columns; ++c)
            g->setColWidth(c, 0);
        g->setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    }

    FlexGrid *s = MSFlexGrid1;
    s->setRows(1);
    s->setCols(kz::schedule::scheduled::Columns);
    s->setFixedRows(1);
    s->setFixedCols(0);
    // One header per scheduled column, in column order; the array must hold at least as many
    // entries as scheduled::Columns.
    const char *headers1[] = {"            已安排的比赛", "报名人数", "录取人数", "开赛时间", "JS",
                              "KZ9",                       "KZ71",    "lq录取",   "jy",       "fz"};
    for (int c = 0; c < kz::schedule::scheduled::Columns; ++c) {
        s->setTextMatrix(0, c, QString::fromUtf8(headers1[c]));
        // Every column starts at zero width, and the three lines after the loop open the ones the
        // user sees.
        s->setColWidth(c, 0);
        s->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    s->setColWidth(kz::schedule::scheduled::Entrants, 76);
    s->setColWidth(kz::schedule::scheduled::Start, 66);
    // The label takes what the two fixed columns leave. If columnRoom gives 395, the label gets
    // 395 - 76 - 66 = 253. Changing either fixed width means changing it here as well.
    s->setColWidth(kz::schedule::scheduled::Label, columnRoom(s) - 76 - 66);
}
