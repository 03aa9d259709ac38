// The output page of the output window: the four documents, the check tree
// with its fold and tick rules, the all-or-none box and the start of the
// chosen document's task in the worker window.
#include "schedule/form4.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"
#include "schedule/documentboxes.h"
#include "schedule/outputtrees.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

using kz::desktop::guarded;
using kz::ui::FlexGrid;

namespace {

// Offers four documents, lets the user tick parts of the chosen one in a tree, and runs its task.
// Label3_Click sets bclx, passes the gate and fills the grid; clicks then change the grid, and
// Command6_Click packs its rows for the task. The grid itself holds the state: a row of level n
// has its expander in column n - 1, its tick in column n, its label to the right, and its level
// letter and key in two hidden columns. Folding sets row heights to zero, so hidden rows keep
// their ticks.
const QString tick = QStringLiteral("√");
// Both expander states look blank and differ only in length, one space for open and two for
// closed. Clicks compare these texts, so they must stay different from each other and from the
// empty text of a row without an expander.
const QString openBranch = QStringLiteral(" ");
const QString closedBranch = QStringLiteral("  ");

// The expander marks: a boxed plus (closed) and a boxed minus (open).
QPixmap branchMark(bool open)
{
    QPixmap p(16, 16);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(QColor(0x80, 0x80, 0x80));
    g.drawRect(3, 3, 9, 9);
    g.setPen(Qt::black);
    g.drawLine(5, 7, 10, 7);
    if (!open)
        g.drawLine(7, 5, 7, 10);
    return p;
}

const QPixmap &closedMark()
{
    // Built on first use, because a QPixmap needs the running GUI application and could not be
    // made during static initialisation.
    static const QPixmap p = branchMark(false);
    return p;
}

const QPixmap &openMark()
{
    static const QPixmap p = branchMark(true);
    return p;
}

QLabel *pageLabel(QWidget *parent, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->setFont(kz::ui::songti(10.5));
    l->move(x, y);
    l->adjustSize();
    return l;
}

int px(int twips) { return FlexGrid::twipsToPixels(twips); }

}  // namespace

void Form4::buildOutputPage()
{
    Frame5 = new QWidget(this);
    Frame5->setGeometry(rect());
    Frame5->setAutoFillBackground(true);
    QPalette pal = Frame5->palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xF7, 0xF9));
    Frame5->setPalette(pal);

    Label2 = pageLabel(Frame5, QStringLiteral("请点击需要输出打印的表册:"), px(360), px(480));
    const char *links[] = {"运动会秩序册", "检录表", "单项成绩表", "总分表"};
    const int tops[] = {960, 1320, 1680, 2040};
    for (int i = 0; i < 4; ++i) {
        Label3[i] = pageLabel(Frame5, QString::fromUtf8(links[i]), px(360), px(tops[i]));
        Label3[i]->setStyleSheet(QStringLiteral("color: #0000FF;"));
        // The labels act as links: they have no clicked signal, so eventFilter turns a left button
        // release into Label3_Click.
        Label3[i]->installEventFilter(this);
    }
    Label3[0]->setCursor(Qt::PointingHandCursor);
    Label7 = pageLabel(Frame5, QStringLiteral("◆"), px(120), px(2040));
    Label7->setStyleSheet(QStringLiteral("color: #0000C0;"));
    Label7->hide();

    auto *line = new QFrame(Frame5);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The height is the end minus the start, so the line ends at y 470 wherever px(840) puts its
    // top.
    line->setGeometry(px(2040) - 1, px(840), 3, 470 - px(840));

    Check1 = new QCheckBox(QStringLiteral("选择输出(全选/全不选)"), Frame5);
    Check1->setFont(kz::ui::songti(10.5));
    Check1->setGeometry(px(2280), px(840), px(2895), px(255) + 4);
    // Uses clicked, which setChecked does not emit. Code can therefore set or clear the box
    // without touching the ticks, and calls Check1_Click itself when it wants them changed.
    connect(Check1, &QCheckBox::clicked, this, guarded([this] { Check1_Click(); }));

    MSFlexGrid3 = new FlexGrid(Frame5);
    MSFlexGrid3->setFont(kz::ui::songti(10.5));
    // The window is smaller than the old form: the grid leaves room below
    // for the proofing box, the hint and the buttons.
    MSFlexGrid3->setGeometry(px(2280), px(1200), px(8895), 390);
    MSFlexGrid3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSFlexGrid3->setCols(9);
    MSFlexGrid3->setRows(1);
    // The tree has no header: row 0 is already a node.
    MSFlexGrid3->setFixedRows(0);
    MSFlexGrid3->setFixedCols(0);
    // showTree also takes this height as the height of a visible row.
    MSFlexGrid3->setRowHeightMin(px(270));
    MSFlexGrid3->setBackColor(Qt::white);
    MSFlexGrid3->setGridColor(Qt::white);
    // Lets equal neighbouring cells in a row merge, so a label repeated in several columns reads
    // as one wide cell.
    MSFlexGrid3->setMergeCells(FlexGrid::MergeMode::RestrictRows);
    // The level and key columns are the tree's own: never shown.
    MSFlexGrid3->setColWidth(levelColumn, 0);
    MSFlexGrid3->setColWidth(keyColumn, 0);
    connect(MSFlexGrid3, &FlexGrid::click, this, guarded([this] { MSFlexGrid3_Click(); }));
    connect(MSFlexGrid3, &FlexGrid::gotFocus, this, [this] { FlexGrid::setWheelGrid(MSFlexGrid3); });
    connect(MSFlexGrid3, &FlexGrid::lostFocus, this, [] { FlexGrid::setWheelGrid(nullptr); });

    Check2 = new QCheckBox(QStringLiteral("关闭Word拼写检查，提高生成速度。"), Frame5);
    Check2->setFont(kz::ui::songti(10.5));
    Check2->setGeometry(px(2280), 478, px(3855), px(255) + 4);
    Label6 = pageLabel(Frame5, QStringLiteral("提示：所有生成的WORD文档将会被保存在“我的文档”内。"), px(2280), 504);

    auto button = [this](const QString &caption, const QRect &geometry) {
        auto *b = new QPushButton(caption, Frame5);
        b->setFont(kz::ui::songti(10.5));
        b->setGeometry(geometry);
        return b;
    };
    Command6 = button(QStringLiteral("开始生成"), QRect(px(8520), 484, px(1695), 32));
    Command9 = button(QStringLiteral("关闭"), QRect(px(10440), 484, px(735), 32));
    connect(Command6, &QPushButton::clicked, this, guarded([this] { Command6_Click(); }));
    connect(Command9, &QPushButton::clicked, this, guarded([this] { Command9_Click(); }));
}

