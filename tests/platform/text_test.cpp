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
