#include "line/calendar.h"

namespace Taquil {

namespace {

// 32-bit, as the divisions of the ticks within a minute below, so that
// they stay 32-bit on i686.
constexpr uint32_t kTicksPerSecond = static_cast<uint32_t>(1000 * kTicksPerMillisecond);
constexpr uint32_t kMinutesPerDay = 24 * 60;
// Days from 1 January 1601 to 1 January 1970, and from 1 March of the year
// 0 to 1 January 1970: the civil-date arithmetic counts from the latter.
constexpr int32_t kDaysFrom1601To1970 = 134774;
constexpr int32_t kDaysFromYear0March = 719468;
constexpr int32_t kDaysPer400Years = 146097;

}  // namespace

void LocalTimeFromMinute(uint32_t minute, uint32_t ticks_within, LocalTime& out) {
    const int32_t z = static_cast<int32_t>(minute / kMinutesPerDay) - kDaysFrom1601To1970 + kDaysFromYear0March;
    const int32_t era = z / kDaysPer400Years;
    const int32_t day_of_era = z - era * kDaysPer400Years;
    const int32_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int32_t month_from_march = (5 * day_of_year + 2) / 153;
    const int32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    out.year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    out.month = month;
    out.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const uint32_t minute_of_day = minute % kMinutesPerDay;
    out.hour = static_cast<int32_t>(minute_of_day / 60);
    out.minute = static_cast<int32_t>(minute_of_day % 60);
    out.second = static_cast<int32_t>(ticks_within / kTicksPerSecond);
    out.millisecond = static_cast<int32_t>(ticks_within % kTicksPerSecond / static_cast<uint32_t>(kTicksPerMillisecond));
}

void LocalTimeFromTicks(uint64_t ticks, LocalTime& out) {
    const uint64_t minute = ticks / kTicksPerMinute;
    LocalTimeFromMinute(static_cast<uint32_t>(minute), static_cast<uint32_t>(ticks - minute * kTicksPerMinute), out);
}

uint64_t TicksFromLocalTime(const LocalTime& time) {
    const int32_t year = time.year - (time.month <= 2 ? 1 : 0);
    const int32_t era = year / 400;
    const int32_t year_of_era = year - era * 400;
    const int32_t day_of_year = (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
    const int32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const int64_t days = int64_t{era} * kDaysPer400Years + day_of_era - kDaysFromYear0March + kDaysFrom1601To1970;
    const int64_t minutes = days * kMinutesPerDay + time.hour * 60 + time.minute;
    return static_cast<uint64_t>(minutes) * kTicksPerMinute +
           static_cast<uint64_t>(time.second) * kTicksPerSecond +
           static_cast<uint64_t>(time.millisecond) * kTicksPerMillisecond;
}

}  // namespace Taquil
