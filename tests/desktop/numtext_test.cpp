// The desktop's forms of the number-text helpers: what the core form hands
// back ("数字太大，出错了。") is shown in a box, and the value and the cleaned
// text are the core form's. (The tables of leading and first numbers:
// tests/core/numtext_test.cpp.)
#include "desktop/numtext.h"
#include "module1_test_util.h"

namespace numtext_test {
namespace {

using module1test::expectBoxes;

const QString kTooBig = QStringLiteral("数字太大，出错了。");

TEST(Headnum, TheProblemIsShownInABox)
{
    QString big = "12345人";
    EXPECT_EQ(expectBoxes(kTooBig, [&] { return Module1::headnum(big); }), 0);
    EXPECT_EQ(big, "12345人");
    QString fine = " 8 人 ";
    EXPECT_EQ(expectBoxes(QString(), [&] { return Module1::headnum(fine); }), 8);
    EXPECT_EQ(fine, "8人");
}

TEST(Getnumintext, TheProblemIsShownInABox)
{
    QString big = "一班12345人";
    EXPECT_EQ(expectBoxes(kTooBig, [&] { return Module1::getnumintext(big); }), 0);
    EXPECT_EQ(big, "一班12345人");
    QString fine = "初一(3)班";
    EXPECT_EQ(expectBoxes(QString(), [&] { return Module1::getnumintext(fine); }), 3);
    EXPECT_EQ(fine, "初一3班");
}

}  // namespace
}  // namespace numtext_test
