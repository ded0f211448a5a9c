// A reading of the local clock, in calendar fields. Free of Windows headers.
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
};

}  // namespace Taquil
