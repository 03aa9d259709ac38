// The line a benchmark prints for a timed figure says which figure its limit
// bounds: the median, with the worst beside it, unbounded.
#include "benchtiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BenchLine, TheLimitIsSaidToBoundTheMedian)
{
    const struct {
        const char *what;
        std::vector<double> times;
        double limitMs;
        const char *line;
    } cases[] = {
        // A worst far past the limit beside a median within it.
        {"web page request", {3.5, 140.8, 2.25}, 50,
         "web page request: median 3.50 ms, worst 140.80 ms (limit 50 ms on the median)\n"},
        // A figure of one run.
        {"a step", {1234.5}, 2000, "a step: median 1234.50 ms, worst 1234.50 ms (limit 2000 ms on the median)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        kz::bench::report(c.what, c.times, c.limitMs);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}
