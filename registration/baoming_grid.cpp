// The registration grid's clicks (entries), double-clicks (bib and name),
// the corner tick, tool tips and the class leader box.
#include "registration/baoming.h"

#include "desktop/askname.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "registration/numbering.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

using kz::ui::FlexGrid;
namespace reg = kz::registration;

// --- entries ---------------------------------------------------------------------

void baoming::MSFlexGrid1_Click()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2 || wxdj)
        return;
    // The cell under the mouse, never a cell an earlier click left current.
    const int r = g->mouseRow();
    const int c = g->mouseCol();
    if (r < 1 || c < 0)
        return;
    if (c == 0) {
        g->toggleTicked(r);
        return;
    }
    if (!g->isTicked(r))
        return;  // entries change only for ticked athletes
    if (c < 3 || c > g->cols() - 5)
        return;
    dqh = r;
    // The check and the write are one transaction: the web server enters
    // athletes of the same class meanwhile.
    const bool enter = g->textMatrix(r, c).isEmpty();
    const reg::Limits limits{true, mzxb, mrxb, mxxb, qnxb, jszid};
    const reg::EntryChange change =
        reg::changeEntry(Module1::db(), Module1::ydhid, jszid, shownOf(r), columnOf(c), enter, limits);
    switch (change.result) {
    case reg::EntryResult::Done:
        g->setTextMatrix(r, c, enter ? FlexGrid::tickText() : QString());
        return;
    case reg::EntryResult::Gone:
    case reg::EntryResult::Changed:
        notAsShown(r, change.result == reg::EntryResult::Gone);
        return;
    case reg::EntryResult::NoCompetition:
        kz::ui::message(enter ? QStringLiteral("此竞赛组没有这个比赛项目！") : QStringLiteral("无法删除！"));
        return;
    case reg::EntryResult::Refused:
        kz::ui::message(change.refusal);
        return;
    case reg::EntryResult::HasHeats:
        kz::ui::message(reg::heatsDrawnText());
        kz::ui::message(enter ? QStringLiteral("报名失败！") : QStringLiteral("无法删除！"));
        return;
    }
}

// --- corner tick, presses outside the cells, tool tips ------------------------------

void baoming::MSFlexGrid1_MouseDown(Qt::MouseButton, const QPoint &pos)
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2)
        return;
    const QRect header = g->cellRect(0, 0);
    if (pos.y() < header.bottom() + 1 && pos.x() < header.right() + 1)
        g->tickAll();
    // The hidden columns have no width: their left edge is the right edge
    // of the last event column.
    const QRect lastEvent = g->cellRect(0, g->cols() - 5);
    const QRect lastRow = g->cellRect(g->rows() - 1, 0);
    wxdj = pos.x() > lastEvent.right() || pos.y() < header.bottom() + 1 ||
           pos.y() > lastRow.top() + FlexGrid::twipsToPixels(320);
}

void baoming::MSFlexGrid1_MouseMove(const QPoint &pos)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = g->rowAtPoint(pos);
    if (g->rows() <= 1 || r <= 0)
        return;
    switch (g->colAtPoint(pos)) {
    case 0:
        g->setToolTip(QStringLiteral("(选择/取消选择)此运动员!"));
        break;
    case 1:
        g->setToolTip(QStringLiteral("运动员号码(双击可修改)"));
        break;
    case 2:
        g->setToolTip(QStringLiteral("运动员姓名(双击可修改)"));
        break;
    default:
        g->setToolTip(QStringLiteral("单击打勾或者取消打勾，确定参加或者不参加该比赛。请先在第一列勾选此运动员。"));
        break;
    }
}

// --- bib and name ------------------------------------------------------------------

void baoming::MSFlexGrid1_DblClick()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2)
        return;
    // The cell under the mouse: a double-click on the header row is on no
    // athlete, even though its press made the first athlete current.
    const int r = g->mouseRow();
    const int c = g->mouseCol();
    if (r < 0 || c < 0)
        return;
    if (r == 0 || !g->isTicked(r)) {
        kz::ui::message(QStringLiteral("请先在第一列勾选此运动员再进行修改！"));
        return;
    }
    if (g->textMatrix(r, c).isEmpty())
        return;
    if (c == 1)
        changeBib(r);
    else if (c == 2)
        rename(r);
}

