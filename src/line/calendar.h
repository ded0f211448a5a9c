// Calendar fields of FILETIME tick counts and back: plain arithmetic, free
// of Windows headers.
#pragma once

#include <cstdint>

#include "line/local_time.h"

namespace Taquil {

// FILETIME ticks: 100 ns since 1 January 1601.
constexpr uint64_t kTicksPerMillisecond = 10000;
constexpr uint64_t kTicksPerMinute = 60 * 1000 * kTicksPerMillisecond;

// Calendar fields of a tick count and back, in the proleptic Gregorian
// calendar from 1601, as FileTimeToSystemTime and SystemTimeToFileTime
// count them. Plain arithmetic, for dates before the year 9000.
void LocalTimeFromTicks(uint64_t ticks, LocalTime& out);
uint64_t TicksFromLocalTime(const LocalTime& time);

// Every field from the minute since 1601 and the ticks within that minute
// (below kTicksPerMinute): 32-bit arithmetic, for the clock's hot path.
void LocalTimeFromMinute(uint32_t minute, uint32_t ticks_within, LocalTime& out);

}  // namespace Taquil
