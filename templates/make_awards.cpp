// Writes our two certificate templates, Awards1.docx and Awards2.docx, into
// the folder given as the only argument.
//
// Both are written top to bottom, columns from right to left, in the
// traditional certificate manner. Every text box whose whole text is a
// variable name is filled in when a certificate is printed; the box starting
// with 说明 is emptied then; every other box keeps its text. The 日期 box is
// a tall narrow column, since printing keeps it within 36-80 pt wide, 200-300
// pt high, 0-360 pt from the left and 0-410 pt from the top.

#include "platform/word/word.h"

#include <QDir>
#include <QString>

#include <cstdio>

using namespace kz::word;

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kHei = QStringLiteral("黑体");
const QString kNote = QStringLiteral(
    "说明：文字为“班级+姓名”“运动会名称”等的文本框是变量，打印奖状时由系统换成运动员的信息；"
    "可以移动、修改其字体和大小，但不要改变其文字。本说明框打印时自动清空。");

TextBoxSpec line(const QString &text, double left, double top, double width, double height, double size,
                 const QString &font, std::uint32_t color, Align align)
{
    TextBoxSpec b;
    b.text = text;
    b.left = left;
    b.top = top;
    b.width = width;
    b.height = height;
    b.fontName = font;
    b.fontSize = size;
    b.color = color;
    b.align = align;
    return b;
}

// A box whose text runs top to bottom.
TextBoxSpec column(const QString &text, double left, double top, double width, double height, double size,
                   const QString &font = kSong, std::uint32_t color = 0x000000, bool bold = false)
{
    TextBoxSpec b = line(text, left, top, width, height, size, font, color, TextBoxSpec().align);
    b.bold = bold;
    b.vertical = true;
    return b;
}

// Landscape A4 with a red frame: the title on the right, the award in the
// middle columns, organiser and date on the left.
void awards1(const QString &path)
{
    Document doc;
    doc.setPage(PageSetup{297, 210, 20, 20, 20, 20});
    PageBorder border;
    border.style = PageBorder::Style::ThickThin;
    border.widthPoints = 4.5;
    border.color = 0xC00000;
    border.spacePoints = 24;
    doc.setPageBorder(border);
    const std::uint32_t red = 0xC00000;

    doc.addTextBox(column(QStringLiteral("奖　状"), 690, 90, 96, 400, 60, kHei, red, true));
    doc.addTextBox(column(QStringLiteral("班级+姓名"), 600, 90, 56, 300, 26, kHei));
    doc.addTextBox(column(QStringLiteral("同学："), 600, 395, 56, 110, 22));
    doc.addTextBox(column(QStringLiteral("在"), 540, 130, 50, 40, 20));
    doc.addTextBox(column(QStringLiteral("运动会名称"), 540, 172, 50, 330, 20));
    doc.addTextBox(column(QStringLiteral("比赛"), 485, 130, 50, 370, 20));
    doc.addTextBox(column(QStringLiteral("比赛中荣获"), 430, 130, 50, 160, 20));
    doc.addTextBox(column(QStringLiteral("名次"), 430, 292, 50, 210, 24, kHei, red, true));
    doc.addTextBox(column(QStringLiteral("特发此状，以资鼓励。"), 375, 130, 50, 370, 20));
    doc.addTextBox(column(QStringLiteral("主办单位"), 150, 150, 50, 340, 20));
    doc.addTextBox(column(QStringLiteral("日期"), 95, 260, 50, 240, 18));
    doc.addTextBox(line(kNote, 70, 528, 700, 36, 9, kSong, 0x7F7F7F, Align::Left));
    doc.save(path);
}

// Portrait A4 with a blue double frame: the title across the top, the award
// in columns below it.
void awards2(const QString &path)
{
    Document doc;
    doc.setPage(PageSetup{210, 297, 25, 25, 25, 25});
    PageBorder border;
    border.style = PageBorder::Style::Double;
    border.widthPoints = 3;
    border.color = 0x1F4E79;
    border.spacePoints = 24;
    doc.setPageBorder(border);
    const std::uint32_t blue = 0x1F4E79, red = 0xC00000;

    doc.addTextBox(line(QStringLiteral("奖　　状"), 97, 95, 400, 90, 56, kHei, red, Align::Center));
    doc.addTextBox(line(QStringLiteral("运动会名称"), 72, 195, 450, 36, 18, kSong, blue, Align::Center));
    doc.addTextBox(column(QStringLiteral("班级+姓名"), 440, 260, 56, 280, 24, kHei));
    doc.addTextBox(column(QStringLiteral("同学："), 440, 545, 56, 100, 20));
    doc.addTextBox(column(QStringLiteral("在"), 385, 300, 50, 40, 20));
    doc.addTextBox(column(QStringLiteral("比赛"), 385, 342, 50, 320, 20));
    doc.addTextBox(column(QStringLiteral("中荣获"), 330, 300, 50, 110, 20));
    doc.addTextBox(column(QStringLiteral("名次"), 330, 412, 50, 250, 24, kHei, red, true));
    doc.addTextBox(column(QStringLiteral("成绩"), 275, 300, 50, 362, 20));
    doc.addTextBox(column(QStringLiteral("特发此状，以资鼓励。"), 220, 300, 50, 362, 20));
    doc.addTextBox(column(QStringLiteral("主办单位"), 140, 330, 50, 330, 20));
    doc.addTextBox(column(QStringLiteral("日期"), 85, 400, 50, 260, 18));
    doc.addTextBox(line(kNote, 60, 720, 475, 48, 9, kSong, 0x7F7F7F, Align::Left));
    doc.save(path);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    try {
        QDir().mkpath(dir);
        awards1(dir + QStringLiteral("/Awards1.docx"));
        awards2(dir + QStringLiteral("/Awards2.docx"));
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
