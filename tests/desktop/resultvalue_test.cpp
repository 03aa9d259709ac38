// The desktop's forms of the result-value helpers: what the core form hands
// back ("数据非法,自动取整!") is shown in a box, and the value and the cleaned
// text are the core form's. (The tables of dotted and self-describing texts:
// tests/core/resultvalue_test.cpp.)
#include "desktop/resultvalue.h"
#include "module1_test_util.h"

namespace resultvalue_test {
namespace {

using module1test::expectBoxes;

const QString kRounded = QStringLiteral("数据非法,自动取整!");

TEST(Cjtoint, TheProblemIsShownInABox)
{
    EXPECT_EQ(expectBoxes(kRounded, [] { return Module1::cjtoint("3.5", "圈"); }), 3);
    EXPECT_EQ(expectBoxes(QString(), [] { return Module1::cjtoint("12.34", "秒"); }), 12034);
}

TEST(Strtocj, TheProblemIsShownInABox)
{
    QString rounded = "3.5圈";
    EXPECT_EQ(expectBoxes(kRounded, [&] { return Module1::strtocj(rounded, 1); }), 3);
    EXPECT_EQ(rounded, "3.5圈");
    QString spaced = "1 2 . 3 4 秒";
    EXPECT_EQ(expectBoxes(QString(), [&] { return Module1::strtocj(spaced, 2); }), 12034);
    EXPECT_EQ(spaced, "12.34秒");
}

}  // namespace
}  // namespace resultvalue_test
