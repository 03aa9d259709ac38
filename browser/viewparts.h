#pragma once
// What the meet browser window's three files build their bars from: twips
// to pixels, the one bar frame below the grid, a push button in a bar.

#include "platform/ui/flexgrid.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

namespace kz::browser::parts {

inline int px(int twips) { return kz::ui::FlexGrid::twipsToPixels(twips); }

inline QPushButton *button(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(px(left), px(top), px(width), px(height));
    return b;
}

// A mode's button bar, hidden until the window shows its mode.
inline QWidget *bar(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setGeometry(px(30), px(7620), px(11800), px(735));
    w->hide();
    return w;
}

}  // namespace kz::browser::parts
