// Random draw orders and the program's random source: the pick rule, the
// mirrored repetition for the next heat, the mirror on a coincidence with
// the remembered order, and injecting a fixed source.
#include "core/draworder.h"
#include "core/random.h"
#include "module1_test_util.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace draworder_test {
namespace {

using Module1::randorder;

QString orderText(std::initializer_list<int> numbers)
{
    QString s;
    for (const int n : numbers)
        s += QString::number(n) + "\r\n";
    return s;
}

std::vector<int> numbersOf(const QString &text)
{
    QStringList pieces = text.split("\r\n");
    EXPECT_EQ(pieces.last(), "") << "the last number is followed by CR LF";
    pieces.removeLast();
    std::vector<int> out;
    for (const QString &p : pieces)
        out.push_back(p.toInt());
    return out;
}

// The generator numbers that make the pick rule take the numbers of want
// (a permutation of lo..hi) in that order.
std::deque<double> drawing(std::vector<int> want)
{
    std::vector<int> pool = want;
    std::sort(pool.begin(), pool.end());
    std::deque<double> r;
    for (const int x : want) {
        const auto it = std::find(pool.begin(), pool.end(), x);
        const int m = int(pool.size()) - 1;
        r.push_back(m == 0 ? 0.0 : double(it - pool.begin()) / m);
        pool.erase(it);
    }
    return r;
}

// Installs a source that hands out the given numbers, then fails the test.
class Scripted {
public:
    explicit Scripted(std::deque<double> numbers)
        : numbers_(std::move(numbers)), scope_([this] { return take(); })
    {
    }
    std::size_t left() const { return numbers_.size(); }

private:
    double take()
    {
        if (numbers_.empty()) {
            ADD_FAILURE() << "more random numbers drawn than scripted";
            return 0;
        }
        const double v = numbers_.front();
        numbers_.pop_front();
        return v;
    }
    std::deque<double> numbers_;
    kz::rnd::ScopedSource scope_;
};

class RandOrder : public ::testing::Test {
protected:
    QString lastorder;  // the remembered order of the draw under test
};

TEST_F(RandOrder, OneNumberNeedsNoDrawAndKeepsTheRememberedOrder)
{
    Scripted none({});  // any draw fails the test
    lastorder = orderText({3, 1, 2});
    EXPECT_EQ(randorder(4, 4, 1, 2, lastorder), "4\r\n");
    EXPECT_EQ(randorder(0, 0, 1, 1, lastorder), "1\r\n");
    EXPECT_EQ(randorder(-7, 1, 1, 1, lastorder), "1\r\n");
    EXPECT_EQ(lastorder, orderText({3, 1, 2}));
}

TEST_F(RandOrder, RangeIsNormalised)
{
    struct Row {
        qint16 lo, hi;
        int first, last;
    };
    const Row rows[] = {{5, 2, 2, 5}, {0, 3, 1, 3}, {-3, 2, 1, 2}, {3, -1, 1, 3}, {2, 2, 2, 2}};
    for (const Row &r : rows) {
        std::vector<int> got = numbersOf(randorder(r.lo, r.hi, 0, 0, lastorder));
        std::sort(got.begin(), got.end());
        std::vector<int> want;
        for (int x = r.first; x <= r.last; ++x)
            want.push_back(x);
        EXPECT_EQ(got, want) << r.lo << ".." << r.hi;
    }
}

TEST_F(RandOrder, PickTakesRoundedPositionHalvesToEven)
{
    // First pick of 1..5: position round-half-even(4 r) of the pool 1..5.
    struct Row {
        double r;
        int first;
    };
    const Row rows[] = {{0.0, 1},   {0.124, 1}, {0.125, 1}, {0.126, 2}, {0.375, 3},
                        {0.5, 3},   {0.625, 3}, {0.626, 4}, {0.874, 4}, {0.875, 5},
                        {0.9999, 5}};
    for (const Row &row : rows) {
        // Later picks with r = 0 take the rest from the front of the pool.
        Scripted src({row.r, 0, 0, 0, 0});
        std::vector<int> want{row.first};
        for (int x = 1; x <= 5; ++x)
            if (x != row.first)
                want.push_back(x);
        EXPECT_EQ(numbersOf(randorder(1, 5, 0, 0, lastorder)), want) << "r = " << row.r;
    }
    // Two left: r = 0.5 rounds to position 0, anything above to position 1.
    Scripted half({0.5, 0});
    EXPECT_EQ(randorder(1, 2, 0, 0, lastorder), orderText({1, 2}));
    Scripted above({0.51, 0});
    EXPECT_EQ(randorder(1, 2, 0, 0, lastorder), orderText({2, 1}));
}

TEST_F(RandOrder, StrayGeneratorNumbersStillGiveAnOrder)
{
    for (const double bad : {-0.5, 1.0, 7.0, std::nan("")}) {
        Scripted src({bad, bad, bad, bad, bad});
        std::vector<int> got = numbersOf(randorder(1, 5, 0, 0, lastorder));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5})) << bad;
    }
}

