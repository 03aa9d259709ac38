// The desktop's forms of the number-text helpers: the leading number of a
// number text and the first number of a label, with "数字太大，出错了。"
// shown in a box.
#include "desktop/numtext.h"
#include "module1_test_util.h"

using module1test::expectBoxes;

namespace {

const QString kTooBig = QStringLiteral("数字太大，出错了。");

TEST(Headnum, LeadingNumberBlanksAndLimits)
{
    struct Row {
        const char *text;
        qint16 result;
        const char *after;  // the caller's text afterwards
        bool tooBig;
    };
    const Row rows[] = {
        {"8人", 8, "8人", false},
        {"12", 12, "12", false},
        {"1 2人", 12, "12人", false},
        {" 8 人 ", 8, "8人", false},
        {"1.5天", 1, "1.5天", false},  // the point ends the leading digits
        {"0.5天", 0, "0.5天", false},
        {"2.5", 2, "2.5", false},
        {"1.5", 2, "1.5", false},
        {"-5", -5, "-5", false},
        {"-5人", 0, "-5人", false},
        {"人8", 0, "人8", false},
        {"9999人", 9999, "9999人", false},
        {"1234人", 1234, "1234人", false},
        {"01234", 1234, "01234", false},  // a whole number: no digit count
        {"32767", 32767, "32767", false},
        {"-32768", -32768, "-32768", false},
        {"", 0, "", false},
        {"   ", 0, "", false},
        {"８人", 0, "８人", false},    // full-width digit is no digit
        {"　8人", 0, "　8人", false},  // full-width space is no blank
        {"12345人", 0, "12345人", true},
        {"01234人", 0, "01234人", true},  // five leading digits
        {"40000", 0, "40000", true},
        {"32768", 0, "32768", true},
        {"65535", 0, "65535", true},
        {"65536", 0, "65536", true},
        {"-32769", 0, "-32769", true},
        {"32767.5", 0, "32767.5", true},  // rounds to 32768
        {"99999999999999999999999", 0, "99999999999999999999999", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        QString text = QString::fromUtf8(r.text);
        const qint16 got = expectBoxes(r.tooBig ? kTooBig : QString(), [&] { return Module1::headnum(text); });
        EXPECT_EQ(got, r.result);
        EXPECT_EQ(text, QString::fromUtf8(r.after));
    }
    QString huge = "1" + QString(400, '0');
    EXPECT_EQ(expectBoxes(kTooBig, [&] { return Module1::headnum(huge); }), 0);
}

TEST(Getnumintext, FirstNumberOfACleanedLabel)
{
    struct Row {
        const char *text;
        qint16 result;
        const char *after;
        bool tooBig;
    };
    const Row rows[] = {
        {"初一(3)班", 3, "初一3班", false},
        {"(12)", 12, "12", false},
        {"三班", 0, "三班", false},
        {"高二 12班", 12, "高二12班", false},
        {"", 0, "", false},
        {"{[~`| ]}", 0, "", false},
        {"初一（3）班", 3, "初一（3）班", false},  // full-width brackets stay
        {"A1.5", 2, "A1.5", false},  // the rest is a whole number: rounded
        {"一班12345人", 0, "一班12345人", true},  // five leading digits
        {"一班12345", 12345, "一班12345", false},  // the rest is a whole number
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(expectBoxes(r.tooBig ? kTooBig : QString(), [&] { return Module1::getnumintext(text); }),
                  r.result);
        EXPECT_EQ(text, QString::fromUtf8(r.after));
    }
}

}  // namespace
