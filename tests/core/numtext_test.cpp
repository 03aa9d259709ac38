// Numbers in texts: the numeric-text test, half-even rounding, the leading
// number and the first number of a label (in the forms that hand their
// problems back; the desktop's forms that show them in boxes:
// tests/desktop/numtext_test.cpp), stepping a number, the bracket stripper
// and the Chinese numerals.
#include "core/numtext.h"
#include "module1_test_util.h"

#include <cmath>
#include <limits>

namespace numtext_test {
namespace {

using module1test::expectProblem;

const QString kTooBig = QStringLiteral("数字太大，出错了。");

TEST(NumericText, AcceptsSignDigitsAndOnePoint)
{
    struct Row {
        const char *text;
        bool numeric;
    };
    const Row rows[] = {
        {"12", true},   {"-5", true},    {"+5", true},    {"2.5", true},   {"1.", true},
        {".5", true},   {"-.5", true},   {"007", true},   {"", false},     {".", false},
        {"-", false},   {"+", false},    {"-.", false},   {"1.2.3", false}, {"1e5", false},
        {"1,000", false}, {"0x10", false}, {"&H10", false}, {" 5", false},  {"5 ", false},
        {"--5", false}, {"5-", false},   {"8人", false},   {"１２", false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Module1::isNumericText(QString::fromUtf8(r.text)), r.numeric) << r.text;
}

TEST(NumericText, ValueOfLongAndTinyTexts)
{
    EXPECT_DOUBLE_EQ(Module1::numericValue("-2.5"), -2.5);
    EXPECT_DOUBLE_EQ(Module1::numericValue(".5"), 0.5);
    EXPECT_DOUBLE_EQ(Module1::numericValue("1."), 1.0);
    EXPECT_DOUBLE_EQ(Module1::numericValue("人"), 0.0);
    const QString huge = "1" + QString(400, '0');
    EXPECT_TRUE(std::isinf(Module1::numericValue(huge)));
    EXPECT_LT(Module1::numericValue("-" + huge), 0);
    EXPECT_EQ(Module1::numericValue("0." + QString(400, '0') + "1"), 0.0);
}

TEST(RoundEven, HalvesGoToTheEvenNeighbourAndRangeIsChecked)
{
    struct Row {
        double value;
        std::optional<qint16> result;
    };
    const Row rows[] = {
        {2.5, 2},          {3.5, 4},           {-2.5, -2},        {0.5, 0},
        {1.5, 2},          {2.4999, 2},        {32767.4, 32767},  {32767.5, std::nullopt},
        {-32768.5, -32768}, {-32768.6, std::nullopt}, {40000, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Module1::roundEven16(r.value), r.result) << r.value;
    EXPECT_EQ(Module1::roundEven32(2147483647.4), 2147483647);
    EXPECT_EQ(Module1::roundEven32(2147483647.5), std::nullopt);
    EXPECT_EQ(Module1::roundEven32(1234.5), 1234);
    EXPECT_EQ(Module1::roundEven32(1235.5), 1236);
}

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
        const qint16 got = expectProblem(r.tooBig ? kTooBig : QString(),
                                         [&](kz::Problems &p) { return Module1::headnum(text, p); });
        EXPECT_EQ(got, r.result);
        EXPECT_EQ(text, QString::fromUtf8(r.after));
    }
    QString huge = "1" + QString(400, '0');
    EXPECT_EQ(expectProblem(kTooBig, [&](kz::Problems &p) { return Module1::headnum(huge, p); }), 0);
}

TEST(Stepnum, StepsTheLeadingNumberAndKeepsTheWord)
{
    struct Row {
        const char *text;
        qint16 bound;
        qint16 step;
        const char *result;
    };
    const Row rows[] = {
        {"5人", 99, 1, "6人"},
        {"99人", 99, 1, "99人"},
        {"98人", 99, 1, "99人"},
        {"1人", 1, -1, "1人"},
        {"3倍", 1, -1, "2倍"},
        {"12", 99, 1, "13"},
        {"人", 99, 1, "人"},
        {"", 99, 1, ""},
        {"12.5米", 99, 1, "13米"},  // the fraction of the leading part is dropped
        {"13.5米", 99, 1, "15米"},  // 13.5 rounds to 14
        {"5.人", 99, 1, "6人"},
        {"1.5", 99, 1, "3"},        // a whole number: 1.5 rounds to 2
        {"-3", 5, 1, "-2"},
        {"-3人", 5, 1, "-3人"},     // does not begin with a digit
        {"5 人", 99, 1, "6 人"},    // a blank is kept as part of the word
        {"0人", 0, -1, "0人"},
        {"4倍", 5, 3, "7倍"},       // the bound is tested before the step
        {"6分制", 10, 0, "6分制"},  // step 0 counts as a step down
        {"40000人", 1, -1, "40000人"},     // does not fit 16 bits
        {"32766人", 32767, 2, "32766人"},  // the stepped number would not fit
        {"-32767", -32768, -2, "-32767"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Module1::stepnum(QString::fromUtf8(r.text), r.bound, r.step), QString::fromUtf8(r.result))
            << r.text << " bound " << r.bound << " step " << r.step;

    // Stepping up to the bound stops there.
    const QString once = Module1::stepnum("98人", 99, 1);
    EXPECT_EQ(Module1::stepnum(once, 99, 1), "99人");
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
        {"初一(40000)班", 0, "初一40000班", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(expectProblem(r.tooBig ? kTooBig : QString(),
                                [&](kz::Problems &p) { return Module1::getnumintext(text, p); }),
                  r.result);
        EXPECT_EQ(text, QString::fromUtf8(r.after));
    }
}

TEST(Delfuhao, RemovesBlanksAndBracketsInPlace)
{
    QString text = QString::fromUtf8(" a|b(c)d[e]f{g}h`i~j ");
    EXPECT_EQ(Module1::delfuhao(text), "abcdefghij");
    EXPECT_EQ(text, "abcdefghij");
    QString wide = QString::fromUtf8("（一）　<2>");
    EXPECT_EQ(Module1::delfuhao(wide), QString::fromUtf8("（一）　<2>"));
    QString empty;
    EXPECT_EQ(Module1::delfuhao(empty), "");
}

TEST(Cnnum, ChineseUpToTenThenDigits)
{
    const char *chinese[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (qint16 n = 0; n <= 10; ++n)
        EXPECT_EQ(Module1::cnnum(n), QString::fromUtf8(chinese[n])) << n;
    EXPECT_EQ(Module1::cnnum(11), "11");
    EXPECT_EQ(Module1::cnnum(23), "23");
    EXPECT_EQ(Module1::cnnum(32767), "32767");
    EXPECT_EQ(Module1::cnnum(-1), "");
    EXPECT_EQ(Module1::cnnum(-32768), "");
}

}  // namespace
}  // namespace numtext_test
