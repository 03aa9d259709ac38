// kz_jianlubiao <folder>: draws the four check-in sheet samples that the
// event editor's link "查看图例" opens, as jianlubiao0.gif to jianlubiao3.gif:
// 0 lanes (sprints), 1 groups (distance races), 2 three attempts (long jump,
// throws), 3 rising heights (high jump). Simple sketches of our own sheets.
#include "gifwriter.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

namespace {

// The layout in draw is worked out from these two, apart from fixed margins and text sizes.
constexpr int width = 640;
constexpr int height = 420;
const QColor ink(0, 0, 0);
const QColor teal(12, 158, 167);
const QColor shade(226, 240, 242);

// Sizes are in pixels, not points, so the layout does not depend on the screen's resolution. The
// families are tried in order, to find one with Chinese characters on different systems.
QFont font(int pixels, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    // Crisp text keeps the picture to a handful of colours.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// sheets() fills this by position, so a change in the order of the fields must be followed there.
// widths needs one entry for each column, with a sum above zero, since draw divides by it.
struct Sheet {
    QString title;
    QString heading;              // the line under the title
    QStringList columns;          // header texts
    std::vector<int> widths;      // relative widths of the columns
    int rows;                     // blank rows, numbered in column 0
    QStringList subHeader;        // a second header row (heights), may be empty
    // The columns from here on, as many as subHeader has texts, share one header cell in the upper
    // row. The group must end within the columns.
    int subFrom = 0;              // first column the second header row covers
    QString note;                 // right of the heading line, may be empty
};

void draw(QPainter &p, const Sheet &s)
{
    p.fillRect(0, 0, width, height, Qt::white);
    p.setPen(ink);
    p.setFont(font(22, true));
    p.drawText(QRect(0, 14, width, 30), Qt::AlignCenter, s.title);
    p.setFont(font(14));
    p.drawText(QRect(30, 52, width - 60, 20), Qt::AlignLeft | Qt::AlignVCenter, s.heading);
    // The note uses the same rectangle as the heading, aligned right. Nothing keeps the two apart,
    // so both have to be short.
    p.drawText(QRect(30, 52, width - 60, 20), Qt::AlignRight | Qt::AlignVCenter, s.note);

    const int left = 30;
    const int right = width - 30;
    const int top = 80;
    const int headerRows = s.subHeader.isEmpty() ? 1 : 2;
    // The 40 pixels kept back are for the signature line. Division rounds down: 8 rows and 1
    // header row give 300 / 9 = 33 pixels, so the table ends at 80 + 297 = 377.
    const int rowH = (height - 40 - top) / (s.rows + headerRows);
    int total = 0;
    for (int w : s.widths)
        total += w;
    // Holds the column edges, one more than there are columns, so column c runs from x[c] to x[c +
    // 1].
    std::vector<int> x{left};
    for (int w : s.widths)
        x.push_back(x.back() + (right - left) * w / total);
    // Each width is rounded down, so the sum may fall short. In the first sheet the shares of 580
    // / 23 end at 605, and setting 610 gives the missing 5 pixels to the last column.
    x.back() = right;

    const int bottom = top + rowH * (s.rows + headerRows);
    // The shading is painted before the grid, or it would cover the header's lines.
    p.fillRect(QRect(left, top, right - left, rowH * headerRows), shade);
    p.setPen(QPen(teal, 1));
    // One line more than there are rows, for the bottom edge.
    for (int r = 0; r <= s.rows + headerRows; ++r) {
        const int y = top + r * rowH;
        // The second header row only spans the columns it names.
        const int from = (headerRows == 2 && r == 1) ? x[static_cast<std::size_t>(s.subFrom)] : left;
        // On the high jump sheet subFrom is 4 with 6 heights, so this line runs from x[4] to x[10]
        // and leaves the other header cells undivided.
        const int to = (headerRows == 2 && r == 1) ? x[static_cast<std::size_t>(s.subFrom) + s.subHeader.size()] : right;
        p.drawLine(from, y, to, y);
    }
    for (std::size_t c = 0; c < x.size(); ++c) {
        // Both comparisons leave out the outer edges of the group. In the example x[5] to x[9]
        // start one row lower, while x[4] and x[10] reach the top.
        const bool spanned = headerRows == 2 && c > static_cast<std::size_t>(s.subFrom) &&
                             c < static_cast<std::size_t>(s.subFrom) + s.subHeader.size();
        p.drawLine(x[c], spanned ? top + rowH : top, x[c], bottom);
    }
    p.setPen(QPen(ink, 2));
    // The frame comes after the grid, so its thicker dark line covers the ends of the teal ones.
    p.drawRect(QRect(left, top, right - left, bottom - top));

    p.setPen(ink);
    p.setFont(font(13, true));
    for (int c = 0; c < s.columns.size(); ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const bool spanned = headerRows == 2 && c >= s.subFrom && c < s.subFrom + s.subHeader.size();
        // The group's text is drawn once, at its first column. The columns after it still need
        // entries in the list, which is why sheets() gives empty strings there.
        if (spanned && c != s.subFrom)
            continue;
        QRect cell(x[i], top, x[i + 1] - x[i], rowH * (spanned ? 1 : headerRows));
        // Widens the cell to the right edge of the group so the text is centred over the second
        // row's columns.
        if (spanned)
            cell.setRight(x[i + static_cast<std::size_t>(s.subHeader.size())]);
        p.drawText(cell, Qt::AlignCenter, s.columns[c]);
    }
    p.setFont(font(12));
    for (int c = 0; c < s.subHeader.size(); ++c) {
        const std::size_t i = static_cast<std::size_t>(s.subFrom + c);
        p.drawText(QRect(x[i], top + rowH, x[i + 1] - x[i], rowH), Qt::AlignCenter, s.subHeader[c]);
    }
    p.setFont(font(13));
    // Rows start below the one or two header rows, and their numbers start at 1.
    for (int r = 0; r < s.rows; ++r)
        p.drawText(QRect(x[0], top + (headerRows + r) * rowH, x[1] - x[0], rowH), Qt::AlignCenter,
                   QString::number(r + 1));
    p.setFont(font(14));
    p.drawText(QRect(30, bottom + 8, width - 60, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("检录员：            裁判员：            记录员：            时间："));
}

// The order decides the file names: main numbers the pictures by their place in this list, and the
// editor's samples are told apart by that number.
std::vector<Sheet> sheets()
{
    const QString heading = QStringLiteral("比赛项目：          竞赛组别：          第    组  共    组");
    std::vector<Sheet> out;
    out.push_back({QStringLiteral("检录表（径赛分道类）"), heading,
                   {QStringLiteral("道次"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                    QStringLiteral("检录"), QStringLiteral("成绩"), QStringLiteral("名次"), QStringLiteral("备注")},
                   {2, 3, 4, 4, 2, 3, 2, 3}, 8, {}, 0, {}});
    out.push_back({QStringLiteral("检录表（径赛分组类）"), heading,
                   {QStringLiteral("顺序"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                    QStringLiteral("检录"), QStringLiteral("成绩"), QStringLiteral("名次"), QStringLiteral("备注")},
                   {2, 3, 4, 4, 2, 3, 2, 3}, 12, {}, 0, {}});
    out.push_back({QStringLiteral("检录表（田赛三轮类）"), heading,
                   {QStringLiteral("顺序"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                    QStringLiteral("第一次"), QStringLiteral("第二次"), QStringLiteral("第三次"),
                    QStringLiteral("最好成绩"), QStringLiteral("名次")},
                   {2, 3, 3, 3, 3, 3, 3, 3, 2}, 10, {}, 0, {}});
    // Twelve column texts and twelve widths go together here. The six heights take columns 4 to 9:
    // one shared text and five empty places, followed by the result and the rank.
    Sheet high{QStringLiteral("检录表（田赛多轮类）"), heading,
               {QStringLiteral("顺序"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                QStringLiteral("试跳高度（米）"), QString(), QString(), QString(),
                QString(), QString(), QStringLiteral("成绩"), QStringLiteral("名次")},
               {2, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2}, 10,
               {QStringLiteral("1.10"), QStringLiteral("1.15"), QStringLiteral("1.20"), QStringLiteral("1.25"),
                QStringLiteral("1.30"), QStringLiteral("1.35")}, 4,
               QStringLiteral("○成功  ×失败  －免跳")};
    out.push_back(high);
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must exist before fonts and text drawing are used.
    QGuiApplication app(argc, argv);
    // Exit code 2 stands for wrong usage, 1 for a folder or file that could not be made.
    if (argc != 2) {
        std::fputs("usage: kz_jianlubiao <folder>\n", stderr);
        return 2;
    }
    // The argument arrives in the system's own encoding, so a folder name with Chinese characters
    // needs this conversion.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Makes missing parent folders too, and succeeds if the folder is already there.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const auto all = sheets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A new image has undefined pixels. draw fills the whole area with white first.
        QImage image(width, height, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is encoded, so the drawing is
            // complete and the image is no longer in use by it.
            QPainter p(&image);
            draw(p, all[i]);
        }
        const QString path = folder + QStringLiteral("/jianlubiao") + QString::number(i) + QStringLiteral(".gif");
        // The first failure ends the run, and pictures written before it stay in the folder.
        if (!kz::gif::write(image, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
