#include "platform/text/namerule.h"

#include "platform/text/text.h"

namespace kz::text {

namespace {

// The character's category as the name rule takes it. Planes 2 and 3 hold
// CJK ideographs only (extensions B to I and the compatibility supplement):
// a code point there is a letter, whether or not this Qt's tables, which
// stop at an older Unicode, know it yet, for names of real pupils are
// written with them (extension I was added for real-name certification).
// Their last two code points are noncharacters all the same.
QChar::Category category(char32_t c)
{
    if (c >= 0x20000 && c <= 0x3FFFF && !QChar::isNonCharacter(c))
        return QChar::Letter_Other;
    return QChar::category(c);
}

// A blank inside a name: a space separator of any width, and no more (a
// line break or tab is another fault).
bool isBlank(QChar c) { return c.category() == QChar::Separator_Space; }

// Unicode's Default_Ignorable_Code_Point: what a text shows nothing of,
// assigned or not, beside the format characters.
bool isDefaultIgnorable(char32_t c)
{
    static const struct {
        char32_t first, last;
    } ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const auto &r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// What one sees of a character on its own: a letter, a digit, punctuation
// or a symbol. Blanks, and marks, which need a letter to sit on, are not.
bool isVisible(char32_t c)
{
    switch (category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

}  // namespace

int nameLength(const QString &name) { return charCount(name); }

QString strippedOfBlanks(const QString &text)
{
    QString out = text.trimmed();
    out.removeIf(isBlank);
    return out;
}

Name checkName(const QString &typed)
{
    Name name{strippedOfBlanks(typed), QString()};
    name.problem = namesProblem(name.text);
    return name;
}

QString namesProblem(const QString &name)
{
    // The first fault in the text, whichever kind it is.
    const qsizetype broken = brokenCharacter(name);
    const qsizetype end = broken < 0 ? name.size() : broken;
    int position = 0;  // characters before i, as the user counts them
    bool visible = false;
    bool blank = true;  // nothing but white space so far
    for (qsizetype i = 0; i < end; ++i, ++position) {
        char32_t c = name.at(i).unicode();
        if (name.at(i).isHighSurrogate()) {  // whole before `end`
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        const int at = position + 1;  // the user's count, from 1
        switch (category(c)) {
        // C0, DEL and C1 controls and the Unicode line and paragraph
        // separators break lines, lists and printed sheets.
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return QStringLiteral("文字中的第%1个字符是换行符、制表符之类的控制字符，无法保存。").arg(at);
        // Zero-width spaces, joiners, direction overrides, the byte order
        // mark: nothing to see, yet a second name unlike the first, or a
        // text shown the other way round.
        case QChar::Other_Format:
            return QStringLiteral("文字中的第%1个字符是零宽空格、文字方向符之类看不见的格式字符，无法保存。").arg(at);
        // What each computer draws its own way, or not at all.
        case QChar::Other_PrivateUse:
            return QStringLiteral("文字中的第%1个字符是自造字（私用区字符），别的电脑上显示不出来，无法保存。").arg(at);
        default:
            break;
        }
        // The mark a conversion leaves where it lost a character.
        if (c == 0xFFFD)
            return QStringLiteral("文字中的第%1个字符是替换符“\uFFFD”，原来的字符已经丢失，无法保存。").arg(at);
        if (QChar::isNonCharacter(c))
            return QStringLiteral("文字中的第%1个字符不是有效的字符，无法保存。").arg(at);
        // Fillers, variation selectors, the grapheme joiner: "张三" with
        // one of them after it shows as a second 张三.
        if (isDefaultIgnorable(c))
            return QStringLiteral("文字中的第%1个字符是变体选择符、韩文填充符之类显示不出来的字符，无法保存。").arg(at);
        // As this Qt's Unicode tables know it, but for planes 2 and 3.
        if (category(c) == QChar::Other_NotAssigned)
            return QStringLiteral("文字中的第%1个字符是Unicode尚未分配的编码，没有对应的文字，无法保存。").arg(at);
        // A symbol drawn as a blank, which trimming leaves: "张三" with it
        // after shows as 张三.
        if (c == 0x2800)
            return QStringLiteral("文字中的第%1个字符是空白的盲文符号，看起来像空格，无法保存。").arg(at);
        visible = visible || isVisible(c);
        blank = blank && QChar::isSpace(c);
    }
    // Blanks alone are an empty text, which each caller has its own rule for.
    if (broken < 0 && !blank && !visible)
        return QStringLiteral("文字中没有看得见的字符，只有空格、附加符号之类，无法保存。");
    return textProblem(name);
}

}  // namespace kz::text
