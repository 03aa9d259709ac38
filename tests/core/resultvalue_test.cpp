// Result values: dotted texts to result integers and back, per unit, and the
// self-describing texts of imported tables, in the forms that hand their
// problems back ("数据非法,自动取整!"; the desktop's forms that show them in
// boxes: tests/desktop/resultvalue_test.cpp).
#include "core/resultvalue.h"
#include "module1_test_util.h"

#include <limits>
#include <vector>

namespace resultvalue_test {
namespace {

using module1test::expectProblem;

const QString kRounded = QStringLiteral("数据非法,自动取整!");
const char *const kUnits[] = {"米", "厘米", "秒", "分", "时", "千克", "个", "次", "圈"};

struct EncodeRow {
    const char *text;
    const char *unit;
    qint32 value;
    bool rounded = false;  // "数据非法,自动取整!" is handed back
};

TEST(Cjtoint, PartsAreWholeNumbersWeightedByUnit)
{
    const EncodeRow rows[] = {
        {"5.23", "米", 5230},
        {"5.2", "米", 5020},  // 2 centimetres
        {"5..4", "米", 5004},
        {"5.23.04", "米", 5234},
        {"5", "米", 5000},
        {"123.4", "厘米", 1234},
        {"123.04", "厘米", 1234},
        {"12.34", "秒", 12034},
        {"12.5", "秒", 12005},
        {"12.05", "秒", 12005},
        {"12.50", "秒", 12050},
        {"12.34.56", "秒", 12034},  // parts beyond the unit are ignored
        {"1.05.23", "分", 65023},
        {"3.00.07", "分", 180007},
        {"1.02.03.45", "时", 3723045},
        {"2.00.02", "时", 7202000},
        {"5.5", "千克", 5005},
        {"5.500", "千克", 5500},
        {"12", "个", 12},
        {"12.5", "个", 12},
        {"12.5", "次", 12},
        {"3", "圈", 3},
        {"3.5", "圈", 3, true},
        {"2.5", "圈", 2, true},
        {".", "圈", 0, true},
        {"5.23", " 米", 5, true},  // the unit is compared exactly
        {"", "秒", 0},
        {"", "圈", 0},
        {"0", "秒", 0},
        {"-5", "秒", 0},     // a negative total gives 0
        {"1.-5000", "秒", 0},
        {"5.-3", "秒", 4997},
        {"-3", "个", 0},
        {"12a.3", "秒", 12003},  // a part is read up to its first non-digit
        {"x", "秒", 0},
        {"a.b", "米", 0},
        {"+5", "秒", 5000},
        // The qint32 limits: 596 hours fit, 597 do not.
        {"596", "时", 2145600000},
        {"596.31.23.647", "时", 2147483647},
        {"596.31.23.648", "时", 0},
        {"597", "时", 0},
        {"2147483647", "个", 2147483647},
        {"2147483648", "个", 0},
        {"99999999999999999999", "秒", 0},
        {"1.99999999999999999999", "秒", 0},
        {"-99999999999999999999.5", "秒", 0},
    };
    for (const EncodeRow &r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + r.unit);
        EXPECT_EQ(expectProblem(r.rounded ? kRounded : QString(),
                                [&](kz::Problems &p) {
                                    return Module1::cjtoint(QString::fromUtf8(r.text), QString::fromUtf8(r.unit), p);
                                }),
                  r.value);
    }
}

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

TEST(Inttocj, EveryDisplayTextReadsBackToTheSameInteger)
{
    kz::ui::Script script;  // no box may appear
    kz::Problems problems;
    std::vector<qint32> values{1, 5, 9, 10, 99, 100, 999, 1000, 1001, 59999, 60000, 3599999, 3600000,
                               std::numeric_limits<qint32>::max()};
    quint32 x = 12345;
    for (int i = 0; i < 2000; ++i) {  // a fixed spread over the whole range
        x = x * 1664525u + 1013904223u;
        values.push_back(qint32(x >> 1) >> (i % 31));
    }
    for (const char *u : kUnits) {
        const QString unit = QString::fromUtf8(u);
        for (const qint32 v : values) {
            if (v <= 0)
                continue;
            const QString text = Module1::inttocj(v, unit);
            ASSERT_EQ(Module1::cjtoint(text, unit, problems), v) << u << " " << v << " shown " << text.toStdString();
            // What the system writes, its readers take.
            ASSERT_EQ(kz::resultvalue::partProblem(text, unit), QString()) << u << " shown " << text.toStdString();
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(' ').toStdString();
}

// A value may be written in any word of its scale: each word's first part
// is a whole number of the next smaller word's first part.
TEST(UnitScale, EveryWordOfAScaleCountsInOneStoredScale)
{
    kz::Problems problems;
    for (const char *unit : {"时", "米"}) {
        const QStringList &scale = kz::resultvalue::unitScale(QString::fromUtf8(unit));
        ASSERT_GE(scale.size(), 2) << unit;
        for (qsizetype k = 0; k < scale.size(); ++k) {
            EXPECT_EQ(kz::resultvalue::unitScale(scale[k]), scale);
            EXPECT_EQ(Module1::cjtoint("1", scale[k], problems), kz::resultvalue::unitWeights(scale[k]).front());
        }
        for (qsizetype k = 0; k + 1 < scale.size(); ++k) {
            const qint32 larger = Module1::cjtoint("1", scale[k], problems);
            const qint32 smaller = Module1::cjtoint("1", scale[k + 1], problems);
            EXPECT_EQ(larger % smaller, 0) << scale[k].toStdString();
            EXPECT_EQ(Module1::cjtoint(QString::number(larger / smaller), scale[k + 1], problems), larger);
        }
    }
    EXPECT_EQ(kz::resultvalue::unitScale("秒").first(), "时");
    EXPECT_EQ(kz::resultvalue::unitScale("厘米").first(), "米");
    for (const char *unit : {"千克", "个", "次", "圈", ""})
        EXPECT_TRUE(kz::resultvalue::unitScale(QString::fromUtf8(unit)).isEmpty()) << unit;
    for (const char *unit : {"个", "次", "圈"})
        EXPECT_TRUE(kz::resultvalue::unitWeights(QString::fromUtf8(unit)).empty()) << unit;
    EXPECT_TRUE(problems.isEmpty());
}

// Values are compared as meant: a time an older file's records road stored
// with a third digit below the second ("9.870秒" as 9870, shown "9.870")
// counts as the value the competition window stores for the same time;
// what the window stores keeps its order, ten times its integer.
TEST(ComparedValue, AThirdDigitBelowTheSecondCountsAsMeant)
{
    using kz::resultvalue::comparedValue;
    kz::Problems problems;
    const struct {
        const char *stored;  // as the older road read it
        const char *meant;   // the same value as the window takes it
        const char *unit;
    } same[] = {
        {"9.870", "9.87", "秒"},           {"9.87", "9.87", "秒"},           {"0.100", "0.10", "秒"},
        {"59.990", "59.99", "秒"},         {"12.30.120", "12.30.12", "分"},  {"12.30.05", "12.30.05", "分"},
        {"1.02.03.450", "1.02.03.45", "时"}, {"5.23", "5.23", "米"},         {"5.23.4", "5.23.4", "米"},
        {"123.4", "123.4", "厘米"},        {"5.500", "5.500", "千克"},       {"150", "150", "次"},
    };
    for (const auto &c : same) {
        const QString unit = QString::fromUtf8(c.unit);
        const qint32 meant = Module1::cjtoint(QString::fromUtf8(c.meant), unit, problems);
        EXPECT_EQ(comparedValue(Module1::cjtoint(QString::fromUtf8(c.stored), unit, problems), unit),
                  comparedValue(meant, unit))
            << c.stored << c.unit;
        EXPECT_EQ(comparedValue(meant, unit), qint64(meant) * 10) << c.meant << c.unit;
    }
    // 9.875 s lies halfway between 9.87 and 9.88, and below 9.95 (9095).
    EXPECT_EQ(comparedValue(9875, "秒"), 90875);
    EXPECT_LT(comparedValue(9870, "秒"), comparedValue(9095, "秒"));
    EXPECT_GT(comparedValue(9870, "秒"), comparedValue(9086, "秒"));
    // A length, a weight and a combined event's points (no unit) as stored.
    for (const char *unit : {"米", "厘米", "千克", "个", ""})
        EXPECT_EQ(comparedValue(5870, QString::fromUtf8(unit)), 58700) << unit;
    EXPECT_EQ(comparedValue(0, "秒"), 0);
    EXPECT_TRUE(problems.isEmpty());
}

TEST(Strtocj, TextsThatCarryTheirOwnUnit)
{
    struct Row {
        const char *text;
        qint16 kind;
        qint32 value;
        const char *after;
        bool rounded = false;
    };
    const Row rows[] = {
        {"12.34 秒", 2, 12034, "12.34秒"},
        {"1 2 . 3 4 秒", 2, 12034, "12.34秒"},
        {"12.34", 2, 0, "12.34"},  // a bare number has no unit
        {"12", 2, 0, "12"},
        {"12.34.56", 2, 0, "12.34.56"},
        {"秒12", 2, 0, "秒12"},
        {"-5秒", 2, 0, "-5秒"},
        {"", 2, 0, ""},
        {"   ", 2, 0, ""},
        {".5秒", 2, 5, ".5秒"},
        {"12.秒", 2, 12000, "12.秒"},
        {"5.23米", 1, 5230, "5.23米"},
        {"1.05.23分", 2, 65023, "1.05.23分"},
        {"12.5个", 1, 12, "12.5个"},
        {"3.5圈", 1, 3, "3.5圈", true},
        {"597时", 2, 0, "597时"},
        {"88.5分", 3, 88, "88.5分"},
        {"1234.5分", 3, 1234, "1234.5分"},
        {"1235.5分", 3, 1236, "1235.5分"},
        {"1.5分", 3, 2, "1.5分"},
        {".5分", 3, 0, ".5分"},
        {"12.秒", 3, 12, "12.秒"},  // the unit is not looked at
        {"1.2.3分", 3, 0, "1.2.3分"},  // more than one point
        {"99999999999分", 3, 0, "99999999999分"},
        // Hand notations and full-width forms, read as the exchange table reads them.
        {"12秒34", 2, 12034, "12秒34"},
        {"2分35秒12", 2, 155012, "2分35秒12"},
        {"5米31厘米", 1, 5310, "5米31厘米"},
        {"１２．３４秒", 2, 12034, "１２．３４秒"},
        {"１２秒３４", 2, 12034, "１２秒３４"},
        {"12秒3秒", 2, 0, "12秒3秒"},  // a unit word twice
        {"35秒2分", 2, 0, "35秒2分"},  // out of its order
        {"12abc34", 2, 0, "12abc34"},  // no unit at the end
        {"3分45", 3, 0, "3分45"},      // points are one number
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.text) + " kind " + std::to_string(r.kind));
        QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(expectProblem(r.rounded ? kRounded : QString(),
                                [&](kz::Problems &p) { return Module1::strtocj(text, r.kind, p); }),
                  r.value);
        EXPECT_EQ(text, QString::fromUtf8(r.after));
    }
}

// The hint each unit's refusal ends with: one value in that unit and in
// another word of its scale.
const std::pair<const char *, const char *> kHints[] = {
    {"米", "“5.31米”或“531厘米”"},      {"厘米", "“185厘米”或“1.85米”"}, {"秒", "“75.12秒”或“1.15.12分”"},
    {"分", "“2.35.12分”或“155.12秒”"}, {"时", "“1.05.30时”或“65.30分”"}, {"千克", "“5.25千克”"},
};

QString spilled(const char *unit, const char *part, const char *place, int limit)
{
    QString hint;
    for (const auto &[u, h] : kHints)
        if (QString::fromUtf8(u) == QString::fromUtf8(unit))
            hint = QString::fromUtf8(h);
    return QStringLiteral("以“%1”为单位的成绩中，“%2”是%3，只能是0到%4，请写成%5。")
        .arg(QString::fromUtf8(unit), QString::fromUtf8(part), QString::fromUtf8(place), QString::number(limit), hint);
}

// Each part after the first stays below one of the place before it; a part
// beyond would carry into that place and store another value.
TEST(PartProblem, EachPartHeldToItsPlacesRange)
{
    EXPECT_EQ(kz::resultvalue::partProblem("1.85", "厘米"),
              "以“厘米”为单位的成绩中，“85”是毫米数，只能是0到9，请写成“185厘米”或“1.85米”。");
    struct Row {
        const char *number;
        const char *unit;
        const char *part = nullptr;  // the part refused; none: every part fits
        const char *place = nullptr;
        int limit = 0;
    };
    const Row rows[] = {
        // The spills found in the records: each would have been another value.
        {"1.85", "厘米", "85", "毫米数", 9},            // 9.05厘米
        {"185.55", "厘米", "55", "毫米数", 9},          // 190.05厘米
        {"5.31.55", "米", "55", "毫米数", 9},           // 5.36.05米
        {"2.75.12", "分", "75", "秒数", 59},            // 3.15.12
        // Each place at its last value and one beyond.
        {"185.9", "厘米"},
        {"185.09", "厘米"},
        {"185.10", "厘米", "10", "毫米数", 9},
        {"5.99.9", "米"},
        {"5.100", "米", "100", "厘米数", 99},
        {"5.99.10", "米", "10", "毫米数", 9},
        {"2.59.999", "分"},
        {"2.60", "分", "60", "秒数", 59},
        {"2.00.1000", "分", "1000", "秒以下的部分", 999},
        {"1.59.59.999", "时"},
        {"1.60", "时", "60", "分钟数", 59},
        {"1.59.60", "时", "60", "秒数", 59},
        {"1.59.59.1000", "时", "1000", "秒以下的部分", 999},
        {"12.999", "秒"},
        {"12.1000", "秒", "1000", "秒以下的部分", 999},
        {"5.999", "千克"},
        {"5.1000", "千克", "1000", "克数", 999},
        // The first part that breaks its range is named.
        {"1.75.75", "分", "75", "秒数", 59},
        {"5.120.10", "米", "120", "厘米数", 99},
        // Compared by value whatever the digits: leading zeros and many digits.
        {"185.0009", "厘米"},
        {"185.00010", "厘米", "00010", "毫米数", 9},
        {"1.99999999999999999999", "秒", "99999999999999999999", "秒以下的部分", 999},
        // Not its matter: the first part, empty parts, parts beyond the
        // unit's count, the counts and units outside the table.
        {"99999", "厘米"},
        {"2..5", "分"},
        {"1.", "厘米"},
        {"1.5.99", "厘米"},
        {"12.34.99", "秒"},
        {"12.5", "个"},
        {"12.99", "次"},
        {"3.99", "圈"},
        {"", "秒"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(kz::resultvalue::partProblem(QString::fromUtf8(r.number), QString::fromUtf8(r.unit)),
                  r.part ? spilled(r.unit, r.part, r.place, r.limit) : QString())
            << r.number << " " << r.unit;
}

// A hint shows forms that are taken: each reads in its own word, fits its
// places, and both name one value.
TEST(PartProblem, EveryHintNamesOneValueInFormsThatFit)
{
    kz::Problems problems;
    for (const auto &[u, h] : kHints) {
        const QString hint = QString::fromUtf8(h);
        QStringList forms = hint.split(QStringLiteral("”或“"));
        for (QString &f : forms)
            f.remove(QStringLiteral("“")).remove(QStringLiteral("”"));
        std::vector<qint32> values;
        for (const QString &f : forms) {
            qsizetype digits = f.size();
            while (digits > 0 && !(f[digits - 1].isDigit()))
                --digits;
            const QString number = f.left(digits), word = f.mid(digits);
            EXPECT_TRUE(word == QString::fromUtf8(u) || kz::resultvalue::unitScale(u).contains(word)) << h;
            EXPECT_EQ(kz::resultvalue::partProblem(number, word), QString()) << h;
            values.push_back(Module1::cjtoint(number, word, problems));
            EXPECT_GT(values.back(), 0) << h;
        }
        EXPECT_EQ(forms.first().endsWith(QString::fromUtf8(u)), true) << h;
        for (const qint32 v : values)
            EXPECT_EQ(v, values.front()) << h;
    }
    EXPECT_TRUE(problems.isEmpty());
}

// A text that carries its own unit is refused as well, with the same words,
// whether dotted or by hand.
TEST(Strtocj, APartBeyondItsPlaceGivesNoValue)
{
    const struct {
        const char *text;
        const char *unit;
        const char *part;
        const char *place;
        int limit;
    } rows[] = {
        {"1.85厘米", "厘米", "85", "毫米数", 9},   {"185.55厘米", "厘米", "55", "毫米数", 9},
        {"5.31.55米", "米", "55", "毫米数", 9},     {"2.75.12分", "分", "75", "秒数", 59},
        {"5米131厘米", "米", "131", "厘米数", 99},  {"2分75秒12", "分", "75", "秒数", 59},
        {"1时60分", "时", "60", "分钟数", 59},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(expectProblem(spilled(r.unit, r.part, r.place, r.limit),
                                [&](kz::Problems &p) { return Module1::strtocj(text, 2, p); }),
                  0);
    }
    // The points of a combined event are one number: nothing to spill.
    QString points = QStringLiteral("1.85分");
    EXPECT_EQ(expectProblem(QString(), [&](kz::Problems &p) { return Module1::strtocj(points, 3, p); }), 2);
}

}  // namespace
}  // namespace resultvalue_test
