/*
 * Draws the window's pictures with QPainter, each function returning a fresh QImage: the backdrop,
 * the title strip, its two buttons in plain and hover form, the menu cards, the website link and
 * the empty tick box. Places and sizes come largely from the layout constants, but the frame,
 * strip and track use fixed numbers that fit an 800 × 600 window. A menu card is built in layers:
 * a white glyph on its own transparent image, that on a coloured tile, the tile on the card beside
 * its caption. No picture depends on an earlier call. Drawing text needs a running
 * QGuiApplication.
 */
#include "shell/art/artwork.h"

#include "platform/ui/fonts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <array>

namespace kz::art {

namespace {

// One palette for every picture of the window.
const QColor kBlue(0x1e, 0x5a, 0xa8);
// Serves both as the lower end of the strip gradient and as the window frame, so a change shows in
// both.
const QColor kBlueDark(0x17, 0x4a, 0x8c);
const QColor kBlueLight(0x2a, 0x67, 0xb3);
const QColor kInk(0x1b, 0x3f, 0x6e);
const QColor kPanelBorder(0xc3, 0xd2, 0xe6);
const QColor kHeaderFill(0xea, 0xf1, 0xfa);
const QColor kRule(0xd6, 0xe1, 0xee);

QImage blank(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size and a format starts with undefined pixels; without this fill,
    // whatever the painter leaves untouched would show as noise.
    img.fill(Qt::transparent);
    return img;
}

// Render hints belong to one painter, so each new painter needs this call again; icon() makes it
// twice, for the glyph and for the tile.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The two ends are y values in the painter's coordinates, not relative to the shape being filled,
// so callers pass the shape's own top and bottom.
QLinearGradient vertical(double top, double bottom, const QColor &from, const QColor &to)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// The title strip's gradient, shared with the band of the background under it
// so the spare pixel right of the strip matches.
QLinearGradient stripGradient(double top)
{
    return vertical(top, top + 30, kBlueLight, kBlueDark);
}

// Draws a blue bar 4 pixels wide, the text 12 pixels in from the left, and a rule below that runs
// to x = 776 whatever the width of r.
void sectionHeading(QPainter &p, const QRect &r, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(r.left(), r.top() + 4, 4, r.height() - 8), 2, 2);
    p.setPen(kInk);
    p.setFont(kz::ui::heiti(16, true));
    p.drawText(r.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(QPen(kRule, 1));
    // QRect::bottom() is top + height - 1, a whole number, so adding 2.5 centres the one-pixel
    // line on a pixel row. For a rect with top 40 and height 30, bottom is 69 and the line fills
    // row 71 exactly; at a whole number it would smear over two rows.
    const double y = r.bottom() + 2.5;
    p.drawLine(QPointF(r.left(), y), QPointF(776, y));
}

// The faint shadow goes first, 2 pixels lower, so that the white panel leaves just its lower edge
// visible. The half-pixel inset keeps the one-pixel border sharp and inside r.
void panel(QPainter &p, const QRect &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 14));
    p.drawRoundedRect(QRectF(r).translated(0, 2), 7, 7);
    p.setPen(QPen(kPanelBorder, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

// A stylised running track peeking in along the bottom edge.
void track(QPainter &p)
{
    p.save();
    // The oval starts left of the window and reaches down to y = 766; the clip cuts it to the
    // bottom of the window, inside the frame.
    p.setClipRect(QRect(1, 508, 798, 91));
    const QRectF outer(-80, 526, 600, 240);
    const double r = 120;
    const QRectF infield = outer.adjusted(36, 36, -36, -36);
    QPainterPath lanes;
    // Odd-even filling leaves the infield out of the lane colour. Both colours are translucent, so
    // the green would otherwise mix with the red under it.
    lanes.setFillRule(Qt::OddEvenFill);
    lanes.addRoundedRect(outer, r, r);
    lanes.addRoundedRect(infield, r - 36, r - 36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x8a, 0x68, 120));
    p.drawPath(lanes);
    p.setBrush(QColor(0x8f, 0xc7, 0x7c, 110));
    p.drawRoundedRect(infield, r - 36, r - 36);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
    for (int lane = 0; lane <= 4; ++lane) {
        // Gives insets of 2, 10, 18, 26 and 34, which stay within the 36-pixel band. The corner
        // radius shrinks by the same amount (110 at inset 10), which keeps the lines parallel
        // round the bends.
        const double d = 2 + lane * 8.0;
        p.drawRoundedRect(outer.adjusted(d, d, -d, -d), r - d, r - d);
    }
    p.restore();
}

// --- menu icons: white glyphs on a coloured tile --------------------------------

constexpr int kTile = 34;

// Indexed by menu entry: the order must match the cases in icon() and the texts in menuCaption().
const std::array<QColor, 6> kAccent{
    QColor(0x2f, 0x80, 0xed),  // 报名管理
    QColor(0x27, 0xa0, 0x5a),  // 表册输出
    QColor(0xe0, 0x5a, 0x47),  // 比赛管理
    QColor(0x8b, 0x5c, 0xd6),  // 成绩查询
    QColor(0xf0, 0x8c, 0x2e),  // 使用帮助
    QColor(0x56, 0x65, 0x7a),  // 系统设置
};

QPen glyphPen(double width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The plus sign is two strokes of 9 units crossing at (27, 23.5), to the right of the shoulders.
void glyphPerson(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(15, 12), 5.2, 5.2);
    QPainterPath body;
    body.moveTo(5, 28);
    body.cubicTo(5, 20, 10, 18.5, 15, 18.5);
    body.cubicTo(20, 18.5, 25, 20, 25, 28);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(glyphPen(2.6));
    p.drawLine(QPointF(27, 19), QPointF(27, 28));
    p.drawLine(QPointF(22.5, 23.5), QPointF(31.5, 23.5));
}

// Painted from back to front: the paper behind, the body over its lower part, then the printed
// sheet. That sheet is white on a white body, so it needs the accent-coloured outline to be seen.
void glyphPrinter(QPainter &p, const QColor &accent)
{
    p.setPen(glyphPen(2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(11, 6, 12, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5.5, 12.5, 23, 11), 2.5, 2.5);
    p.setBrush(accent.lighter(150));
    p.drawEllipse(QPointF(24.5, 16), 1.4, 1.4);
    p.setPen(QPen(accent.darker(115), 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 19.5, 14, 9.5));
    p.drawLine(QPointF(12.5, 23), QPointF(21.5, 23));
    p.drawLine(QPointF(12.5, 26), QPointF(19, 26));
}

void glyphStopwatch(QPainter &p)
{
    p.setPen(glyphPen(2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(17, 19.5), 9.5, 9.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14.5, 4.5, 5, 3.2), 1, 1);
    p.setPen(glyphPen(2.2));
    p.drawLine(QPointF(25, 9.5), QPointF(27, 11.5));
    p.drawLine(QPointF(17, 19.5), QPointF(17, 13.5));
    p.drawLine(QPointF(17, 19.5), QPointF(21, 21.5));
    p.setPen(Qt::NoPen);
    // Uses the white brush set for the crown above; changing the pen in between leaves the brush
    // as it was.
    p.drawEllipse(QPointF(17, 19.5), 1.8, 1.8);
}

void glyphMagnifier(QPainter &p)
{
    p.setPen(glyphPen(2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(14.5, 14.5), 8.5, 8.5);
    p.setPen(glyphPen(4.2));
    p.drawLine(QPointF(21, 21), QPointF(27.5, 27.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The three bars share the base line y = 19.5 (15 + 4.5, 11 + 8.5, 13 + 6.5); change top and
    // height together to keep them level.
    p.drawRect(QRectF(10, 15, 2.6, 4.5));
    p.drawRect(QRectF(13.3, 11, 2.6, 8.5));
    p.drawRect(QRectF(16.6, 13, 2.6, 6.5));
}

void glyphHelp(QPainter &p)
{
    p.setPen(glyphPen(2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(17, 17), 11, 11);
    QFont f = kz::ui::heiti(18, true);
    // Replaces the font families but keeps the size and weight that heiti() set.
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kTile, kTile), Qt::AlignCenter, QStringLiteral("?"));
}

void glyphGear(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int k = 0; k < 8; ++k) {
        // Saving and restoring per tooth keeps the turns from adding up: each starts again from
        // the unrotated tile. A tooth spans radius 6 to 13, and the disc of radius 9.2 drawn
        // afterwards hides its inner end.
        p.save();
        p.translate(17, 17);
        p.rotate(k * 45.0);
        p.drawRoundedRect(QRectF(-2.8, -13, 5.6, 7), 1, 1);
        p.restore();
    }
    p.drawEllipse(QPointF(17, 17), 9.2, 9.2);
    // Punch the hub out so the tile shows through.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clear mode erases pixels to transparent instead of painting, so the gear must be drawn on an
    // image of its own; drawn straight on the tile, it would make a hole through the tile as well.
    p.drawEllipse(QPointF(17, 17), 3.8, 3.8);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Expects an index from 0 to 5: the colour lookup has no range check and comes before the switch,
// whose default branch stands for 5.
QImage icon(int index)
{
    const QColor accent = kAccent[static_cast<std::size_t>(index)];
    QImage glyph = blank(QSize(kTile, kTile));
    {
        // The inner block ends this painter before the finished glyph is read as the source for
        // the tile.
        QPainter g(&glyph);
        begin(g);
        switch (index) {
        case 0:
            glyphPerson(g);
            break;
        case 1:
            glyphPrinter(g, accent);
            break;
        case 2:
            glyphStopwatch(g);
            break;
        case 3:
            glyphMagnifier(g);
            break;
        case 4:
            glyphHelp(g);
            break;
        default:
            glyphGear(g);
            break;
        }
    }
    QImage tile = blank(QSize(kTile, kTile));
    QPainter p(&tile);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, kTile, accent.lighter(118), accent.darker(108)));
    p.drawRoundedRect(QRectF(0, 0, kTile, kTile), 7, 7);
    p.drawImage(0, 0, glyph);
    return tile;
}

}  // namespace

// Paints from back to front, since later shapes cover earlier ones: gradient, track, strip,
// panels, frame. The first fill covers the whole image, so no transparent fill is needed
// beforehand.
QImage background()
{
    QImage img(layout::background, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    begin(p);
    p.fillRect(img.rect(), vertical(0, 600, QColor(0xf6, 0xf9, 0xfd), QColor(0xe4, 0xec, 0xf6)));
    track(p);
    p.fillRect(QRect(1, 1, 798, 30), stripGradient(1));

    // The current meet: heading, panel with its three column headings.
    sectionHeading(p, layout::meetHeading, QStringLiteral("当前运动会"));
    const QRect mp = layout::meetPanel;
    panel(p, mp);
    {
        QPainterPath clip;
        // The header band is a plain rectangle; this clip, one pixel inside the panel's edge,
        // stops its square corners from covering the rounded border. The restore below lifts the
        // clip again for the rest of the picture.
        clip.addRoundedRect(QRectF(mp).adjusted(1, 1, -1, -1), 6.5, 6.5);
        p.save();
        p.setClipPath(clip);
        p.fillRect(QRect(mp.left(), mp.top(), mp.width(), layout::meetHeaderHeight), kHeaderFill);
        p.restore();
    }
    p.setPen(QPen(kPanelBorder, 1));
    // Falls on the first pixel row below the header fill, which ends at top + meetHeaderHeight -
    // 1.
    p.drawLine(QPointF(mp.left() + 1, mp.top() + layout::meetHeaderHeight + 0.5),
               QPointF(mp.right(), mp.top() + layout::meetHeaderHeight + 0.5));
    const std::array<QString, 3> headings{QStringLiteral("运动会名称"), QStringLiteral("举办时间"),
                                          QStringLiteral("主办单位")};
    p.setFont(kz::ui::heiti(14, true));
    for (int i = 0; i < 3; ++i) {
        const QRect col = layout::meetColumn(i);
        // The first column has no separator, as the panel's own border stands at its left.
        if (i > 0) {
            p.setPen(QPen(kRule, 1));
            p.drawLine(QPointF(col.left() + 0.5, mp.top() + 6), QPointF(col.left() + 0.5, mp.bottom() - 6));
        }
        // Text is drawn in the pen colour, so it has to be set again after the separator's pen.
        p.setPen(QColor(0x45, 0x5a, 0x78));
        p.drawText(QRect(col.left(), mp.top(), col.width(), layout::meetHeaderHeight), Qt::AlignCenter,
                   headings[static_cast<std::size_t>(i)]);
    }

    // The button shapes under the three links.
    for (int i = 0; i < 3; ++i) {
        const QRectF b = QRectF(layout::linkButton(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(b.translated(0, 1.5), 5, 5);
        p.setPen(QPen(QColor(0x9d, 0xb5, 0xd6), 1));
        p.setBrush(vertical(b.top(), b.bottom(), Qt::white, QColor(0xdd, 0xe8, 0xf6)));
        p.drawRoundedRect(b, 5, 5);
    }

    // The menu.
    sectionHeading(p, layout::menuHeading, QStringLiteral("运动会管理"));
    panel(p, layout::menuPanel);

    // Window frame last, over everything.
    p.setPen(QPen(kBlueDark, 1));
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen the edges are centred on 0.5 and on 799.5 and 599.5, which fills
    // exactly the outermost pixels of an 800 × 600 image.
    p.drawRect(QRectF(0.5, 0.5, 799, 599));
    return img;
}

// The gradient starts at 0 here and at 1 in background(), because this image has its own origin
// while the backdrop keeps its first row for the frame.
QImage titleStrip()
{
    const QRect r = layout::titleStrip;
    QImage img(r.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    begin(p);
    p.fillRect(img.rect(), stripGradient(0));
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(r.width(), 0.5));
    // A small track as the product mark.
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(QColor(0xd9, 0x80, 0x5f));
    p.drawRoundedRect(QRectF(9, 8, 24, 14), 7, 7);
    p.setBrush(QColor(0x8c, 0xc0, 0x7a));
    p.setPen(QPen(Qt::white, 1.2));
    p.drawRoundedRect(QRectF(14, 12, 14, 6), 3, 3);
    p.setPen(Qt::white);
    p.setFont(kz::ui::heiti(15, true));
    p.drawText(QRect(42, 0, 400, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("KZ学校运动会管理系统"));
    return img;
}

// The ground stays transparent so that what lies beneath shows through; hovering adds a
// translucent white plate under the stroke. Plate and stroke are both centred on x = 12.5.
QImage minimiseButton(bool hover)
{
    QImage img = blank(layout::minimiseButton.size());
    QPainter p(&img);
    begin(p);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 64));
        p.drawRoundedRect(QRectF(1, 1, 23, 23), 4, 4);
    }
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 16.5), QPointF(17.5, 16.5));
    return img;
}

// Built like minimiseButton(), but with an opaque red plate on hover. The cross runs from 8 to 17
// both ways, so its centre (12.5, 12.5) is also the plate's.
QImage closeButton(bool hover)
{
    QImage img = blank(layout::closeButton.size());
    QPainter p(&img);
    begin(p);
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe5, 0x48, 0x4d));
        p.drawRoundedRect(QRectF(1, 1, 23, 23), 4, 4);
    }
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(17, 17));
    p.drawLine(QPointF(17, 8), QPointF(8, 17));
    return img;
}

