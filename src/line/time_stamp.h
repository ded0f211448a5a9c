// A line's time stamp: local time as the clock reads it, local time with
// its offset from UTC, or UTC. UTC is the local reading less its offset.
// Free of Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "line/local_time.h"

namespace Taquil {

// How a line states its time.
enum class TimeStamps : int32_t {
    kLocal = 1,            // local time, as the clock reads it
    kLocalWithOffset = 2,  // local time and its offset from UTC
    kUtc = 3,              // UTC, marked "Z"
};

// The classic stamp, "[YYYY-MM-DDTHH:MM:SS:mmm", and the offset ("+hh:mm")
// or the "Z" that may follow it.
constexpr size_t kClassicStampLength = 24;
constexpr size_t kOffsetLength = 6;
constexpr size_t kLongestClassicStamp = kClassicStampLength + kOffsetLength;

// The ISO 8601 stamp of the JSON layout, "YYYY-MM-DDTHH:MM:SS.mmm" and
// the offset or "Z".
constexpr size_t kIsoStampLength = 23;
constexpr size_t kLongestIsoStamp = kIsoStampLength + kOffsetLength;

// The UTC time of a local reading: its fields less its offset. A reading
// whose offset is 0, or whose fields are no date of the calendar, is
// returned as it is.
LocalTime UtcOf(const LocalTime& local);

// The bytes of the classic stamp of `local` in `stamps`.
size_t ClassicStampSize(TimeStamps stamps);

// Writes the classic stamp of `local` into `out`, which holds
// kLongestClassicStamp + 1 bytes, and returns its size (ClassicStampSize):
// the fields of local time, or of UTC for kUtc, as the classic header
// writes them, then the offset, "Z" or nothing.
size_t WriteClassicStamp(const LocalTime& local, TimeStamps stamps, char* out);

// Writes the ISO 8601 stamp of `local` into `out`: local time and its
// offset, or UTC and "Z" for kUtc. A field beyond its width is written as
// the nearest value that fits it, so the stamp keeps its shape. Returns
// its size, at most kLongestIsoStamp.
size_t WriteIsoStamp(const LocalTime& local, TimeStamps stamps, char* out);

}  // namespace Taquil
