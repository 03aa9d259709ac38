// Result values: the display text per unit, and the forms that hand their
// problems back instead of showing them. (The tables of dotted and
// self-describing texts run through the desktop's forms:
// tests/desktop/resultvalue_test.cpp.)
#include "core/resultvalue.h"
#include "module1_test_util.h"

#include <limits>

namespace {

const QString kRounded = QStringLiteral("数据非法,自动取整!");
const char *const kUnits[] = {"米", "厘米", "秒", "分", "时", "千克", "个", "次", "圈"};

TEST(Inttocj, PositionalDisplayPerUnit)
{
    struct Row {
        qint32 value;
        const char *unit;
        const char *text;
    };
    const Row rows[] = {
        {12034, "秒", "12.34"},        {12005, "秒", "12.05"},       {12050, "秒", "12.50"},
        {12345, "秒", "12.345"},       {12000, "秒", "12"},          {5, "秒", "0.05"},
        {65023, "分", "1.05.23"},      {185000, "分", "3.05"},       {120000, "分", "2"},
        {120005, "分", "2.00.05"},     {180007, "分", "3.00.07"},    {3723045, "时", "1.02.03.45"},
        {5400000, "时", "1.30"},       {7202000, "时", "2.00.02"},   {7200000, "时", "2"},
        {7200005, "时", "2.00.00.05"}, {5230, "米", "5.23"},          {5234, "米", "5.23.04"},
        {5004, "米", "5.00.04"},       {5020, "米", "5.02"},          {5000, "米", "5"},
        {1234, "厘米", "123.04"},      {1230, "厘米", "123"},         {5005, "千克", "5.05"},
        {5500, "千克", "5.500"},       {12, "个", "12"},              {12, "次", "12"},
        {7, "圈", "7"},                {2147483647, "时", "596.31.23.647"},
        {2147483647, "秒", "2147483.647"},
        // Never stored, but shown rather than garbled.
        {-12034, "秒", "-12.34"},
        {std::numeric_limits<qint32>::min(), "个", "-2147483648"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Module1::inttocj(r.value, QString::fromUtf8(r.unit)), QString::fromUtf8(r.text))
            << r.value << " " << r.unit;
    for (const char *unit : kUnits)
        EXPECT_EQ(Module1::inttocj(0, QString::fromUtf8(unit)), "") << unit;
}

TEST(Strtocj, QuietFormsHandTheProblemBack)
{
    kz::ui::Script script;  // any box fails the test
    kz::Problems problems;
    QString text = "3.5圈";
    EXPECT_EQ(Module1::strtocj(text, 1, problems), 3);
    EXPECT_EQ(Module1::cjtoint("2.5", "圈", problems), 2);
    EXPECT_EQ(Module1::cjtoint("12.34", "秒", problems), 12034);
    EXPECT_EQ(problems, QStringList({kRounded, kRounded}));
    EXPECT_TRUE(script.log().empty());
}

}  // namespace