// Turns the stored letter back into a level: "C" is found at position 2 and gives 3. An empty
// text, a small letter or more than one character gives 0, which callers take as no tree row.
int Form4::GETABCSZ(const QString &letter)
{
    static const QString letters = QStringLiteral("ABCDEFG");
    if (letter.size() != 1)
        return 0;
    const qsizetype at = letters.indexOf(letter[0]);
    return at < 0 ? 0 : static_cast<int>(at) + 1;
}

// Writes each node into one grid row. A branch of level 2 gets the closed mark in column 1, the
// tick box in column 2, its label in columns 3 to 6, "B" in the level column and its key in the
// last. Levels must run from 1 to 5 for the label to have a column left.
void Form4::showTree(const std::vector<kz::schedule::TreeRow> &rows)
{
    FlexGrid *g = MSFlexGrid3;
    g->setRedraw(false);
    g->clear();
    g->setRows(static_cast<int>(rows.size()));
    const int shown = g->rowHeightMin();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const kz::schedule::TreeRow &node = rows[static_cast<std::size_t>(r)];
        const int level = node.level;
        for (int c = 0; c < levelColumn; ++c) {
            g->setCellPicture(r, c, QPixmap());
            g->setTextMatrix(r, c, QString());
        }
        // The level test keeps level - 1 from becoming a negative column.
        if (node.branch && level >= 1) {
            g->setCellPicture(r, level - 1, closedMark());
            g->setTextMatrix(r, level - 1, closedBranch);
        }
        g->setCellPicture(r, level, FlexGrid::tickPicture());
        for (int c = level + 1; c < levelColumn; ++c)
            g->setTextMatrix(r, c, node.label);
        // Level 1 becomes "A" and level 3 "C"; GETABCSZ reverses this whenever the tree is read.
        g->setTextMatrix(r, levelColumn, QString(QChar('A' + level - 1)));
        g->setTextMatrix(r, keyColumn, node.key);
        g->setMergeRow(r, true);
        // Only the top level is visible at first. Deeper rows exist with height zero until their
        // parent is opened.
        g->setRowHeight(r, level == 1 ? shown : 0);
    }
    g->setRedraw(true);
}

// Fills the grid from bookletTree, which takes neither the database nor the meet, and then adjusts
// expanders and heights over what showTree wrote.
void Form4::writeBookletRows()
{
    FlexGrid *g = MSFlexGrid3;
    showTree(kz::schedule::bookletTree());
    g->setColAlignment(0, Qt::AlignCenter);
    g->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    // The booklet's rows have no children: their expander holds one blank
    // under the closed mark, and a click only flips the mark.
    for (int r = 0; r < g->rows(); ++r) {
        g->setTextMatrix(r, 0, openBranch);
        g->setRowHeight(r, g->rowHeight(0));
    }
}

