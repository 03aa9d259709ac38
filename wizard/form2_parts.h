#pragma once
// What the wizard's page files share: the grids' column layouts, the page's
// size, the colours and the small builders of controls. Window code only.

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace kz::ui {
class FlexGrid;
}

namespace wizard::parts {

inline const QString tick = QStringLiteral("√");
inline const QColor blue(0, 0, 255);
inline const QColor shade(224, 224, 224);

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

QColor normalText();
QColor greyText();

// The number a text starts with; the text itself stays as it is.
int lead(const QString &text);

QPushButton *button(QWidget *parent, const QString &text, int x);
QLabel *label(QWidget *parent, const QString &text, const QRect &at);
QLineEdit *box(QWidget *parent, const QRect &at, const QString &allowed, int maxLength = 0);
void header(kz::ui::FlexGrid *g, int col, const QString &text, int width, Qt::Alignment align);

QString toggled(const QString &cell);

// The groups grid's name column takes the room the other columns leave,
// a vertical scroll bar's included, so the grid never scrolls sideways.
int groupsNameWidth(const kz::ui::FlexGrid *g, bool combined);

// Runs a page's step; a data file that cannot be read is reported and the
// page stays as it was.
void reportReadErrors(const std::function<void()> &step);

}  // namespace wizard::parts
