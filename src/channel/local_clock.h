// Where the record writer reads the local time. Tests pass a clock of their
// own to give the writer a date, a change of day or midnight.
#pragma once

#include <atomic>
#include <cstdint>

#include "line/calendar.h"
#include "line/local_time.h"

namespace Taquil {

using LocalClock = void (*)(LocalTime& now);

// The system's local clock: what GetLocalTime gives, read for less.
void ReadSystemLocalTime(LocalTime& now);

// Local time as the UTC time plus the local offset, which is read from
// the local clock once a UTC minute: offsets are whole minutes and change
// only at whole minutes, so within one UTC minute the sum is what the
// local clock itself would give. Safe for any number of threads.
class LocalTimeCache {
public:
    using UtcClock = uint64_t (*)();

    constexpr LocalTimeCache(UtcClock utc, LocalClock local) : read_utc(utc), read_local(local) {}

    void Read(LocalTime& now);

private:
    void Refresh();

    UtcClock read_utc;
    LocalClock read_local;
    // The UTC minute whose offset is known in the low 48 bits, the offset
    // in minutes in the high 16; 0 before the first reading.
    std::atomic<uint64_t> minute_and_offset{0};
};

}  // namespace Taquil
