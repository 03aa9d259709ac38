// Result texts: the check against each unit, the editor's clean-up, record
// flags, component points and the grid's number texts.
#include "competition/choosers.h"
#include "core/combinedpoints.h"
#include "core/sessions.h"
#include "competition/heatgrid.h"
#include "competition/validation.h"
#include "core/resultvalue.h"

#include <gtest/gtest.h>

namespace validation_test {
namespace {

using namespace kz::competition;

struct FormCase {
    const char *unit;
    const char *text;
    const char *form;
};

TEST(ResultForm, EveryExampleOfEachUnit)
{
    const FormCase cases[] = {
        {"秒", "12.34", "12.34"},
        {"秒", "12.5", "12.05”或者“12.50"},
        {"秒", "12.345", "12.34"},
        {"秒", "1234", "0.00.00"},
        {"秒", "12.", "0.00.00"},
        {"秒", "75", "75"},
        {"秒", "12.34.56", "12.34"},  // s.ff only: a third part is refused
        {"分", "3.05.27", "3.05.27"},
        {"分", "3.75.27", "3.59.27"},
        {"分", "3.5", "3.05”或者“3.50"},
        {"分", "3.05.5", "3.05.05”或者“3.05.50"},
        {"分", "1.40000", "1.59"},
        {"分", "3.05.27.10", "3.05.27.10"},
        {"时", "1.75", "1.59"},
        {"时", "1.20.61.00", "1.20.59.00"},
        // Hundredths run to 99, not 59; a longer part is shown in its first
        // two digits, as in 秒 and 分.
        {"时", "1.20.30.75", "1.20.30.75"},
        {"时", "1.20.30.175", "1.20.30.17"},
        {"时", "1.20.30.1750", "1.20.30.17"},
        {"时", "1.40000", "1.59"},
        {"时", "1.100.30", "1.59.30"},
        {"米", "5.20.3", "5.20.3"},
        {"米", "5.20.12", "5.20.9"},
        {"米", "5.2", "5.02”或者“5.20"},
        {"米", "5.20.05", "5.20.05"},
        {"厘米", "123.4", "123.4"},
        {"厘米", "123.45", "123.9"},
        {"厘米", "1.2.3", "1"},
        {"千克", "5.500", "5.500"},
        {"千克", "5.1200", "5.999"},
        {"千克", "5.5", "5.5"},
        {"个", "150", "150"},
        {"个", "150.5", "150"},
        {"个", "1000", "0.00.00"},
        {"次", "150.5", "150"},
        {"秒", "", ""},
        {"秒", "-12.34", "12.34"},  // a minus is never valid
        {"秒", ".5", "0.00.00"},
        {"米", "5..2", "0.00.00"},
        {"秒", "12a", "0.00.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validResultForm(QString::fromUtf8(c.text), QString::fromUtf8(c.unit)), QString::fromUtf8(c.form))
            << c.unit << " " << c.text;
    for (const char *unit : {"秒", "分", "时", "米", "厘米", "千克", "个", "次"})
        EXPECT_EQ(validResultForm("1.2.3.4.5", QString::fromUtf8(unit)), "0.00.00") << unit;
}

// A part longer than its two digits is shown by its first two characters,
// whatever its value; only the seconds and minutes (at 59), the millimetres
// (at 9) and the grams (at 999) are shown at their place's top.
TEST(ResultForm, ALongerPartShowsItsFirstTwoCharactersCappedOnlyWhereTheUnitsTopIsNarrower)
{
    const FormCase cases[] = {
        {"秒", "876.1000", "876.10"},
        {"秒", "9.870", "9.87"},
        {"秒", "12.999", "12.99"},
        {"秒", "12.05", "12.05"},
        {"分", "4.35.120", "4.35.12"},
        {"分", "4.35.999", "4.35.99"},
        {"分", "4.60.12", "4.59.12"},
        {"分", "4.100.12", "4.59.12"},
        {"分", "4.35.12.345", "4.35.12.34"},
        {"时", "2.60", "2.59"},
        {"时", "2.05.600", "2.05.59"},
        {"米", "0.100", "0.10"},
        {"米", "5.999", "5.99"},
        {"米", "5.20.10", "5.20.9"},
        {"米", "5.20.3.456", "5.20.3.45"},
        {"厘米", "185.10", "185.9"},
        {"厘米", "185.9", "185.9"},
        {"千克", "5.1000", "5.999"},
        {"千克", "5.999", "5.999"},
        {"千克", "5.05", "5.05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validResultForm(QString::fromUtf8(c.text), QString::fromUtf8(c.unit)), QString::fromUtf8(c.form))
            << c.unit << " " << c.text;
}

// What the result editor takes never carries a part into the next place:
// its check holds every part to the range core's value reader holds it to,
// so a typed result is stored as the value it says.
TEST(ResultForm, EveryTextItTakesFitsItsPlaces)
{
    const QStringList parts{"0", "5", "05", "9", "09", "10", "59", "60", "99", "100", "999", "1000"};
    for (const char *u : {"秒", "分", "时", "米", "厘米", "千克"}) {
        const QString unit = QString::fromUtf8(u);
        QStringList texts{QStringLiteral("12")};
        int taken = 0;
        for (int depth = 0; depth < 3; ++depth) {
            QStringList longer;
            for (const QString &t : texts) {
                if (t.count(QLatin1Char('.')) != depth)
                    continue;
                for (const QString &p : parts)
                    longer << t + QLatin1Char('.') + p;
            }
            texts << longer;
        }
        for (const QString &t : texts) {
            if (validResultForm(t, unit) != t)
                continue;
            ++taken;
            EXPECT_EQ(kz::resultvalue::partProblem(t, unit), QString()) << u << " " << t.toStdString();
        }
        EXPECT_GT(taken, 1) << u;
    }
}

TEST(ResultForm, NormalisedSeparatorsBecomePoints)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12，50", "12.50"}, {" 12,50 ", "12.50"}, {"1;05", "1.05"}, {"1''05", "1.05"}, {"1'05", "1'05"},
        {"1`05", "1.05"},    {"1\"05", "1.05"},    {"1。05", "1.05"}, {"1‘05", "1.05"},  {"1.05", "1.05"},
        // Only blanks are trimmed: other white space stays and is refused.
        {"   ", ""},         {"\u3000", "\u3000"}, {"\t", "\t"},     {"\u00a0", "\u00a0"}, {" 12.50\u3000", "12.50\u3000"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normaliseResult(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    for (const char *white : {"\u3000", "\t", "\u00a0", "12.50\u3000"})
        EXPECT_EQ(validResultForm(normaliseResult(QString::fromUtf8(white)), QStringLiteral("秒")), "0.00.00") << white;
}

TEST(RecordFlags, EqualBeatOrNothingInBothDirections)
{
    struct Case {
        qint32 value;
        int sort;
        int flag;
    };
    // The record of 12.50 秒 is stored as 12050.
    const Case cases[] = {{12050, 1, 1}, {12049, 1, 2}, {12051, 1, 0}, {12050, 2, 1},
                          {12051, 2, 2}, {12049, 2, 0}, {0, 1, 0},     {0, 2, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(recordFlag(c.value, 12050, QStringLiteral("秒"), c.sort), c.flag) << c.value << " sort " << c.sort;
}

// A record an older file stored with a third digit below the second
// ("9.870秒" as 9870) is measured as meant, 9.87 s: a typed 9.95 or 9.99
// (9095, 9099) beats nothing, 9.87 equals it, 9.86 beats it.
TEST(RecordFlags, ARecordWithAThirdDigitCountsAsMeant)
{
    const struct {
        qint32 value;
        qint64 record;
        const char *unit;
        int sort;
        int flag;
    } cases[] = {
        {9095, 9870, "秒", 1, 0},     {9099, 9870, "秒", 1, 0},     {9090, 9870, "秒", 1, 0},
        {9087, 9870, "秒", 1, 1},     {9086, 9870, "秒", 1, 2},     {9088, 9870, "秒", 1, 0},
        // 9.875 s lies between 9.87 and 9.88.
        {9087, 9875, "秒", 1, 2},     {9088, 9875, "秒", 1, 0},
        // 12.30.120 minutes is 12.30.12.
        {750012, 750120, "分", 1, 1}, {750013, 750120, "分", 1, 0}, {750011, 750120, "分", 1, 2},
        // A length has no such part: 5.23.04 metres stays 5234.
        {5234, 5234, "米", 2, 1},     {5240, 5234, "米", 2, 2},     {5230, 5234, "米", 2, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordFlag(c.value, c.record, QString::fromUtf8(c.unit), c.sort), c.flag)
            << c.value << " against " << c.record << c.unit;
}

TEST(ComponentPoints, WorkedExamples)
{
    const QString sprint = QStringLiteral("25.4347*(18-T)^1.81");
    struct Case {
        const char *formula;
        qint32 stored;
        const char *unit;
        qint32 points;
    };
    const Case cases[] = {
        {"25.4347*(18-T)^1.81", 12034, "秒", 586},
        {"25.4347*(18-T)^1.81", 11060, "秒", 732},
        {"25.4347*(18-T)^1.81", 12000, "秒", 651},
        {"25.4347*(18-T)^1.81", 18000, "秒", 0},
        {"25.4347*(18-T)^1.81", 0, "秒", 4758},
        {"25.4347*(18-t)^1.81", 12034, "秒", 0},
        {"2*(10-3)^2", 5, "个", 50},
        {"0.5*(d-200)^1", 4560, "米", 128},
        {"(18-T)^1.81", 12034, "秒", 0},
        {"25.4347*(18-T)", 12034, "秒", 0},
        {"", 35, "个", 35},
        {"", 2 * 60000 + 15 * 1000 + 34, "分", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kz::combined::formulaPoints(QString::fromUtf8(c.formula), c.stored, QString::fromUtf8(c.unit)), c.points)
            << c.formula << " " << c.stored;
    (void)sprint;
}

TEST(GridTexts, PointsClassLabelsHeatsAndTimes)
{
    const std::pair<qint64, const char *> points[] = {
        {1200, "12分"}, {750, "7.5分"}, {533, "5.33分"}, {50, "0.5分"}, {33, "0.33分"}, {0, "0分"}};
    for (const auto &[h, text] : points)
        EXPECT_EQ(pointsText(h), QString::fromUtf8(text)) << h;

    EXPECT_EQ(classLabel("初一", 4, 3, "班"), QStringLiteral("初一(3)班"));
    EXPECT_EQ(classLabel("初一", 1, 1, "班"), QStringLiteral("初一"));
    EXPECT_EQ(classLabel("初一", 0, 2, "班"), QStringLiteral("初一"));

    EXPECT_EQ(heatItems(3), (QStringList{"第1组/共3组", "第2组/共3组", "第3组/共3组"}));
    EXPECT_TRUE(heatItems(0).isEmpty());

    // Track rounds run by time of day, read by core's one rule: 9:00 before 10:30.
    using kz::sessions::timeOfDay;
    EXPECT_LT(*timeOfDay("9:00"), *timeOfDay("10:30"));
    EXPECT_EQ(timeOfDay("14:05"), 14 * 60 + 5);
    EXPECT_FALSE(timeOfDay("").has_value());
    EXPECT_FALSE(timeOfDay("上午").has_value());
}

}  // namespace
}  // namespace validation_test