// An index outside 0 to 5 gives a null string. The captions are plain char literals decoded as
// UTF-8, so the compiler must keep them in that encoding.
QString menuCaption(int index)
{
    static const std::array<const char *, 6> captions{"报名管理", "表册输出", "比赛管理",
                                                      "成绩查询", "使用帮助", "系统设置"};
    if (index < 0 || index > 5)
        return QString();
    return QString::fromUtf8(captions[static_cast<std::size_t>(index)]);
}

QImage menuPicture(int index)
{
    const QSize size = layout::menuPictureSize;
    QImage img = blank(size);
    QPainter p(&img);
    begin(p);
    const QRectF card(0.5, 0.5, size.width() - 1, size.height() - 1);
    p.setPen(QPen(QColor(0xcf, 0xdb, 0xea), 1));
    p.setBrush(vertical(0, size.height(), Qt::white, QColor(0xee, 0xf3, 0xf9)));
    p.drawRoundedRect(card, 5, 5);
    p.drawImage(QPointF(9, (size.height() - kTile) / 2.0), icon(index));
    p.setPen(QColor(0x22, 0x36, 0x4f));
    p.setFont(kz::ui::heiti(17, true));
    // The tile covers x = 9 to 43. The caption is centred in what remains, from 50 to 6 pixels
    // short of the right edge, and not on the whole card.
    p.drawText(QRectF(50, 0, size.width() - 56, size.height()), Qt::AlignCenter, menuCaption(index));
    return img;
}

