// A record's whole line, in the channel's layout. It is made in two steps,
// so that the calling thread does the formatting before it takes any of the
// channel's locks: MakeRecordLine makes everything but the time stamp and
// the sequence number, which StampRecordLine writes under the lock, in the
// order of the file, into the room kept in front of the rest. Free of
// Windows headers.
//
// The classic layout:
//   [2026-12-31T21:42:09:123 info  net main.cpp:42] tid:5120, Order accepted
// with "+01:00" or "Z" after the milliseconds when the stamps are local
// with offset or UTC. The JSON layout, one object a line, names in this
// order:
//   {"time":"2026-12-31T21:42:09.123+01:00","seq":17,"level":"info",
//    "channel":"net","source":"main.cpp","line":42,"pid":4711,"tid":5120,
//    "msg":"Order accepted"}
// and "\r\n"; the time always with its offset, or "Z" when the stamps are
// UTC. Channel, source and message are converted from the ANSI code page
// to UTF-8 and escaped; the message's own final line end is not part of
// "msg"; a message cut to keep the line within kLineCapacity ends the
// object with ,"cut":true after "msg".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "line/line_format.h"
#include "line/message_text.h"
#include "line/local_time.h"
#include "line/time_stamp.h"

namespace Taquil {

// How a record's line is laid out.
enum class LineLayout : int32_t {
    kClassic = 1,  // "[time level channel source:line] tid:N, message"
    kJson = 2,     // one JSON object a line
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

// Room in front of the rest of a line for the part written under the
// lock: the longest JSON start, {"time":"<stamp>","seq":<20 digits>,
constexpr size_t kStampRoom = 72;

// One record's line while it is made. A line is at most kLineCapacity
// bytes, stamp included.
struct RecordLine {
    RecordLine() = default;
    RecordLine(const RecordLine&) = delete;
    RecordLine& operator=(const RecordLine&) = delete;

    char bytes[kStampRoom + kLineBufferSize];
    size_t rest_size = 0;             // bytes from bytes + kStampRoom on
    const char* message = nullptr;    // the message as the host made it, NUL-terminated
    LineLayout layout = LineLayout::kClassic;
    TimeStamps stamps = TimeStamps::kLocal;
    // Where the JSON layout keeps the message as the host made it, beside
    // the line that holds it converted and escaped: kLineBufferSize bytes,
    // or null, and then it shares `bytes` with the line, which keeps about
    // half of a long message.
    char* host_message = nullptr;
};

// A line with the memory the JSON layout keeps the host's message in.
struct JsonRecordLine : RecordLine {
    JsonRecordLine() { host_message = message_memory; }

    char message_memory[kLineBufferSize];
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
