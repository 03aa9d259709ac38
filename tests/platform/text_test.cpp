// CP936 conversions: round trips, and texts the code page cannot hold.
#include "platform/text/namerule.h"
#include "platform/text/text.h"

#include "platform/text/iconvopen.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <thread>
#include <utility>

namespace text_test {
namespace {

using namespace kz::text;

TEST(Gbk, RoundTrip)
{
    const QStringList samples = {"", "abc 123", "运动会报名", "初一(3)班；“引号”", "男子100米", "ＡＢＣ全角"};
    for (const QString &s : samples)
        EXPECT_EQ(fromGbk(toGbk(s)), s) << s.toStdString();
    // Known bytes: 中 is D6 D0 in GBK.
    EXPECT_EQ(toGbk("中"), QByteArray("\xD6\xD0"));
    EXPECT_EQ(fromGbk(QByteArray("\xB0\xA1")), "啊");
}

TEST(Gbk, UnencodableTextIsAnError)
{
    try {
        toGbk("张三😀李四");
        FAIL();
    } catch (const EncodingError &e) {
        EXPECT_EQ(e.position(), 2);
        EXPECT_TRUE(e.message().contains("GBK"));
    }
    EXPECT_FALSE(tryToGbk("한국어").has_value());
    EXPECT_THROW(fromGbk(QByteArray("\xD6")), EncodingError);  // a lone lead byte
    EXPECT_FALSE(tryFromGbk(QByteArray("\x81\x20")).has_value());
}

TEST(Gbk, HtmlFormKeepsEveryCharacter)
{
    EXPECT_EQ(toGbkHtml("张😀"), QByteArray("\xD5\xC5") + "&#128512;");
    EXPECT_EQ(toGbkHtml("한"), QByteArray("&#54620;"));
    EXPECT_EQ(toGbkHtml("ok"), QByteArray("ok"));
}

TEST(Gbk, CharCount)
{
    EXPECT_EQ(charCount("运动会"), 3);
    EXPECT_EQ(charCount("a😀"), 2);
    EXPECT_EQ(charCount(""), 0);
}

// What a browser posts from a GB2312 page, and what a web registration file
// holds, is GBK as browsers write it: the rows CP936 lacks (FE50–FEA0, with
// 䶮 and 㑳), the user-defined areas (private use characters, for the name
// rule to refuse), the single byte 0x80 for "€", and GB18030's four-byte
// codes for everything else.
TEST(Gbk, WhatBrowsersSendDecodesAsGb18030)
{
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"刘䶮", "\xC1\xF5\xFE\x9F", "刘䶮"},
        {"㑳", "\xFE\x55", QString(QChar(0x3473))},
        {"a GBK user-defined code", "a\xAA\xA1", "a" + QString(QChar(0xE000))},
        {"0x80 as browsers write the euro sign", "\x80" "5", "€5"},
        {"the euro sign of GB18030", "\xA2\xE3", "€"},
        {"0x80 as a second byte", "\x81\x80", QString(QChar(0x4E90))},
        {"a four-byte code for a rare character", "\xCD\xF5\x98\x38\xF5\x37", "王" + QString::fromUcs4(U"\U0002B5AF")},
        {"a byte order mark stays", "\x84\x31\x95\x33\xD5\xC5", QString(QChar(0xFEFF)) + "张"},
        {"extension H", "\xCD\xF5\x9A\x37\xF8\x36", "王" + QString::fromUcs4(U"\U00031350")},
        {"extension I", "\x99\x39\xF8\x36", QString::fromUcs4(U"\U0002EBF0")},
        {"plain GB2312", "\xC2\xF2\xC2\xF2\xCC\xE1\xA1\xA4\xB0\xAC\xC1\xA6", "买买提·艾力"},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fromGb18030(c.bytes), c.text);
        EXPECT_EQ(tryFromGb18030(c.bytes), c.text);
    }
    const struct {
        const char *what;
        QByteArray bytes;
        qsizetype position;
    } bad[] = {
        {"a lone lead byte", "ab\xD6", 2},
        {"0xFF", "\xD5\xC5\xFF", 2},
        {"a four-byte code cut short", "\x98\x38", 0},
        {"a bad byte after a euro sign", "\x80\x80\xFF", 2},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.what);
        try {
            fromGb18030(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EncodingError &e) {
            EXPECT_EQ(e.position(), c.position);
        }
        EXPECT_FALSE(tryFromGb18030(c.bytes).has_value());
    }
}

