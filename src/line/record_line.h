// A record's whole line, in the channel's layout. It is made in two steps,
// so that the calling thread does the formatting before it takes any of the
// channel's locks: MakeRecordLine makes everything but the time stamp and
// the sequence number, which StampRecordLine writes under the lock, in the
// order of the file, into the room kept in front of the rest. Free of
// Windows headers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "line/line_format.h"
#include "line/message_text.h"
#include "line/local_time.h"

namespace Taquil {

// How a record's line is laid out.
enum class LineLayout : int32_t {
    kClassic = 1,  // "[time level channel source:line] tid:N, message"
    kJson = 2,     // one JSON object a line
};

// How a line states its time.
enum class TimeStamps : int32_t {
    kLocal = 1,            // local time, as the clock reads it
    kLocalWithOffset = 2,  // local time and its offset from UTC
    kUtc = 3,              // UTC, marked "Z"
};

// What a record's line is made of, but its time and sequence number.
struct RecordFields {
    int32_t severity = 0;
    const char* channel = nullptr;      // null shows as ""
    const char* source_file = nullptr;  // as the host passed it; its base name shows
    int32_t line = 0;
    uint32_t process_id = 0;
    uint32_t thread_id = 0;
    LineLayout layout = LineLayout::kClassic;
    TimeStamps stamps = TimeStamps::kLocal;
};

// Room in front of the rest of a line for the part written under the lock.
constexpr size_t kStampRoom = 64;

// One record's line while it is made. A line is at most kLineCapacity
// bytes, stamp included.
struct RecordLine {
    char bytes[kStampRoom + kLineBufferSize];
    size_t rest_size = 0;             // bytes from bytes + kStampRoom on
    const char* message = nullptr;    // the message as the host made it, NUL-terminated
    LineLayout layout = LineLayout::kClassic;
    TimeStamps stamps = TimeStamps::kLocal;
};

// Makes all of the line but its stamp, the message from `format` and
// `args` (read through a copy) by the platform's C run-time formatter.
void MakeRecordLine(const RecordFields& fields, const char* format, va_list args, RecordLine& out);

// The same with a formatter of the test's.
void MakeRecordLine(const RecordFields& fields, const char* format, va_list args, const CrtFormatter& crt,
                    RecordLine& out);

// Writes the stamp of `time` (and, in layouts that show it, `sequence`) in
// front of the rest, and returns the line's first byte; `size` is then its
// length.
const char* StampRecordLine(RecordLine& line, const LocalTime& time, uint64_t sequence, size_t& size);

}  // namespace Taquil
