#pragma once
// Shared procedures around documents and windows.

#include <QString>

class QWidget;
namespace kz::ui {
class FlexGrid;
}

namespace Module2 {

// A free path for a new document in the user's documents folder: name.docx,
// else name1.docx … name1000.docx; "" when all are taken. Path separators
// and control characters in the name are replaced first.
QString getdocname(const QString &name);

// The user's documents folder (created when missing).
QString documentsFolder();

// A user-typed text made safe as one file name component.
QString safeFileName(const QString &name);

// Mouse wheel of the grid windows: while a window is hooked, each wheel notch
// over it scrolls the grid in wheelgrid() by one row.
void hookwheel(QWidget *window);
void unhookwheel(QWidget *window);
kz::ui::FlexGrid *wheelgrid();
void setwheelgrid(kz::ui::FlexGrid *grid);

}  // namespace Module2
