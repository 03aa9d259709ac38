// The one reading of a meet's start date and days into half-day sessions,
// shared by the schedule page and the competition window.
#include "core/sessions.h"

#include <gtest/gtest.h>

namespace sessions_test {
namespace {

using namespace kz::sessions;

TEST(Sessions, LabelsFromStartDateAndDays)
{
    struct Case {
        const char *start, *days;
        QStringList labels;
    };
    const Case cases[] = {
        {"2026-10-11", "2", {"10月11日上午", "10月11日下午", "10月12日上午", "10月12日下午"}},
        {"2026-10-11", "1.5", {"10月11日上午", "10月11日下午", "10月12日上午"}},
        {"2026-09-30", "0.5", {"9月30日上午"}},
        // Every stored form of the date reads alike, month and day without zeros.
        {"2008/10/11", "1", {"10月11日上午", "10月11日下午"}},
        {"2008.10.11", "1", {"10月11日上午", "10月11日下午"}},
        {"2008-1-5", "0.5", {"1月5日上午"}},
        {" 2008-01-05 ", " 1 ", {"1月5日上午", "1月5日下午"}},
        // Across the end of a month and a year.
        {"2025-12-31", "1.5", {"12月31日上午", "12月31日下午", "1月1日上午"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sessionLabels(c.start, c.days), std::optional<QStringList>(c.labels)) << c.start << " " << c.days;
}

TEST(Sessions, NoSessionsFromWhatCannotBeRead)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2026-10-11", "0"},    {"2026-10-11", ""},      {"2026-10-11", "两天"}, {"2026-10-11", "-1"},
        {"2026-10-11", "0.2"},  {"2026-10-11", "1000"},  {"", "2"},            {"2026-13-01", "1"},
        {"2026-02-30", "1"},    {"2026/10-11", "1"},     {"2026年10月11日", "1"},
    };
    for (const auto &[start, days] : cases)
        EXPECT_FALSE(sessionLabels(start, days).has_value()) << start << " " << days;
    EXPECT_EQ(readStartDate("2008.10.11"), QDate(2008, 10, 11));
    EXPECT_FALSE(readStartDate("08-10-11").has_value());
    // Typed: month first as well, never a stored form's impossible day.
    const std::pair<const char *, QDate> typed[] = {{"10-12-2026", QDate(2026, 10, 12)},
                                                    {" 2008/8/18 ", QDate(2008, 8, 18)},
                                                    {"2-30-2026", QDate()},
                                                    {"10.12.2026", QDate()},
                                                    {"08-10-11", QDate()}};
    for (const auto &[text, date] : typed)
        EXPECT_EQ(parseStartDate(text).value_or(QDate()), date) << text;
}

TEST(Sessions, SessionTimes)
{
    // One rule for every time of day: one-digit minutes are minutes ("9:5"
    // is 09:05), blanks around it do not count, 24:00 is no time of day.
    const std::pair<const char *, int> times[] = {{"8:00", 480},   {"08:5", 485},  {"9:5", 545},     {"0:0", 0},
                                                  {"23:59", 1439}, {" 07:05 ", 425}, {"24:00", -1},  {"8:60", -1},
                                                  {"008:00", -1},  {"8:", -1},     {"８:00", -1},    {"8:00-9:00", -1},
                                                  {"8:0:0", -1},   {"-1:00", -1},  {"", -1}};
    for (const auto &[text, minutes] : times)
        EXPECT_EQ(timeOfDay(QString::fromUtf8(text)).value_or(-1), minutes) << text;
}

TEST(Sessions, SessionHoursFollowOneSpanRule)
{
    // The hours as the meet list and the data file hold them: two times of
    // day joined by "-", the end after the start. The wizard's two boxes
    // are judged by the same rule.
    struct Case {
        const char *span;
        int start, end;  // -1: refused
    };
    const Case cases[] = {
        {"8:00-11:00", 480, 660},   {"13:00-17:00", 780, 1020}, {"9:5-11:30", 545, 690},
        {" 7:30 - 11:00 ", 450, 660}, {"0:0-23:59", 0, 1439},     {"23:30-23:59", 1410, 1439},
        {"17:00-8:00", -1, -1},     {"9:00-9:00", -1, -1},      {"8:00-24:00", -1, -1},
        {"8:00", -1, -1},           {"8:00-", -1, -1},          {"-11:00", -1, -1},
        {"8:00-11:00-12:00", -1, -1}, {"8:00--11:00", -1, -1},  {"", -1, -1},
        {"8点-11点", -1, -1},
    };
    for (const Case &c : cases) {
        const auto whole = sessionHours(QString::fromUtf8(c.span));
        EXPECT_EQ(whole ? whole->start : -1, c.start) << c.span;
        EXPECT_EQ(whole ? whole->end : -1, c.end) << c.span;
        const QStringList parts = QString::fromUtf8(c.span).split(QLatin1Char('-'));
        if (parts.size() == 2) {
            EXPECT_EQ(sessionHours(parts[0], parts[1]).has_value(), whole.has_value()) << c.span;
        }
    }
}

}  // namespace
}  // namespace sessions_test
