// libFuzzer target: the calendar arithmetic over any tick count before the
// year 9000. Every field must lie in its range, the fields must give back
// the same ticks, and the minute form must agree with the tick form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "line/calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    static const uint64_t end = Taquil::TicksFromLocalTime(Taquil::LocalTime{9000, 1, 1, 0, 0, 0, 0});
    const uint64_t ticks = raw % end;

    Taquil::LocalTime t;
    Taquil::LocalTimeFromTicks(ticks, t);
    static const int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 1601 || t.year > 8999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDaysIn[t.month - 1] ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.millisecond < 0 || t.millisecond > 999) {
        std::abort();
    }
    const uint64_t back = Taquil::TicksFromLocalTime(t);
    // The fields keep milliseconds: the ticks below one are lost.
    if (back != ticks - ticks % Taquil::kTicksPerMillisecond) std::abort();

    const uint64_t minute = ticks / Taquil::kTicksPerMinute;
    Taquil::LocalTime m;
    Taquil::LocalTimeFromMinute(static_cast<uint32_t>(minute),
                                static_cast<uint32_t>(ticks - minute * Taquil::kTicksPerMinute), m);
    if (std::memcmp(&m, &t, sizeof m) != 0) std::abort();
    return 0;
}