TEST_F(RandOrder, FreshDrawWithoutRememberedOrder)
{
    Scripted src(drawing({2, 1, 3}));
    EXPECT_EQ(randorder(1, 3, 0, 0, lastorder), orderText({2, 1, 3}));
    EXPECT_EQ(lastorder, "");
    Scripted again(drawing({2, 1, 3}));
    EXPECT_EQ(randorder(1, 3, 1, 2, lastorder), orderText({2, 1, 3}));
    EXPECT_EQ(lastorder, orderText({2, 1, 3}));
}

TEST_F(RandOrder, NextHeatOfTheSameSizeRepeatsTheOrderMirrored)
{
    for (const std::vector<int> &draw : {std::vector<int>{1, 2, 3}, {2, 1, 3}, {3, 2, 1}}) {
        lastorder = orderText({3, 1, 2});
        Scripted src(drawing(draw));
        EXPECT_EQ(randorder(1, 3, 1, 2, lastorder), orderText({1, 3, 2}));
        EXPECT_EQ(lastorder, orderText({1, 3, 2}));
    }
}

TEST_F(RandOrder, HeatsOfARoundAlternateBetweenAPatternAndItsMirror)
{
    // Lanes 2..7 of an eight-lane track, heats 1 to 4 of six athletes each.
    Scripted src(drawing({4, 2, 7, 5, 3, 6}));
    const QString heat1 = randorder(2, 7, 1, 1, lastorder);
    EXPECT_EQ(heat1, orderText({4, 2, 7, 5, 3, 6}));
    Scripted rest({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // drawn, then discarded
    EXPECT_EQ(randorder(2, 7, 1, 2, lastorder), orderText({5, 7, 2, 4, 6, 3}));
    EXPECT_EQ(randorder(2, 7, 1, 3, lastorder), heat1);
    EXPECT_EQ(randorder(2, 7, 1, 4, lastorder), orderText({5, 7, 2, 4, 6, 3}));
}

TEST_F(RandOrder, FreshDrawIsMirroredWhenItRepeatsTheEndsOfTheRememberedOrder)
{
    struct Row {
        qint16 remember, heat;
        std::vector<int> draw, result;
    };
    const Row rows[] = {
        {0, 0, {2, 1, 3}, {2, 3, 1}},  // 1 (= lo) repeated at position 1
        {1, 1, {2, 1, 3}, {2, 3, 1}},
        {0, 0, {3, 2, 1}, {1, 2, 3}},  // 3 (= hi) repeated at position 0
        {0, 0, {1, 2, 3}, {1, 2, 3}},  // no repetition
        {0, 0, {3, 1, 2}, {1, 3, 2}},  // first coincidence wins; mirrored once only
        {1, 1, {2, 3, 1}, {2, 3, 1}},  // 2 at position 2 would not count anyway
    };
    for (const Row &r : rows) {
        lastorder = orderText({3, 1, 2});
        Scripted src(drawing(r.draw));
        QString want;
        for (const int x : r.result)
            want += QString::number(x) + "\r\n";
        EXPECT_EQ(randorder(1, 3, r.remember, r.heat, lastorder), want);
        EXPECT_EQ(lastorder, r.remember == 1 ? want : orderText({3, 1, 2}));
    }
}

TEST_F(RandOrder, RememberedOrderOfAnotherSizeIsOnlyCompared)
{
    // Four remembered numbers and a heat of three: no repetition, but the
    // first three positions are compared (1 = lo at position 1).
    lastorder = orderText({4, 1, 2, 3});
    Scripted src(drawing({2, 1, 3}));
    EXPECT_EQ(randorder(1, 3, 1, 2, lastorder), orderText({2, 3, 1}));

    // Two remembered numbers and a heat of five: positions beyond the two
    // are not compared (1 at position 4 is no coincidence).
    lastorder = orderText({1, 5});
    Scripted src2(drawing({2, 3, 4, 5, 1}));
    EXPECT_EQ(randorder(1, 5, 0, 0, lastorder), orderText({2, 3, 4, 5, 1}));
}

TEST_F(RandOrder, RememberedOrderOfAnotherRangeIsNotMirroredOutOfRange)
{
    // Lanes 4..5 of one venue remembered; the next heat has lanes 2..3 of
    // another. Mirroring 4, 5 with 2 + 3 would give lanes 1 and 0.
    lastorder = orderText({4, 5});
    Scripted src(drawing({3, 2}));
    EXPECT_EQ(randorder(2, 3, 1, 2, lastorder), orderText({3, 2}));
    EXPECT_EQ(lastorder, orderText({3, 2}));
}

TEST_F(RandOrder, TopOfTheSixteenBitRange)
{
    // lo + hi exceeds 16 bits here; the mirror must not wrap.
    lastorder = orderText({32767, 32766});
    Scripted src(drawing({32766, 32767}));
    EXPECT_EQ(randorder(32766, 32767, 1, 2, lastorder), orderText({32766, 32767}));
    // Now 32766, 32767 is remembered: a draw repeating lo at 0 is mirrored.
    Scripted src2(drawing({32766, 32767}));
    EXPECT_EQ(randorder(32767, 32766, 0, 0, lastorder), orderText({32767, 32766}));
}

TEST_F(RandOrder, EndsAreFirstHalfAsOftenAsTheMiddle)
{
    // The real generator, reseeded by every call.
    const int draws = 40000;
    std::vector<int> first(6, 0);
    for (int i = 0; i < draws; ++i) {
        const std::vector<int> order = numbersOf(randorder(1, 5, 0, 0, lastorder));
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5}));
        ++first[std::size_t(order.front())];
    }
    for (int n = 1; n <= 5; ++n) {
        const double share = double(first[std::size_t(n)]) / draws;
        const double expected = (n == 1 || n == 5) ? 0.125 : 0.25;
        EXPECT_NEAR(share, expected, 0.015) << "number " << n;
    }
}

TEST(Random, InjectedSourceOutlivesReseedAndIsRestored)
{
    {
        kz::rnd::ScopedSource fixed([] { return 0.25; });
        kz::rnd::reseed();
        EXPECT_EQ(kz::rnd::next(), 0.25);
        {
            kz::rnd::ScopedSource inner([] { return 0.75; });
            EXPECT_EQ(kz::rnd::next(), 0.75);
        }
        EXPECT_EQ(kz::rnd::next(), 0.25);
    }
    kz::rnd::setSource([] { return 0.5; });
    kz::rnd::reseed();
    EXPECT_EQ(kz::rnd::next(), 0.5);
    kz::rnd::resetSource();
    double low = 1, high = 0;
    for (int i = 0; i < 10000; ++i) {
        const double v = kz::rnd::next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
}

TEST(Random, ReseedsInQuickSuccessionDoNotRepeatTheSequence)
{
    std::vector<double> firsts;
    for (int i = 0; i < 50; ++i) {
        kz::rnd::reseed();
        firsts.push_back(kz::rnd::next());
    }
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
}

}  // namespace
}  // namespace draworder_test
