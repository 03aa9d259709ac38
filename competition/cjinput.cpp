/*
 * Builds the competition window, fills it on opening and routes mouse, key and focus events to the
 * handlers. The constructor creates and connects the controls; Form_Load has to follow before the
 * choosers and the grid header hold anything. Combo3's index doubles as the index into bscs, and
 * chosen() is the checked way from one to the other. The result box and the status chooser float
 * over the grid, and eventFilter calls their handlers when the focus leaves them. Ranking goes out
 * through the launcher table, after which the heat is read again if anything changed.
 */
#include "competition/cjinput.h"

#include "competition/validation.h"
#include "core/combinedpoints.h"
#include "core/sessions.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/printmod.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

using kz::desktop::guarded;
using kz::ui::FlexGrid;

namespace {

// Layout numbers in this window are twips, 1440 to the inch; at 96 dpi the 330 of a chooser's
// height comes to 22 pixels.
int px(int twips) { return FlexGrid::twipsToPixels(twips); }

QComboBox *dropDown(QWidget *parent, int left, int top, int width, const QString &tip)
{
    auto *c = new QComboBox(parent);
    c->setGeometry(px(left), px(top), px(width), px(330));
    c->setToolTip(tip);
    return c;
}

// Top and height are fixed so that each caption ends at 340, just above the choosers, which start
// at 360.
QLabel *caption(QWidget *parent, const QString &text, int left, int width)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(px(left), px(60), px(width), px(280));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton *button(QWidget *parent, const QString &text, const QString &tip, int left, int top)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(px(left), px(top), px(1560), px(495));
    b->setToolTip(tip);
    return b;
}

}  // namespace

// Nothing here reads the database: the record texts start empty and the controls are laid out, and
// the data waits for Form_Load.
cjinput::cjinput(QWidget *parent) : QDialog(parent)
{
    jiluxx.fill(QString());
    layOut();
}

cjinput::~cjinput() = default;

