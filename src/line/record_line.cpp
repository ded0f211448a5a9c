#include "line/record_line.h"

#include <cstring>

namespace Taquil {

namespace {

// "[YYYY-MM-DDTHH:MM:SS:mmm": the classic stamp without its offset, and
// the offset forms that may follow it inside the brackets.
constexpr size_t kClassicStampLength = 24;
constexpr size_t kOffsetLength = 6;  // "+hh:mm"

size_t ClassicStampLength(TimeStamps stamps) {
    switch (stamps) {
    case TimeStamps::kLocalWithOffset:
        return kClassicStampLength + kOffsetLength;
    case TimeStamps::kUtc:
        return kClassicStampLength + 1;
    default:
        return kClassicStampLength;
    }
}

}  // namespace

void MakeRecordLine(const RecordFields& fields, const char* format, va_list args, const CrtFormatter& crt,
                    RecordLine& out) {
    out.layout = fields.layout;
    out.stamps = fields.stamps;
    // The header is made with a stand-in time whose stamp is the plain
    // stamp's width; the stamp itself comes under the lock.
    const size_t stamp = ClassicStampLength(fields.stamps);
    const size_t capacity = kLineCapacity - (stamp - kClassicStampLength);
    char* start = out.bytes + kStampRoom - kClassicStampLength;
    const LocalTime stand_in = {0, 0, 0, 0, 0, 0, 0};
    size_t used = FormatHeader(start, capacity, stand_in, fields.severity, fields.channel,
                               SourceBaseName(fields.source_file), fields.line);
    used += FormatThreadPart(start + used, capacity - used, static_cast<int32_t>(fields.thread_id));
    out.message = start + used;
    va_list copy;
    va_copy(copy, args);
    used += FormatMessageText(start + used, capacity - used, format, copy, crt);
    va_end(copy);
    out.rest_size = used - kClassicStampLength;
}

const char* StampRecordLine(RecordLine& line, const LocalTime& time, uint64_t, size_t& size) {
    char stamp[kStampRoom];
    const size_t plain = FormatHeader(stamp, kClassicStampLength, time, 0, nullptr, nullptr, 0);
    size_t length = plain < kClassicStampLength ? plain : kClassicStampLength;
    if (line.stamps == TimeStamps::kLocalWithOffset) {
        const int32_t offset = time.utc_offset_minutes;
        const uint32_t magnitude = static_cast<uint32_t>(offset < 0 ? -offset : offset);
        stamp[length++] = offset < 0 ? '-' : '+';
        stamp[length++] = static_cast<char>('0' + magnitude / 600 % 10);
        stamp[length++] = static_cast<char>('0' + magnitude / 60 % 10);
        stamp[length++] = ':';
        stamp[length++] = static_cast<char>('0' + magnitude % 60 / 10);
        stamp[length++] = static_cast<char>('0' + magnitude % 10);
    } else if (line.stamps == TimeStamps::kUtc) {
        stamp[length++] = 'Z';
    }
    char* start = line.bytes + kStampRoom - length;
    std::memcpy(start, stamp, length);
    size = length + line.rest_size;
    return start;
}

}  // namespace Taquil
