/*
 * Builds a new QFont on each call from a family list that Qt tries in order, the generic family
 * last.
 */
#include "platform/ui/fonts.h"

#include <QStringList>

namespace kz::ui {

QFont songti(double points, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("serif")});
    // Points scale with the screen's logical DPI; heiti()'s pixels do not. Qt ignores a size of 0
    // or less.
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont heiti(int pixels, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("sans-serif")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace kz::ui