void cjinput::layOut()
{
    setWindowTitle(QStringLiteral("比赛管理---增加删除修改参赛运动员、比赛成绩录入、奖状打印"));
    setFixedSize(px(11850), px(8295));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The class selector keeps the colour on the window itself; a bare background rule would pass
    // down to the child controls.
    setStyleSheet(QStringLiteral("cjinput { background: rgb(239, 247, 249); }"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(12);
    setFont(f);

    caption(this, QStringLiteral("比 赛 日 期"), 120, 1815);
    caption(this, QStringLiteral("赛别"), 2040, 975);
    caption(this, QStringLiteral("比 赛 项 目"), 3120, 5295);
    caption(this, QStringLiteral("组 别"), 8485, 1520);
    Combo1 = dropDown(this, 120, 360, 1815, QStringLiteral("请选择比赛日期"));
    Combo2 = dropDown(this, 2040, 360, 975, QString());
    Combo3 = dropDown(this, 3120, 360, 5295, QStringLiteral("请选择要录入成绩的比赛项目"));
    Combo4 = dropDown(this, 8485, 360, 1520, QStringLiteral("请选择比赛的组别"));
    // activated comes from a user's choice only, not from setCurrentIndex. Code that changes a
    // chooser therefore has to call the handler itself, as select() does, and Form_Load can set
    // indexes without starting the handlers.
    connect(Combo1, &QComboBox::activated, this, guarded([this] { Combo1_Click(); }));
    connect(Combo2, &QComboBox::activated, this, guarded([this] { Combo2_Click(); }));
    connect(Combo3, &QComboBox::activated, this, guarded([this] { Combo3_Click(); }));
    connect(Combo4, &QComboBox::activated, this, guarded([this] { Combo4_Click(); }));

    MSGrid1 = new FlexGrid(this);
    // The grid reaches exactly to the window's lower edge, 840 + 7455 = 8295, and ends at 10005,
    // left of the button column at 10147.
    MSGrid1->setGeometry(px(120), px(840), px(9885), px(7455));
    MSGrid1->setRowHeightMin(px(350));
    MSGrid1->setBackColor(Qt::white);
    MSGrid1->setBackColorFixed(QColor(247, 247, 247));
    MSGrid1->setGridColor(QColor(192, 192, 192));
    MSGrid1->setTickColumn(true);
    MSGrid1->setTickOnClick(false);  // this window's click rules decide
    // Press and click are handled apart: the press only records in wuxiao whether it fell outside
    // the data rows, before the click arrives with its row and column.
    connect(MSGrid1, &FlexGrid::mouseDown, this, guarded([this](Qt::MouseButton, const QPoint &p) { MSGrid1_MouseDown(p.y()); }));
    connect(MSGrid1, &FlexGrid::mouseMove, this,
            guarded([this](Qt::MouseButtons, const QPoint &) { MSGrid1_MouseMove(MSGrid1->mouseRow(), MSGrid1->mouseCol()); }));
    connect(MSGrid1, &FlexGrid::click, this, guarded([this] { MSGrid1_Click(MSGrid1->mouseRow(), MSGrid1->mouseCol()); }));
    connect(MSGrid1, &FlexGrid::dblClick, this, guarded([this] { MSGrid1_DblClick(); }));

    Text1 = new QLineEdit(this);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMaxLength(8);
    Text1->setStyleSheet(QStringLiteral("background: white;"));
    // A parking place below the window's height of 8295. Form_Load later moves the box sideways
    // onto the result column, leaving its height alone.
    Text1->setGeometry(px(10320), px(8400), px(1100), px(300));
    Text1->hide();
    // Text1 is a plain QLineEdit, so its key, input method and focus rules all hang on this
    // filter.
    Text1->installEventFilter(this);

    Combo5 = new QComboBox(this);
    Combo5->setGeometry(px(12240), px(8400), px(1500), px(330));
    Combo5->hide();
    Combo5->installEventFilter(this);
    connect(Combo5, &QComboBox::activated, this, guarded([this] { Combo5_Click(); }));

    Command1 = button(this, QStringLiteral("删除运动员"), QStringLiteral("删除选中的运动员"), 10147, 1920);
    Command1->setStyleSheet(QStringLiteral("background: rgb(192, 255, 255);"));
    Command2 = button(this, QStringLiteral("添加运动员"), QStringLiteral("在当前比赛中添加运动员"), 10147, 2520);
    Command3 = button(this, QStringLiteral("替换运动员"), QStringLiteral("用其他运动员替换选中的运动员"), 10147, 3180);
    Command4 = button(this, QStringLiteral("重排道次"), QStringLiteral("重排当前比赛运动员的道次或顺序"), 10147, 3840);
    Command5 = button(this, QStringLiteral("重新排名"), QStringLiteral("重新排列名次或安排决赛"), 10147, 4440);
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, guarded([this] { Command5_Click(); }));

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(px(10147), 0, px(1575), px(1695));
    Label3 = new QLabel(QStringLiteral("录取人数："), Frame1);
    Label3->setGeometry(px(60), px(150), px(1455), px(300));
    Label4 = new QLabel(QStringLiteral("0人"), Frame1);
    Label4->setGeometry(px(60), px(480), px(1455), px(300));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setToolTip(QStringLiteral("本次比赛录取人数，可到主界面的“显示运动会详情”中修改。"));
    auto *recordCaption = new QLabel(QStringLiteral("记录成绩:"), Frame1);
    recordCaption->setGeometry(px(60), px(840), px(1455), px(300));
    Label2 = new QLabel(QStringLiteral("0.00"), Frame1);
    Label2->setGeometry(px(60), px(1170), px(1455), px(300));
    Label2->setAlignment(Qt::AlignCenter);

    Frame2 = new QGroupBox(QStringLiteral("实时打印"), this);
    Frame2->setGeometry(px(10080), px(5280), px(1695), px(2775));
    Command9 = new QPushButton(QStringLiteral("检录表"), Frame2);
    Command9->setGeometry(px(90), px(300), px(1515), px(420));
    Option1 = new QRadioButton(QStringLiteral("预赛"), Frame2);
    Option1->setGeometry(px(90), px(760), px(750), px(300));
    Option2 = new QRadioButton(QStringLiteral("决赛"), Frame2);
    Option2->setGeometry(px(855), px(760), px(750), px(300));
    Command10 = new QPushButton(QStringLiteral("成绩表"), Frame2);
    Command10->setGeometry(px(90), px(1140), px(1000), px(420));
    Label6 = new QLabel(QStringLiteral("1份"), Frame2);
    Label6->setGeometry(px(1100), px(1200), px(300), px(300));
    Label6->setToolTip(QStringLiteral("成绩表一次打印的份数。"));
    VScroll1 = new QScrollBar(Qt::Vertical, Frame2);
    VScroll1->setGeometry(px(1400), px(1140), px(240), px(420));
    VScroll1->setRange(1, 3);
    VScroll1->setValue(2);
    // Connected after the range and the resting value are set, so that setting them does not count
    // as a click on the spinner.
    connect(VScroll1, &QScrollBar::valueChanged, this, guarded([this] { VScroll1_Change(VScroll1->value()); }));
    Command11 = new QPushButton(QStringLiteral("运动员奖状"), Frame2);
    Command11->setGeometry(px(90), px(1980), px(1515), px(420));
    connect(Command9, &QPushButton::clicked, this, guarded([this] { Command9_Click(); }));
    connect(Command10, &QPushButton::clicked, this, guarded([this] { Command10_Click(); }));
    connect(Command11, &QPushButton::clicked, this, guarded([this] { Command11_Click(); }));

    // The busy picture of a print job, over the grid's middle.
    Picture1 = new QWidget(this);
    // Centred on the grid: 120 + (9885 - 6735) / 2 = 1695. The width equals printPictureWidth, the
    // bar's full length, and the two must change together.
    Picture1->setGeometry(px(1695), px(3720), px(6735), px(855));
    Picture1->setAutoFillBackground(true);
    Picture1->setStyleSheet(QStringLiteral("background: #6d747c;"));
    Label7 = new QLabel(Picture1);
    Label7->setGeometry(px(120), px(90), px(6495), px(300));
    Label7->setAlignment(Qt::AlignCenter);
    Label7->setStyleSheet(QStringLiteral("color: white;"));
    Image1 = new QLabel(Picture1);
    Image1->setGeometry(0, px(480), px(printBarRest), px(255));
    Image1->setStyleSheet(QStringLiteral("background: #2e9e3e;"));
    Picture1->hide();

    // A job waiting for LibreOffice's start: one line on the grid's bottom
    // edge, the rows above it free to work with.
    printWait = new QLabel(this);
    // Ends at 8265, 30 twips above the grid's lower edge.
    printWait->setGeometry(px(150), px(7905), px(5700), px(360));
    printWait->setAlignment(Qt::AlignCenter);
    printWait->setStyleSheet(QStringLiteral("background: #fff4cc; color: #703000; border: 1px solid #c8a040;"));
    printWait->hide();
    printWaitClock_ = new QTimer(this);
    // Only prepared here, not started; each tick while it runs has showPrintWait work out the text
    // afresh.
    printWaitClock_->setInterval(1000);
    connect(printWaitClock_, &QTimer::timeout, this, guarded([this] { showPrintWait(); }));
}

void cjinput::Form_Load()
{
    getqnxmlb();
    // A closed meet is read-only: no numbering on opening.
    if (Module1::bmjindu == 100 && Module1::bhzt != 2 && !Module1::ydhclosed)
        Module1::runNumbering();
    // Stays false while the header, sessions and lists are being filled, and turns true only once
    // the first competition's records and heats have been asked for.
    jiuxu = false;

    // All twelve columns scroll as ordinary ones; only the header row is fixed. The columns'
    // positions are a contract: tips, widths and the editor's place all go by number.
    MSGrid1->setFixedCols(0);
    MSGrid1->setFormatString(QStringLiteral(
        "^  |^序号|^  班   级  |^号 码|^ 姓  名 |^成  绩|^成  绩|^ 名  次 |^破平记录|^得  分|  备 注       .|KZ57"));
    MSGrid1->setRows(1);
    MSGrid1->setFixedRows(1);
    MSGrid1->setMergeCells(FlexGrid::MergeMode::Free);
    // Columns 5 and 6 carry the same header text, so free merging in row 0 joins them into one
    // heading over the result and its unit.
    MSGrid1->setMergeRow(0, true);
    MSGrid1->setColWidth(5, px(1100));
    MSGrid1->setColWidth(6, px(300));
    // The athlete id column serves the window only.
    MSGrid1->setColWidth(11, 0);
    // Read after the widths above are set, so the record includes them, the 0 of column 11 among
    // them. laidWidths_ has twelve places, one for each column of the header.
    for (int c = 0; c < int(laidWidths_.size()); ++c)
        laidWidths_[std::size_t(c)] = MSGrid1->colWidth(c);

    Combo1->clear();
    if (const auto sessions = kz::sessions::meetSessions(Module1::db(), Module1::ydhid)) {
        Combo1->addItems(*sessions);
    } else {
        kz::ui::message(QStringLiteral("未发现运动会时间，请检查运动会设置!"));
        Combo1->addItem(QStringLiteral("无"));
    }
    // A session list that exists but is empty leaves no items, and -1 then says that nothing is
    // chosen.
    Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);

    Combo5->clear();
    Combo5->addItems({QStringLiteral("无"), QStringLiteral("未记录"), QStringLiteral("弃权"), QStringLiteral("犯规"),
                      QStringLiteral("测试员")});
    Combo5->setCurrentIndex(0);

    // Starts with the first session and category 1, 田赛, called directly because setting Combo1's
    // index runs no handler.
    listbisai(1, 1);
    getandshowjilu(0);
    // In category 1 the first element is a real round id, not a group id. An empty list passes 0
    // instead of reading bscs[0].
    listzubie(bscs.empty() ? 0 : bscs[0][kz::competition::RoundId]);
    jiuxu = true;

    // Adds up columns 0 to 4 to find the left edge of column 5, the result column; the small
    // offset sets the box just inside the cell.
    int left = MSGrid1->x() + px(10);
    for (int c = 0; c <= 4; ++c)
        left += MSGrid1->colWidth(c);
    Text1->move(left, Text1->y());

    // A closed meet takes the first branch, so it never also gets the message about missing heats.
    if (Module1::ydhclosed) {
        setWindowTitle(windowTitle() + QStringLiteral(" [本次运动会已关闭！]"));
        for (QPushButton *b : {Command1, Command2, Command3, Command4, Command5})
            b->setEnabled(false);
    } else if (Module1::fzzt == 0) {
        kz::ui::message(QStringLiteral("当前运动会未进行分组分道安排，没有任何比赛可以管理！"));
    }

    // With no stored count the label keeps the "1份" given by layOut.
    if (const auto copies = kz::competition::scoreSheetCopies(Module1::db()))
        Label6->setText(QString::number(*copies) + QStringLiteral("份"));
    // The printers are read behind the window's back: it opens at once.
    if (Module1::fzzt != 0)
        printmod::readPrintersLater(this, [this](const printmod::Printers &read) {
            // This runs as a callback, outside the guarded call that opened the window, so it
            // brings its own guard.
            kz::desktop::runGuarded([&] { keepPrintServerWarm(read.list); });
        });
}

