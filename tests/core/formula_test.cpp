// The combined-event formula check.
#include "core/formula.h"
#include "module1_test_util.h"

namespace formula_test {
namespace {

// Both shapes are a number, "*", a bracket holding one number and one letter around a "-", then
// "^" and a number. Letter case matters: D and d both pass, but T and A pass only as capitals.
TEST(Checkgongshi, AcceptsOnlyTheTwoShapes)
{
    struct Row {
        const char *formula;
        bool ok;
    };
    const Row rows[] = {
        {"2.4*(8-T)^1.8", true},
        {"2.4*(T-8)^1.8", true},
        {"25.4347*(18-T)^1.81", true},
        {"1*(D-2)^1", true},
        {"1*(2-d)^1", true},
        {"1*(A-2)^1", true},
        {"-2.4*(8-T)^1.8", true},  // negative a
        {"2.4*(8-T)^-1", true},    // negative c
        {".5*(8.-T)^2", true},
        {"0.5*(X-10)^2", false},   // X is not a variable letter
        {"2.4*(8-t)^1.8", false},
        {"2.4*(8-a)^1.8", false},
        {"2.4*(8-TT)^1.8", false},
        {"2.4*(8-1)^1.8", false},  // two numbers
        {"2.4*(T-D)^1.8", false},  // two letters
        {"2.4*(8-T)", false},      // no exponent
        {"2.4*8-T^1.8", false},    // no brackets
        {"2.4*(8-T^1.8", false},
        {"2.4*8-T)^1.8", false},
        {"2.4*(8-T)^1.8^2", false},
        {"2*2.4*(8-T)^1.8", false},
        {"2.4*(-8-T)^1.8", false},  // a negative b is a second "-"
        {"2.4*(8+T)^1.8", false},
        {"2.4*(8-)^1.8", false},
        {"2.4*(-T)^1.8", false},
        {"2.4*()^1.8", false},
        {"2.4*(^1.8", false},
        {"2.4*)^1.8", false},
        {"*(8-T)^1.8", false},
        {"2.4*(8-T)^", false},
        {"a*(8-T)^1.8", false},
        {"2,4*(8-T)^1,8", false},
        {"2.4×(8-T)^1.8", false},
        {"", false},
        {"   ", false},
        {"*", false},
        {"*^", false},
    };
    for (const Row &r : rows) {
        // The check takes its argument by reference and edits it, so each row needs a fresh,
        // modifiable QString. The "×" row needs the UTF-8 decoding.
        QString f = QString::fromUtf8(r.formula);
        EXPECT_EQ(Module1::checkgongshi(f), r.ok) << r.formula;
    }
}

// Blanks are stripped in place, so a caller sees its own string changed after the call.
TEST(Checkgongshi, RemovesBlanksFromTheCallersText)
{
    QString f = " 2.4 * ( 8 - T ) ^ 1.8 ";
    EXPECT_TRUE(Module1::checkgongshi(f));
    EXPECT_EQ(f, "2.4*(8-T)^1.8");
    // Stripping does not depend on the verdict: X gets this formula refused, yet its text still
    // comes back without spaces.
    QString bad = "0.5 * (X - 10) ^ 2";
    EXPECT_FALSE(Module1::checkgongshi(bad));
    EXPECT_EQ(bad, "0.5*(X-10)^2");
    // Only the ASCII space is a blank.
    QString wide = QString::fromUtf8("2.4*(8-T)^1.8　");
    // The trailing full-width space stays in the text and alone causes the refusal, since the same
    // formula without it passes above.
    EXPECT_FALSE(Module1::checkgongshi(wide));
}

}  // namespace
}  // namespace formula_test