void Form4::listjianlubiao()
{
    Check1->setChecked(false);
    // Emptied before anything can fail, so an early return never leaves the previous document's
    // rows under the new choice.
    MSFlexGrid3->setRows(0);
    if (!Module1::hasDb())
        return;
    std::optional<std::vector<kz::schedule::TreeRow>> rows;
    try {
        rows = kz::schedule::checkinTree(Module1::db(), Module1::ydhid, qnxmlb);
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
        return;
    }
    // No value means that no meet time was found, which differs from a tree that has no rows.
    if (!rows) {
        kz::ui::message(QStringLiteral("未发现运动会时间，请检查运动会设置!"));
        return;
    }
    showTree(*rows);
    // The start button is enabled here, after the tree is in place; for the other documents
    // Label3_Click does it.
    Command6->setEnabled(true);
}

void Form4::listdanxian()
{
    Check1->setChecked(false);
    MSFlexGrid3->setRows(0);
    if (!Module1::hasDb())
        return;
    try {
        // The database is read before showTree touches the grid, so an error leaves the grid empty
        // instead of half filled.
        showTree(kz::schedule::eventResultsTree(Module1::db(), Module1::ydhid));
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
    }
}

void Form4::listzongfen()
{
    Check1->setChecked(false);
    MSFlexGrid3->setRows(0);
    if (!Module1::hasDb())
        return;
    try {
        showTree(kz::schedule::totalScoreTree(Module1::db(), Module1::ydhid));
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
    }
}

void Form4::Label3_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    // Set before the gate, so the choice, the mark and the bold link stay even when the gate
    // refuses.
    bclx = index;
    Label7->show();
    for (QLabel *l : Label3) {
        QFont f = l->font();
        f.setBold(l == Label3[static_cast<std::size_t>(index)]);
        l->setFont(f);
        // Bold text is wider, so each label is sized again after its font changes.
        l->adjustSize();
    }
    Label7->move(px(120), Label3[static_cast<std::size_t>(index)]->y());
    // The gate runs on every choice, not just on loading. It may start tasks or switch to the
    // schedule page, and on refusal the grid keeps what it had.
    if (!jianchaanbai())
        return;
    MSFlexGrid3->clear();
    switch (index) {
    case 0:
        writeBookletRows();
        Command6->setEnabled(true);
        // The booklet starts with every section ticked.
        Check1->setChecked(true);
        // Needs the rows already written and bclx set; setChecked alone would leave the rows
        // unticked.
        Check1_Click();
        break;
    case 1:
        listjianlubiao();
        break;
    case 2:
        listdanxian();
        Command6->setEnabled(true);
        break;
    case 3:
        listzongfen();
        Command6->setEnabled(true);
        break;
    }
}

// Reads the click by column: the one before the row's level folds, the one at its level ticks, and
// others do nothing. Both actions work on the rows from r0 + 1 up to end, which are the row's
// descendants.
void Form4::MSFlexGrid3_Click()
{
    FlexGrid *g = MSFlexGrid3;
    const int r0 = g->row();
    const int c = g->col();
    if (r0 < 0 || r0 >= g->rows())
        return;
    const int level = GETABCSZ(g->textMatrix(r0, levelColumn));
    if (level == 0)
        return;  // no tree row
    // The rows under r0: up to the first of its own level or above.
    int end = r0 + 1;
    while (end < g->rows() && GETABCSZ(g->textMatrix(end, levelColumn)) > level)
        ++end;

    if (c == level - 1) {
        // A row without children has empty text here, matches neither state and is left alone.
        const QString state = g->textMatrix(r0, c);
        if (state == closedBranch) {
            g->setCellPicture(r0, c, openMark());
            g->setTextMatrix(r0, c, openBranch);
            // One level opens; deeper branches stay as they were (closed).
            for (int r = r0 + 1; r < end; ++r)
                if (GETABCSZ(g->textMatrix(r, levelColumn)) == level + 1)
                    g->setRowHeight(r, g->rowHeight(r0));
        } else if (state == openBranch) {
            g->setCellPicture(r0, c, closedMark());
            g->setTextMatrix(r0, c, closedBranch);
            // Closing closes every branch below, so reopening shows one level.
            for (int r = r0 + 1; r < end; ++r) {
                // Hides descendants of any depth, not just the direct children, since deeper rows
                // may have been opened.
                g->setRowHeight(r, 0);
                const int own = GETABCSZ(g->textMatrix(r, levelColumn));
                if (own >= 1 && g->textMatrix(r, own - 1) == openBranch) {
                    g->setCellPicture(r, own - 1, closedMark());
                    g->setTextMatrix(r, own - 1, closedBranch);
                }
            }
        }
    } else if (c == level) {
        // An empty cell becomes ticked and a ticked one empty. The descendants take the same new
        // value whatever they held, folded or not; rows above are not changed, so a parent can
        // stay ticked after one of its children is cleared.
        const QString value = g->textMatrix(r0, c).isEmpty() ? tick : QString();
        g->setTextMatrix(r0, c, value);
        for (int r = r0 + 1; r < end; ++r)
            g->setTextMatrix(r, GETABCSZ(g->textMatrix(r, levelColumn)), value);
    }
}

