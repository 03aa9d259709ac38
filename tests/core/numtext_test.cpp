// Numbers in texts: the numeric-text test, half-even rounding, the leading
// number and the first number of a label in the forms that hand their
// problems back, stepping a number, the bracket stripper and the Chinese
// numerals. (The tables of leading and first numbers run through the
// desktop's forms: tests/desktop/numtext_test.cpp.)
#include "core/numtext.h"
#include "module1_test_util.h"

#include <cmath>
#include <limits>

namespace {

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

TEST(Headnum, QuietFormsHandTheProblemBack)
{
    kz::ui::Script script;  // any box fails the test
    kz::Problems problems;
    QString text = "12345人";
    EXPECT_EQ(Module1::headnum(text, problems), 0);
    QString label = "初一(40000)班";
    EXPECT_EQ(Module1::getnumintext(label, problems), 0);
    QString fine = "8人";
    EXPECT_EQ(Module1::headnum(fine, problems), 8);
    EXPECT_EQ(problems, QStringList({kTooBig, kTooBig}));
    EXPECT_TRUE(script.log().empty());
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
