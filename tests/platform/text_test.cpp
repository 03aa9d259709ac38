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
