// CP936 conversions: round trips, and texts the code page cannot hold.
#include "platform/text/text.h"

#include <QStringList>

#include <gtest/gtest.h>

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

namespace {
// Half of a surrogate pair, as a text can carry after careless cutting.
const QChar hi(0xD842), lo(0xDFB7);  // together: U+20BB7 𠮷
}  // namespace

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
                  none = "不是有效的字符";
    const struct {
        const char *what;
        QString text;
        int name;  // 0 accepted, else the character named in nameProblem
        int text_;  // the same for textProblem
        QString kind = QString();  // a word of nameProblem's message, when it is given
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
        {"format before broken", QString(QChar(0x200B)) + QString(lo), 1, 2, format},
        {"broken before format", QString(lo) + QString(QChar(0x200B)), 1, 1},
        // What stays: visible letters beside them, the ideographic blank,
        // a character just outside the private area, emoji.
        {"just after the private area", "张" + QString(QChar(0xF900)), 0, 0},
        {"ideographic blank", "张　三", 0, 0},
        {"emoji", "张😀", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString asName = nameProblem(c.text);
        const QString asText = textProblem(c.text);
        EXPECT_EQ(asName.isEmpty(), c.name == 0) << asName.toStdString();
        EXPECT_EQ(asText.isEmpty(), c.text_ == 0) << asText.toStdString();
        if (c.name) {
            EXPECT_TRUE(asName.contains(QStringLiteral("第%1个字符").arg(c.name))) << asName.toStdString();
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
