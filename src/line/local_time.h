// A reading of the local clock, in calendar fields, with the offset of
// local time from UTC at that instant. Free of Windows headers.
#pragma once

#include <cstdint>

namespace Taquil {

struct LocalTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
    // Local time less UTC, in minutes (+60 for UTC+01:00). A clock that
    // knows no zone leaves it 0: its times read as UTC.
    int32_t utc_offset_minutes = 0;
};

}  // namespace Taquil