QImage sitePicture()
{
    const QRect r = layout::sitePicture;
    QImage img = blank(r.size());
    QPainter p(&img);
    begin(p);
    const QPointF c(16, r.height() / 2.0);
    p.setPen(QPen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 9, 9);
    // Same centre and height as the circle but only 4 wide to each side: the globe's meridian,
    // with the line below as its equator.
    p.drawEllipse(c, 4, 9);
    p.drawLine(QPointF(c.x() - 9, c.y()), QPointF(c.x() + 9, c.y()));
    p.setPen(kBlue);
    p.setFont(kz::ui::heiti(14, false));
    p.drawText(QRect(32, 0, r.width() - 32, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("访问官方网站"));
    return img;
}

QImage tickPicture()
{
    // The empty check box of every tick cell: a one-pixel teal outline of a
    // 10 × 10 square, centred on a transparent 20 × 16 ground. The grids draw
    // the tick "√" over it.
    QImage img = blank(layout::tickPicture);
    // begin() is not called here, so the outline is drawn without antialiasing and stays crisp at
    // whole coordinates.
    QPainter p(&img);
    p.setPen(QPen(QColor(12, 158, 167), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline of a 9 × 9 rect covers 10 × 10 pixels: columns 5 to 14 and rows 3 to 12,
    // leaving 5 free at either side and 3 above and below on a 20 × 16 ground.
    p.drawRect(QRect(5, 3, 9, 9));
    return img;
}

}  // namespace kz::art