void cjinput::Form_QueryUnload()
{
    // Hiding the box commits its text, as leaving it does: a changed result
    // is stored (or refused with its message) before the window goes.
    if (Text1->isVisible())
        Text1_LostFocus();
}

void cjinput::closeEvent(QCloseEvent *event)
{
    // The event is accepted whatever the commit did: a refused result shows its message but does
    // not keep the window open.
    kz::desktop::runGuarded([this] { Form_QueryUnload(); });
    event->accept();
}

void cjinput::MSGrid1_MouseDown(int y)
{
    const int last = MSGrid1->rows() - 1;
    const int lastTop = MSGrid1->cellRect(last, 0).top();
    // Marks a press on the header or more than 320 twips below the last row's top. With only the
    // header present, whose height is at least 350, the two tests overlap and every press is
    // marked.
    wuxiao = y < MSGrid1->rowHeight(0) || y > lastTop + px(320);
}

void cjinput::MSGrid1_MouseMove(int row, int col)
{
    static const char *const tips[] = {"选择/取消选择此运动员!", "道次/序号", "班级", "运动员号码",
                                       "运动员姓名,双击修改。", "比赛成绩", "单位", "名次",
                                       "是否破/平记录", "得分", "是否有违规等情况"};
    // The tips cover columns 0 to 10, and this test keeps the index inside them. Over the header
    // or the hidden id column the previous tip stays.
    if (row < 1 || col < 0 || col > 10)
        return;
    MSGrid1->setToolTip(QString::fromUtf8(tips[col]));
}