// A value cut to a length may end inside a character: what stays whole, by
// the grammar that reads it (a lead byte and one more, or four bytes when
// the second is a digit).
TEST(Gbk, WhatStaysWholeOfACutValue)
{
    const struct {
        const char *what;
        QByteArray bytes;
        qsizetype whole;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII", "ab", 2},
        {"half a character at the end", "\xD5\xC5\xC8", 2},
        {"a four-byte one cut short", "\xD5\xC5\x98\x38\xF5", 2},
        {"a four-byte one whole", "\x9A\x37\xF8\x36", 4},
        {"a lead byte alone", "\x81", 0},
        {"0x80 stands alone", "\x80", 1},
        {"0x80 as a second byte", "\x81\x80", 2},
        {"0xFF stands alone", "a\xFF", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wholeGb18030(c.bytes), c.whole);
    }
}

// A stand-in for iconv_open that fails as often as asked, with the cause
// the system gives when a process has run out of file handles.
std::atomic<int> failingOpens{0};
iconv_t openFailingFirst(const char *to, const char *from)
{
    if (failingOpens.fetch_sub(1) > 0) {
        errno = EMFILE;
        return reinterpret_cast<iconv_t>(-1);
    }
    return iconv_open(to, from);
}

// A conversion that would not open is no fault of the text: the error says
// what failed, the forms that give nothing for a bad text pass it on, and
// the next call opens the conversion again instead of failing for the rest
// of the thread's life.
TEST(Gbk, AConversionThatWouldNotOpenSaysWhyAndOpensNextTime)
{
    // A thread of its own: the conversions it opens are its own.
    std::thread([] {
        const IconvOpen before = setIconvOpen(openFailingFirst);
        failingOpens = 1;
        try {
            toGbk("张三");
            ADD_FAILURE() << "no error";
        } catch (const ConversionUnavailable &e) {
            EXPECT_EQ(e.message(), "无法进行从UTF-8到CP936的文字转换：打开的文件太多。");
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(toGbk("张三"), QByteArray("\xD5\xC5\xC8\xFD"));
        failingOpens = 1;
        EXPECT_THROW(tryFromGb18030("\xD5\xC5"), ConversionUnavailable);
        EXPECT_EQ(tryFromGb18030("\xD5\xC5"), QString("张"));
        failingOpens = 1;
        EXPECT_THROW(tryFromGbk("\xD5\xC5"), ConversionUnavailable);
        EXPECT_EQ(fromGbk("\xD5\xC5"), QString("张"));
        // Once open, a conversion stays open for the thread.
        failingOpens = 5;
        EXPECT_EQ(toGbkHtml("张😀"), QByteArray("\xD5\xC5&#128512;"));
        setIconvOpen(before);
    }).join();
}

// Half of a surrogate pair, as a text can carry after careless cutting.
const QChar hi(0xD842), lo(0xDFB7);  // together: U+20BB7 𠮷

TEST(Gbk, BrokenCharacterIsAnErrorAtItsPosition)
{
    struct Case {
        const char *what;
        QString text;
        qsizetype position;
    };
    const Case cases[] = {
        {"lone high alone", QString(hi), 0},
        {"lone low in the middle", "ab" + QString(lo) + "cd", 2},
        {"high at the end", "运动" + QString(hi), 2},
        {"high before an ordinary letter", "a" + QString(hi) + "b", 1},
        {"pair in the wrong order", QString(lo) + QString(hi), 0},
        // The first fault wins, whichever kind it is.
        {"unencodable before broken", "😀" + QString(lo), 0},
        {"broken before unencodable", "a" + QString(lo) + "😀", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            toGbk(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EncodingError &e) {
            EXPECT_EQ(e.position(), c.position);
            EXPECT_TRUE(e.message().contains("GBK"));
        }
        EXPECT_FALSE(tryToGbk(c.text).has_value());
    }
}

TEST(Gbk, HtmlFormRefersToWholeCodePoints)
{
    const QByteArray zhang("\xD5\xC5"), ji("\xBC\xAA");  // 张, 吉
    const struct {
        QString text;
        QByteArray html;
    } cases[] = {
        {"𠮷", "&#134071;"},
        {"吉𠮷张", ji + "&#134071;" + zhang},
        {"😀😀", "&#128512;&#128512;"},
        {"𠮷a", "&#134071;a"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toGbkHtml(c.text), c.html) << c.text.toStdString();

    const struct {
        QString text;
        qsizetype position;
    } broken[] = {
        {QString(hi), 0},
        {"张" + QString(lo), 1},
        {"a" + QString(hi) + "b", 1},
        {"한" + QString(hi) + "b", 1},  // the letter after it is not its other half
        {QString(lo) + QString(hi), 0},
        {"𠮷" + QString(hi), 2},
        {"张😀" + QString(lo), 3},
    };
    for (const auto &c : broken) {
        try {
            const QByteArray out = toGbkHtml(c.text);
            ADD_FAILURE() << "no error for position " << c.position << ", got " << out.toStdString();
        } catch (const EncodingError &e) {
            EXPECT_EQ(e.position(), c.position);
        }
    }
    // The user counts characters, so the message does too: U+1F600 is one.
    try {
        toGbkHtml("张😀" + QString(lo));
        ADD_FAILURE() << "no error";
    } catch (const EncodingError &e) {
        EXPECT_TRUE(e.message().contains("第3个")) << e.message().toStdString();
    }
}

// What a name or text may not hold when it comes in: half a character
// anywhere (it would be stored as "?"), and in a name also a character one
// cannot see (it breaks lines, lists and printed sheets, or makes a second
// 张三 that looks like the first), one that turns the text around, one no
// other computer shows (a private use character) and the mark left where a
// character was lost. The message counts characters as the user does, names
// the first fault and says what kind it is.
TEST(TypedText, NamesRefuseBrokenAndControlCharacters)
{
    const QString control = "控制字符", format = "格式字符", privateUse = "自造字", lost = "替换符",
                  none = "不是有效的字符", ignorable = "变体选择符", unassigned = "尚未分配",
                  braille = "盲文", blank = "看得见的字符";
    const int whole = -1;  // refused as a whole: no character's place is named
    const struct {
        const char *what;
        QString text;
        int name;  // 0 accepted, else the character named in namesProblem (whole: none)
        int text_;  // the same for textProblem
        QString kind = QString();  // a word of namesProblem's message, when it is given
    } cases[] = {
        {"plain Chinese", "张三", 0, 0},
        {"a whole rare character", "吉𠮷", 0, 0},
        {"blanks and punctuation", "王老师 李老师、赵老师", 0, 0},
        {"empty", "", 0, 0},
        {"NUL", QString("张") + QChar(0) + "三", 2, 0},
        {"newline", "张三\n李四", 3, 0},
        {"carriage return", "张三\r", 3, 0},
        {"tab", "\t张三", 1, 0},
        {"DEL", "张三" + QString(QChar(0x7f)), 3, 0},
        {"C1 control", "a" + QString(QChar(0x85)), 2, 0},
        {"line separator", "张" + QString(QChar(0x2028)) + "三", 2, 0},
        {"lone high", "张三" + QString(hi), 3, 3},
        {"lone low after a whole pair", "𠮷" + QString(lo), 2, 2},
        {"pair in the wrong order", QString(lo) + QString(hi), 1, 1},
        {"control before broken", "\n" + QString(hi), 1, 2, control},
        {"broken before control", QString(hi) + "\n", 1, 1},
        {"NUL's kind", QString(QChar(0)), 1, 0, control},
        {"zero-width space alone", QString(QChar(0x200B)), 1, 0, format},
        {"zero-width space after a name", "张三" + QString(QChar(0x200B)), 3, 0, format},
        {"word joiner", "张" + QString(QChar(0x2060)) + "三", 2, 0, format},
        {"right-to-left override", QString(QChar(0x202E)) + "三张", 1, 0, format},
        {"byte order mark", QString(QChar(0xFEFF)) + "张三", 1, 0, format},
        {"soft hyphen", "张" + QString(QChar(0x00AD)), 2, 0, format},
        {"first private use character", "张" + QString(QChar(0xE000)), 2, 0, privateUse},
        {"last private use character of the BMP", QString(QChar(0xF8FF)), 1, 0, privateUse},
        {"a private plane's character counts once", "𠮷" + QString::fromUcs4(U"\U000F0000") + "a", 2, 0, privateUse},
        {"the last private plane's last", "a" + QString::fromUcs4(U"\U0010FFFD"), 2, 0, privateUse},
        {"replacement mark", "张" + QString(QChar(0xFFFD)) + "三", 2, 0, lost},
        {"noncharacter U+FFFE", "张" + QString(QChar(0xFFFE)), 2, 0, none},
        {"noncharacter U+FDD0", QString(QChar(0xFDD0)), 1, 0, none},
        {"a plane's last noncharacter", "a" + QString::fromUcs4(U"\U0001FFFF"), 2, 0, none},
        {"plane 2's noncharacter", "王" + QString::fromUcs4(U"\U0002FFFE"), 2, 0, none},
        {"plane 3's last noncharacter", QString::fromUcs4(U"\U0003FFFF"), 1, 0, none},
        {"format before broken", QString(QChar(0x200B)) + QString(lo), 1, 2, format},
        {"broken before format", QString(lo) + QString(QChar(0x200B)), 1, 1},
        // What stays: visible letters beside them, the ideographic blank,
        // a character just outside the private area, emoji.
        {"just after the private area", "张" + QString(QChar(0xF900)), 0, 0},
        {"ideographic blank", "张　三", 0, 0},
        {"emoji", "张😀", 0, 0},
        // Names that show nothing, or show as another: the default ignorable
        // characters (fillers, variation selectors, the grapheme joiner, tag
        // characters), what Unicode has not assigned, the blank braille
        // pattern, and a name of more than blanks without a letter, digit,
        // punctuation or symbol to see. The default ignorable format
        // characters keep the format message.
        {"Hangul filler", QString(QChar(0x3164)), 1, 0, ignorable},
        {"halfwidth Hangul filler", QString(QChar(0xFFA0)), 1, 0, ignorable},
        {"Hangul choseong filler", QString(QChar(0x115F)), 1, 0, ignorable},
        {"Hangul jungseong filler in a name", "张" + QString(QChar(0x1160)) + "三", 2, 0, ignorable},
        {"张三 and an emoji variation selector", "张三" + QString(QChar(0xFE0F)), 3, 0, ignorable},
        {"张三 and the grapheme joiner", "张三" + QString(QChar(0x034F)), 3, 0, ignorable},
        {"张三 and an ideographic variation selector", "张三" + QString::fromUcs4(U"\U000E0100"), 3, 0, ignorable},
        {"a variation selector after a rare character", "𠮷" + QString::fromUcs4(U"\U000E01EF") + "a", 2, 0, ignorable},
        {"Khmer inherent vowel", "a" + QString(QChar(0x17B4)), 2, 0, ignorable},
        {"Mongolian free variation selector four", "a" + QString(QChar(0x180F)), 2, 0, ignorable},
        {"an unassigned ignorable", "a" + QString(QChar(0x2065)), 2, 0, ignorable},
        {"an ignorable before the specials", "a" + QString(QChar(0xFFF0)), 2, 0, ignorable},
        {"an unassigned tag", QString::fromUcs4(U"\U000E0000") + "a", 1, 0, ignorable},
        {"a tag character", "a" + QString::fromUcs4(U"\U000E0041"), 2, 0, format},
        {"Mongolian vowel separator", "a" + QString(QChar(0x180E)), 2, 0, format},
        {"unassigned U+0378", QString(QChar(0x0378)), 1, 0, unassigned},
        {"unassigned in a name", "张" + QString(QChar(0x0378)) + "三", 2, 0, unassigned},
        {"unassigned of plane 1", "a" + QString::fromUcs4(U"\U0001FFFD"), 2, 0, unassigned},
        {"unassigned of plane 4", "a" + QString::fromUcs4(U"\U00040000"), 2, 0, unassigned},
        {"blank braille pattern", QString(QChar(0x2800)), 1, 0, braille},
        {"张三 and a blank braille pattern", "张三" + QString(QChar(0x2800)), 3, 0, braille},
        {"only a combining mark", QString(QChar(0x0301)), whole, 0, blank},
        {"blanks and marks", " " + QString(QChar(0x20DD)) + "　", whole, 0, blank},
        // Blanks alone are an empty name, which each caller has its rule for.
        {"only blanks", "   ", 0, 0},
        {"only an ideographic blank", "　", 0, 0},
        // Real names pass: the middle dot of Uyghur names, a character of
        // extension C, one of GBK's FE row.
        {"买买提·艾力", "买买提·艾力", 0, 0},
        {"王𫖯", "王" + QString::fromUcs4(U"\U0002B5AF"), 0, 0},
        {"刘䶮", "刘" + QString(QChar(0x4DAE)), 0, 0},
        // Planes 2 and 3 hold CJK ideographs only: the extensions newer
        // than this Qt's tables are letters all the same (H of Unicode 15, I
        // of 15.1, for real-name certification, J of 17), and so is what is
        // still free there.
        {"extension H's first", "王" + QString::fromUcs4(U"\U00031350"), 0, 0},
        {"extension H's last alone", QString::fromUcs4(U"\U000323AF"), 0, 0},
        {"extension I's first", "张" + QString::fromUcs4(U"\U0002EBF0"), 0, 0},
        {"extension I's last", QString::fromUcs4(U"\U0002EE5D") + "三", 0, 0},
        {"extension J", "李" + QString::fromUcs4(U"\U000323B0"), 0, 0},
        {"free in plane 2", "a" + QString::fromUcs4(U"\U0002FFFD"), 0, 0},
        {"free in plane 3", "a" + QString::fromUcs4(U"\U0003FFFD"), 0, 0},
        {"a letter with a combining mark", "a" + QString(QChar(0x0301)), 0, 0},
        {"a braille pattern with dots", "a" + QString(QChar(0x2801)), 0, 0},
        {"a vertical comma after the selectors", "张" + QString(QChar(0xFE10)), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString asName = namesProblem(c.text);
        const QString asText = textProblem(c.text);
        EXPECT_EQ(asName.isEmpty(), c.name == 0) << asName.toStdString();
        EXPECT_EQ(asText.isEmpty(), c.text_ == 0) << asText.toStdString();
        if (c.name > 0) {
            EXPECT_TRUE(asName.contains(QStringLiteral("第%1个字符").arg(c.name))) << asName.toStdString();
        }
        if (c.name) {
            EXPECT_TRUE(asName.contains(c.kind)) << asName.toStdString();
        }
        if (c.text_) {
            EXPECT_TRUE(asText.contains(QStringLiteral("第%1个字符").arg(c.text_))) << asText.toStdString();
            EXPECT_TRUE(asText.contains(QStringLiteral("损坏")));
        }
    }
    EXPECT_EQ(brokenCharacter("𠮷" + QString(lo)), 2);
    EXPECT_EQ(brokenCharacter("𠮷"), -1);
}

// A name's white space, the same on every path: every kind at the ends
// (a full-width blank typed after it, a no-break space pasted with it, a
// line break after it in a cell), and every blank inside, of any width, so
// that "Anna Lee" and "AnnaLee" are one name to the duplicate check. A line
// break or tab inside stays for the rule to refuse.
TEST(TypedText, ANamesBlanksGoAtItsEndsAndInside)
{
    const struct {
        const char *what;
        QString typed;
        QString name;
    } cases[] = {
        {"plain", "张三", "张三"},
        {"spaces at the ends", "  张三 ", "张三"},
        {"a full-width blank after", "张三\u3000", "张三"},
        {"a full-width blank before", "\u3000张三", "张三"},
        {"a no-break space after", "张三\u00A0", "张三"},
        {"an em space before", "\u2003张三", "张三"},
        {"line breaks and tabs at the ends", "\t张三\r\n", "张三"},
        {"a space inside", "Anna Lee", "AnnaLee"},
        {"a full-width blank inside", "张\u3000三", "张三"},
        {"a no-break space inside", "Anna\u00A0Lee", "AnnaLee"},
        {"typographic spaces inside",
         "a\u1680b\u2000c\u2001d\u2002e\u2004f\u2005g\u2006h\u2007i\u2008j\u2009k\u200Al\u202Fm\u205Fn",
         "abcdefghijklmn"},
        {"blanks alone", " \u3000\u00A0 ", ""},
        {"a tab inside stays", "张\t三", "张\t三"},
        {"a line break inside stays", " 张\n三 ", "张\n三"},
        {"a zero-width space stays", "张三\u200B", "张三\u200B"},
        {"a middle dot stays", " 买买提·艾力 ", "买买提·艾力"},
        {"a rare character", "\u3000王" + QString::fromUcs4(U"\U00031350") + " ", "王" + QString::fromUcs4(U"\U00031350")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkName(c.typed).text, c.name);
        EXPECT_EQ(checkName(checkName(c.typed).text).text, c.name);
        EXPECT_EQ(strippedOfBlanks(c.typed), c.name);
    }
    EXPECT_TRUE(checkName("张\t三").problem.contains("控制字符"));
    EXPECT_TRUE(checkName("\t张三\u3000").problem.isEmpty());
}

// A name's length, the same on every path: characters as the user counts
// them, not UTF-16 units, and after its blanks are gone.
TEST(TypedText, ANamesLengthIsCountedInCharacters)
{
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const struct {
        const char *what;
        QString typed;
        int length;
    } cases[] = {
        {"empty", "", 0},
        {"a Uyghur name with its middle dot", "阿卜杜热合曼·艾买提", 10},
        {"eleven", "阿卜杜热合曼·艾买提江", 11},
        {"six of extension H", sixOfH, 6},
        {"ten of planes 2 and 3", sixOfH + "王" + QString::fromUcs4(U"\U0002B5AF\U00020BB7\U0002EBF0"), 10},
        {"blanks do not count", " 张\u3000三 \u00A0", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Name name = checkName(c.typed);
        EXPECT_EQ(nameLength(name.text), c.length);
        EXPECT_EQ(name.tooLong(), c.length > longestName);
        EXPECT_TRUE(name.problem.isEmpty()) << name.problem.toStdString();
    }
    EXPECT_EQ(longestName, 10);
    EXPECT_FALSE(checkName("一二三四五").tooLong(5));
    EXPECT_TRUE(checkName("一二三四五六").tooLong(5));
}

// A text from a file as a message quotes it: short ones whole, long ones cut
// after whole characters.
TEST(TypedText, ExcerptsKeepShortTextsAndCutLongOnesBetweenCharacters)
{
    const struct {
        const char *what;
        QString text;
        int most;
        QString quoted;
    } cases[] = {
        {"short", "百米", 40, "百米"},
        {"exactly the limit", "一二三", 3, "一二三"},
        {"one more", "一二三四", 3, "一二三……"},
        {"a rare character counts once", "𠮷𠮷𠮷", 2, "𠮷𠮷……"},
        {"empty", "", 5, ""},
        {"five million characters", QString(5'000'000, 'x'), 4, "xxxx……"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(excerpt(c.text, c.most), c.quoted);
    }
}

// Points are written exactly from their hundredths, in the shortest form,
// by one function for the grid, the browser, the documents and the printed
// sheets. For every value one event's points can hold (a VB Integer of
// hundredths) that is also the shortest form of the single-precision value
// the printed sheets were written from, so no existing sheet changes; class
// totals beyond single precision stay whole.
TEST(PointsText, ExactShortestAndAsSinglePrecisionWroteThem)
{
    const std::pair<qint64, const char *> cases[] = {
        {800, "8"},       {750, "7.5"},           {267, "2.67"},          {50, "0.5"},
        {5, "0.05"},      {1, "0.01"},            {0, "0"},               {32767, "327.67"},
        {-150, "-1.5"},   {12345678, "123456.78"}, {100000000001, "1000000000.01"},
    };
    for (const auto &[hundredths, text] : cases)
        EXPECT_EQ(pointsText(hundredths), QString::fromUtf8(text)) << hundredths;
    for (int h = 0; h <= 32767; ++h) {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, float(h) / 100.0f, std::chars_format::fixed).ptr;
        ASSERT_EQ(pointsText(h), QString::fromLatin1(buf, int(end - buf))) << h;
    }
}

}  // namespace
}  // namespace text_test
