// The manual numbering window's cell editor: a box laid over the clicked
// start-number cell that takes digits, moves on with Enter and stores its
// text when it loses the focus.
#include "registration/stzdblbh.h"

#include "desktop/guard.h"
#include "platform/ui/flexgrid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

using kz::ui::FlexGrid;

void stzdblbh::MSFGd1_Click()
{
    const FlexGrid *g = MSFGd1;
    // A click on the heading leaves the current cell where it was.
    if (g->rows() < 2 || g->mouseRow() == 0)
        return;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || c < StartCol || (c == WomenCol && !separate()))
        return;
    editCell(r, c);
}

void stzdblbh::editCell(int r, int c)
{
    FlexGrid *g = MSFGd1;
    g->setRow(r);
    g->setCol(c);
    // Enter can move to a row below the shown ones.
    g->scrollTo(g->model()->index(r, c));
    editRow_ = r;
    editCol_ = c;
    const QRect cell = g->cellRect(r, c);
    Text1->setGeometry(QRect(g->mapTo(this, cell.topLeft()), cell.size()).adjusted(1, 1, -1, -1));
    Text1->setText(g->textMatrix(r, c));
    Text1->selectAll();
    Text1->show();
    Text1->raise();
    Text1->setFocus();
}

void stzdblbh::Text1_KeyPress(int &KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        FlexGrid *g = MSFGd1;
        if (editRow_ < 1 || editRow_ >= g->rows())
            return;
        g->setTextMatrix(editRow_, editCol_, Text1->text().trimmed());
        int r = editRow_;
        int c = StartCol;
        if (separate() && editCol_ == StartCol)
            c = WomenCol;
        else
            ++r;
        if (r >= g->rows()) {
            Text1->hide();
            return;
        }
        editCell(r, c);
        return;
    }
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8)
        return;
    if (KeyAscii == '.' && !Text1->text().isEmpty())
        return;
    KeyAscii = 0;
}

void stzdblbh::Text1_LostFocus()
{
    FlexGrid *g = MSFGd1;
    if (editRow_ >= 1 && editRow_ < g->rows() && Text1->text() != g->textMatrix(editRow_, editCol_))
        g->setTextMatrix(editRow_, editCol_, Text1->text().trimmed());
    Text1->hide();
}

bool stzdblbh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Text1)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Another window (a message box, the editor's menu) taking the
        // focus is no click elsewhere in this one.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            kz::desktop::runGuarded([this] { Text1_LostFocus(); });
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = 13;
        else if (key->key() == Qt::Key_Backspace)
            code = 8;
        else if (key->matches(QKeySequence::Paste))
            code = 22;  // pasting would bring in more than digits
        else if (key->text().isEmpty() || key->text().at(0).unicode() < 32 || key->key() == Qt::Key_Delete)
            return false;  // moving, selecting, copying: no character
        else
            code = key->text().at(0).unicode();
        kz::desktop::runGuarded([&] { Text1_KeyPress(code); });
        return code == 0;
    }
    return QDialog::eventFilter(watched, event);
}