void Form4::Check1_Click()
{
    // Before a document is chosen the grid holds no tree to tick.
    if (bclx == -1)
        return;
    FlexGrid *g = MSFlexGrid3;
    const QString value = Check1->isChecked() ? tick : QString();
    // Covers folded rows too, each in the tick column of its own level.
    for (int r = 0; r < g->rows(); ++r)
        g->setTextMatrix(r, GETABCSZ(g->textMatrix(r, levelColumn)), value);
}

bool Form4::anyTicked(int fromRow, int column) const
{
    // Compares with the tick text exactly, so a label or blank in the same column does not count.
    // A start row beyond the end gives false.
    for (int r = fromRow; r < MSFlexGrid3->rows(); ++r)
        if (MSFlexGrid3->textMatrix(r, column) == tick)
            return true;
    return false;
}

namespace {

// The tick column each document's task reads.
int tickColumnOf(int document) { return document == 0 ? 1 : document == 1 ? 4 : 2; }

}  // namespace

// Packs a copy of the page's state for a document task. Rows go in grid order, ticked or not, each
// as a flag and a key, so the task gets the whole tree and not just the selection.
kz::task::DocumentInput Form4::documentInput() const
{
    kz::task::DocumentInput in;
    in.db = Module1::hasDb() ? &Module1::db() : nullptr;
    in.meet = Module1::ydhid;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;
    in.proofingOff = Check2->isChecked();
    in.combinedEvents = qnxmlb;
    in.asker = kz::schedule::documentAsker();
    // The column is the level the task works at: 1 for the booklet, 4 for check-in, 2 for both
    // results documents. Rows of a higher level hold their label there and count as unticked;
    // their ticks matter only through the descendants they were copied to.
    const int column = tickColumnOf(bclx);
    in.rows.reserve(static_cast<std::size_t>(MSFlexGrid3->rows()));
    for (int r = 0; r < MSFlexGrid3->rows(); ++r)
        in.rows.push_back({MSFlexGrid3->textMatrix(r, column) == tick, MSFlexGrid3->textMatrix(r, keyColumn)});
    return in;
}

namespace {

// A document task with what the page packed; its answer shown when it is
// done and the worker window has closed.
template <typename Document>
void runDocument(const kz::task::DocumentInput &input)
{
    // A task that gives no value shows no document.
    if (const auto answer = Module1::runTask<Document>(input).value)
        kz::schedule::showDocument(*answer);
}

}  // namespace

void Form4::Command6_Click()
{
    // The switch only picks the task, so the tick test below is shared and runs before any task
    // starts.
    void (*run)(const kz::task::DocumentInput &) = nullptr;
    int firstRow = 1;  // the booklet's ticks are looked for from its first row, the others' from the second
    switch (bclx) {
    case 0:
        // A closed meet refuses the booklet and the check-in lists, while event results and total
        // scores can still be produced.
        if (Module1::ydhclosed) {
            kz::ui::message(QStringLiteral("运动会已结束，不用再生成秩序册！"));
            return;
        }
        // The booklet's sections are plain rows of the top level, so row 0 can itself be ticked.
        firstRow = 0;
        run = runDocument<kz::task::Booklet>;
        break;
    case 1:
        if (Module1::ydhclosed) {
            kz::ui::message(QStringLiteral("运动会已结束，不用再生成检录表！"));
            return;
        }
        run = runDocument<kz::task::CheckIn>;
        break;
    case 2:
        run = runDocument<kz::task::EventResults>;
        break;
    case 3:
        run = runDocument<kz::task::TotalScore>;
        break;
    // Reached while bclx is -1, when no document has been chosen.
    default:
        return;
    }
    if (!anyTicked(firstRow, tickColumnOf(bclx))) {
        kz::ui::message(QStringLiteral("您未勾选任何内容。请在选择输出列表中勾选您需要输出的内容。"));
        return;
    }
    // The task reads the page as it is now; the page stays as it was after.
    run(documentInput());
}

// Closes without changing which page is visible, unlike Command5_Click, which first brings the
// output page back.
void Form4::Command9_Click() { done(QDialog::Rejected); }
