// The calendar arithmetic on its own, free of Windows headers so that it
// also runs under the sanitizers: known dates, the leap-year rules, and
// every day from 1601 to 8999 one after the other, both ways.
#include "line/calendar.h"

#include <gtest/gtest.h>

#include <tuple>

namespace Taquil {
namespace {

// Puts the date and time into one tuple, so that a single check compares all seven fields.
auto Fields(const LocalTime& t) {
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

constexpr uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

TEST(Calendar, KnownDates) {
    struct Case { uint64_t ticks; LocalTime time; };
    // Ticks count from the start of 1601, ten million to the second. The third case adds 951782400
    // seconds to the ticks of 1970, which is 29 February 2000.
    const Case cases[] = {
        {0, {1601, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ull, {1970, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ull + 951782400ull * 10000000ull, {2000, 2, 29, 0, 0, 0, 0}},
        {116444736000000000ull + 1709251199999ull * kTicksPerMillisecond, {2024, 2, 29, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        LocalTime got;
        LocalTimeFromTicks(c.ticks, got);
        EXPECT_EQ(Fields(got), Fields(c.time)) << c.ticks;
        EXPECT_EQ(TicksFromLocalTime(c.time), c.ticks) << c.ticks;
    }
}

TEST(Calendar, LeapYearsByTheGregorianRules) {
    struct Case { int32_t year; bool leap; };
    for (const Case c : {Case{1700, false}, Case{1800, false}, Case{1900, false}, Case{2000, true}, Case{2023, false},
                         Case{2024, true}, Case{2100, false}, Case{2400, true}}) {
        LocalTime after_28_february;
        // One day added to noon on 28 February shows the rule: 2000 gives 29 February, 2100 gives
        // 1 March.
        LocalTimeFromTicks(TicksFromLocalTime(LocalTime{c.year, 2, 28, 12, 0, 0, 0}) + kTicksPerDay,
                           after_28_february);
        EXPECT_EQ(after_28_february.month, c.leap ? 2 : 3) << c.year;
        EXPECT_EQ(after_28_february.day, c.leap ? 29 : 1) << c.year;
    }
}

TEST(Calendar, EveryDayFollowsTheOneBeforeBothWays) {
    LocalTime previous;
    LocalTimeFromTicks(0, previous);
    const uint64_t end = TicksFromLocalTime(LocalTime{9000, 1, 1, 0, 0, 0, 0});
    // A different time of day each day, so that every field is taken apart.
    uint64_t within = 0;
    for (uint64_t day = kTicksPerDay; day < end; day += kTicksPerDay) {
        // The time of day moves on by 7 minutes and 1.234 seconds each day. The remainder keeps it
        // below one day, so that day + within stays on the day under test.
        within = (within + 7 * kTicksPerMinute + 1234 * kTicksPerMillisecond) % kTicksPerDay;
        LocalTime now;
        LocalTimeFromTicks(day + within, now);
        ASSERT_EQ(TicksFromLocalTime(now), day + within);
        const bool next_day = now.day == previous.day + 1 && now.month == previous.month && now.year == previous.year;
        // A month starts at day 1, and January must also bring the next year.
        const bool next_month = now.day == 1 && ((now.month == previous.month + 1 && now.year == previous.year) ||
                                                 (now.month == 1 && previous.month == 12 && now.year == previous.year + 1));
        ASSERT_TRUE(next_day || next_month) << now.year << "-" << now.month << "-" << now.day;
        previous = now;
    }
    // The loop stops before 1 January 9000, so the last day is 31 December 8999. The time of day
    // is taken from the result itself, so only the date is compared.
    EXPECT_EQ(Fields(previous), Fields(LocalTime{8999, 12, 31, previous.hour, previous.minute, previous.second,
                                                  previous.millisecond}));
}

}  // namespace
}  // namespace Taquil