void cjinput::Command5_Click()
{
    // The button is disabled for a closed meet, but the handler can also be called directly, so
    // the rule is repeated here.
    if (Module1::ydhclosed)
        return;
    rankChosenRound(true);
}

void cjinput::cjfull()
{
    // Cleared first, so that a missing launcher or a round that was not ranked leaves it false
    // rather than holding an earlier round's answer.
    roundComplete = false;
    // An automatic check: without a ranking there is nothing to say.
    if (kz::launch::launchers().rankRound)
        rankChosenRound(false);
}

void cjinput::rankChosenRound(bool again)
{
    // The id is 0 when nothing is chosen or 全能 is shown. roundComplete changes only if the reply
    // says a ranking took place; otherwise its earlier value stands.
    const kz::launch::RankReply reply = kz::launch::open(kz::launch::launchers().rankRound, this, chosenRoundId(), again);
    if (reply.ranked)
        roundComplete = reply.completed;
    // Places, points and record marks changed: show the heat as stored.
    if (reply.changed)
        Combo4_Click();
}

QString cjinput::nutrue(const QString &DAKZ4, const QString &dw)
{
    return kz::competition::validResultForm(DAKZ4, dw);
}

// Like nutrue, a plain pass-through: the formula's rules live in kz::combined, and the window adds
// none of its own.
qint32 cjinput::jsqndf1(const QString &gs, qint32 cj99, const QString &cjdw99)
{
    return kz::combined::formulaPoints(gs, cj99, cjdw99);
}