void baoming::changeBib(int row)
{
    const QString current = MSFlexGrid1->textMatrix(row, 1);
    const auto typed =
        kz::ui::inputbox(QStringLiteral("请输入新的运动名号码："), QStringLiteral("修改运动名号码"), current);
    if (!typed)
        return;
    const reg::Shown shown = shownOf(row);
    const reg::Athlete &athlete = shown.athlete;
    const int width = reg::bibWidthFor(Module1::db(), Module1::ydhid, athlete.gradeId, athlete.classNo, athlete.sex);
    const QString bib = reg::withoutBlanks(*typed);
    switch (const auto result = reg::changeBib(Module1::db(), Module1::ydhid, shown, current, *typed, width)) {
    case reg::EditResult::Done:
        MSFlexGrid1->setTextMatrix(row, 1, bib);
        setColumnWidths();
        return;
    case reg::EditResult::Empty:
        kz::ui::message(QStringLiteral("号码不能为空！"));
        return;
    case reg::EditResult::BadForm:
        kz::ui::message(width == 4 ? QStringLiteral("号码应该是四个数字！") : QStringLiteral("号码应该是三个数字！"));
        return;
    case reg::EditResult::BelowOne:
        kz::ui::message(QStringLiteral("输入号码错误！"));
        return;
    case reg::EditResult::Taken:
        kz::ui::message(bib + QStringLiteral("号码已经存在，不能分配给该运动员。"));
        return;
    case reg::EditResult::Gone:
    case reg::EditResult::Changed:
        notAsShown(row, result == reg::EditResult::Gone);
        return;
    default:
        return;
    }
}

void baoming::rename(int row)
{
    const reg::Shown shown = shownOf(row);
    const auto asked =
        kz::desktop::askName(QStringLiteral("请输入新的运动名姓名："), QStringLiteral("修改运动名姓名"), shown.name);
    if (!asked)
        return;
    const QString name = *asked;
    switch (const auto result = reg::renameAthlete(Module1::db(), Module1::ydhid, shown, name)) {
    case reg::EditResult::Done:
        MSFlexGrid1->setTextMatrix(row, 2, name);
        setColumnWidths();
        return;
    case reg::EditResult::TooLong:
        kz::ui::message(QStringLiteral("姓名太长！"));
        return;
    case reg::EditResult::Taken:
        kz::ui::message(name + QStringLiteral("运动员已经存在！"));
        return;
    case reg::EditResult::Gone:
    case reg::EditResult::Changed:
        notAsShown(row, result == reg::EditResult::Gone);
        return;
    default:
        return;
    }
}

// --- class leaders ------------------------------------------------------------------

void baoming::Text1_GotFocus() { yld = Text1->text(); }

void baoming::Text1_KeyPress(int &KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        MSFlexGrid1->setFocus();
        // Where the focus could not move (an inactive window), store as
        // leaving the box would.
        if (QApplication::focusWidget() != MSFlexGrid1)
            Text1_LostFocus();
    }
}

void baoming::Text1_LostFocus()
{
    // White space at the ends goes, as on the web page and in the imports;
    // blanks between the leaders' names stay.
    const QString text = Text1->text().trimmed();
    if (text != Text1->text())
        Text1->setText(text);
    if (text == yld)
        return;
    const reg::ClassEntry *cls = currentClass();
    if (!cls)
        return;
    if (const QString problem = kz::text::namesProblem(text); !problem.isEmpty()) {
        // The box goes back to what is stored.
        kz::ui::message(problem);
        Text1->setText(yld);
        return;
    }
    reg::saveLeaders(Module1::db(), Module1::ydhid, cls->gradeId, cls->classNo, text);
    // Stored: a second leaving without a change stores nothing again.
    yld = text;
}

bool baoming::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            kz::desktop::runGuarded([this] { Text1_GotFocus(); });
            break;
        case QEvent::FocusOut:
            kz::desktop::runGuarded([this] { Text1_LostFocus(); });
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                int code = 13;
                kz::desktop::runGuarded([&] { Text1_KeyPress(code); });
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
