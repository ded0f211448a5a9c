// Building one record's line: header, thread part and message. Plain
// functions of their values, free of Windows headers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "line/local_time.h"

namespace Taquil {

// A record on disk is at most this many bytes; the buffer adds room for the
// terminating NUL, which is never written.
constexpr size_t kLineCapacity = 4093;
constexpr size_t kLineBufferSize = 4096;

// Level names indexed by severity; every name but "unknown" is five wide.
extern const char* const LevelNames[7];

// The name for a severity, "unknown" for one outside 1 to 6.
const char* LevelName(int32_t severity);

// The text after the last '/' or '\\' of `path`; "" for a null path.
const char* SourceBaseName(const char* path);

// What a header leaves of its line: room for the longest thread part,
// "tid:2147483647, ", and the longest line end, "\r\n".
constexpr size_t kHeaderReserve = 16 + 2;

// The length of `text` up to `limit`.
size_t BoundedLength(const char* text, size_t limit);

// Shares `room` between the sizes of two names: each keeps as much as it
// has of half the room, and what one leaves the other may take.
void ShareRoom(size_t room, size_t& first, size_t& second);

// Writes the header's stamp, "[%04d-%02d-%02dT%02d:%02d:%02d:%03d ", at
// most `capacity` bytes, and returns the bytes written.
size_t FormatStamp(char* out, size_t capacity, const LocalTime& time);

// Writes "[%04d-%02d-%02dT%02d:%02d:%02d:%03d %s %s %s:%d] " into `out`,
// the start of a line of `capacity` bytes, and returns the bytes written.
// No NUL is added. A null `name` shows as "". The channel name and the
// source name are cut, each keeping at least half of what is left to them
// unless the other needs less, so that the header leaves kHeaderReserve
// bytes of the capacity; a capacity too small for the rest of the header
// cuts it there.
size_t FormatHeader(char* out, size_t capacity, const LocalTime& time, int32_t severity,
                    const char* name, const char* source_base, int32_t line);

// The header's part after its stamp, "%s %s %s:%d] ", cut as FormatHeader
// cuts it, written at `out + stamp_length` behind a stamp of that length
// at `out`, the start of a line of `capacity` bytes; returns the bytes of
// the line written, the stamp's among them. The line is made before its
// time is known, and the stamp goes in front of it afterwards.
size_t FormatHeaderAfterStamp(char* out, size_t capacity, size_t stamp_length, int32_t severity,
                              const char* name, const char* source_base, int32_t line);

// Writes "tid:%d, " when `thread_id` is above 0, at most `capacity` bytes.
size_t FormatThreadPart(char* out, size_t capacity, int32_t thread_id);

}  // namespace Taquil