int cjinput::chosenRoundId() const
{
    const int i = chosen();
    // Under 全能 the RoundId element holds a group id, which taken as a round id could name an
    // unrelated round.
    if (i < 0 || bscs[std::size_t(i)][kz::competition::Category] == 3)
        return 0;
    return bscs[std::size_t(i)][kz::competition::RoundId];
}

int cjinput::chosen() const
{
    const int i = Combo3->currentIndex();
    // Guards both ends: -1 from an empty chooser, and an index with no parameter row behind it.
    // With four rows in bscs, index 4 gives -1.
    return i >= 0 && i < int(bscs.size()) ? i : -1;
}

void cjinput::select(QComboBox *list, int index)
{
    // This sets the index without emitting activated, so the handler below runs exactly once, even
    // if the index was already the current one.
    list->setCurrentIndex(index);
    if (list == Combo1)
        Combo1_Click();
    else if (list == Combo2)
        Combo2_Click();
    else if (list == Combo3)
        Combo3_Click();
    else if (list == Combo4)
        Combo4_Click();
    else if (list == Combo5)
        Combo5_Click();
}

bool cjinput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1) {
        if (event->type() == QEvent::InputMethod) {
            // An input method's text skips the key handler: the same filter.
            auto *im = static_cast<QInputMethodEvent *>(event);
            // Whether the box is empty matters because "." is accepted only after something stands
            // in it.
            const QString kept = typableText(im->commitString(), Text1->text().isEmpty());
            // The event is changed in place and then travels on to the box. The replacement range
            // is passed along because setCommitString would otherwise reset it to zero.
            if (kept != im->commitString())
                im->setCommitString(kept, im->replacementStart(), im->replacementLength());
            return QDialog::eventFilter(watched, event);
        }
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            int ascii = 0;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                ascii = 13;
            else if (k->key() == Qt::Key_Backspace)
                ascii = 8;
            else if (k->text().size() == 1)
                ascii = k->text().at(0).unicode();
            else
                return false;  // arrows and other keys without a character act on release or not at all
            // The handler takes ascii by reference and sets it to 0 to refuse a key; returning
            // true then keeps the key from the box. A "5" arrives as 53, and if it is still 53
            // afterwards the box inserts it itself.
            kz::desktop::runGuarded([&] { Text1_KeyPress(ascii); });
            return ascii == 0;
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(event);
            // A held key sends repeated releases marked as auto-repeat; skipping them gives one
            // call for one real release.
            if (!k->isAutoRepeat() && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down))
                kz::desktop::runGuarded([&] { Text1_KeyUp(k->key() == Qt::Key_Up ? 38 : 40); });
            return false;
        }
        if (event->type() == QEvent::FocusOut) {
            // A message box or another window taking the focus is no move
            // away from the cell. A press on the grid takes the focus before
            // the grid sees the press: its refusal keeps the box, as a key's.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Qt has already switched to the new focus widget when FocusOut is delivered, so this
            // is where the focus is going, or null if nowhere in the application.
            const QWidget *to = QApplication::focusWidget();
            // The focus may land on a widget inside the grid rather than on the grid itself, and
            // both count as a press there.
            const bool toGrid = to && (to == MSGrid1 || MSGrid1->isAncestorOf(to));
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                kz::desktop::runGuarded([this, toGrid] { Text1_LostFocus(toGrid); });
        }
    } else if (watched == Combo5 && event->type() == QEvent::FocusOut) {
        // The chooser's own list taking the focus as it opens is no leaving
        // of the chooser: on the list's first opening the focus moves there
        // without the popup reason.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const QWidget *to = QApplication::focusWidget();
        // Compares windows rather than widgets, because the open list sits in a popup of its own
        // and any part of it may take the focus.
        const bool intoOwnList = to && to->window() == Combo5->view()->window();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !intoOwnList)
            kz::desktop::runGuarded([this] { Combo5_LostFocus(); });
    }
    // Focus changes handled above come through here as well: the control still has to see them to
    // finish its own work, such as hiding the cursor.
    return QDialog::eventFilter(watched, event);
}
