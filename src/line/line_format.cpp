/*
 * Builds the text in front of a record's message into a buffer the caller owns, without a NUL and
 * without going past the capacity. FormatHeader writes the stamp and then hands its length to
 * FormatHeaderAfterStamp, which adds level, names and line number. That second step never looks at
 * the stamp's bytes, so they may be filled in later if their length is known. The lengths returned
 * tell the caller where the next part goes.
 */
#include "line/line_format.h"

#include <cstring>

#include "files/path_root.h"

namespace Taquil {

const char* const LevelNames[7] = {"unknown", "fatal", "error", "warn ", "info ", "trace", "debug"};

const char* LevelName(int32_t severity) {
    return severity >= 1 && severity <= 6 ? LevelNames[severity] : LevelNames[0];
}

const char* SourceBaseName(const char* path) {
    if (path == nullptr) return "";
    const char* base = path;
    for (const char* p = path; *p != '\0'; p = NextPathChar(p)) {
        // The result points into `path` and lives as long as it does; a path that ends in a
        // separator gives "".
        if (IsPathSeparator(*p)) base = p + 1;
    }
    return base;
}

namespace {

// Appends into a fixed region and silently stops at its end, so that a
// header made of names thousands of characters long is cut, never overrun.
struct BoundedWriter {
    char* out;
    size_t capacity;
    size_t used = 0;

    void Put(char c) {
        if (used < capacity) out[used++] = c;
    }
    void Put(const char* text) {
        while (*text != '\0' && used < capacity) out[used++] = *text++;
    }
    void Put(const char* text, size_t length) {
        // The subtraction relies on `used` never being above `capacity`; code that sets `used` by
        // hand has to keep to that.
        const size_t copied = length < capacity - used ? length : capacity - used;
        std::memcpy(out + used, text, copied);
        used += copied;
    }
    // Decimal as printf's "%0<width>d" writes it: the sign counts toward the
    // width and zeros fill between the sign and the digits.
    void PutNumber(int32_t value, int width) {
        // Negating in unsigned arithmetic keeps INT32_MIN defined: its magnitude, 2147483648,
        // still fits the ten digits below.
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        int length = count + (value < 0 ? 1 : 0);
        if (value < 0) Put('-');
        // For -5 at width 4, `length` is 2, so two zeros follow the sign: "-005". A number longer
        // than its width is written whole.
        for (int i = length; i < width; ++i) Put('0');
        while (count > 0) Put(digits[--count]);
    }
};

// "[YYYY-MM-DDTHH:MM:SS:mmm " as PutNumber would write it, for the usual
// case of every field within its width; straight-line code, which costs
// least right after the previous record's WriteFile has left the branch
// predictors cold.
constexpr size_t kStampLength = 25;

// The casts turn a negative field into a huge value, so one comparison per field rejects both ends
// of the range.
bool StampFitsWidths(const LocalTime& t) {
    return static_cast<uint32_t>(t.year) <= 9999 && static_cast<uint32_t>(t.month) <= 99 &&
           static_cast<uint32_t>(t.day) <= 99 && static_cast<uint32_t>(t.hour) <= 99 &&
           static_cast<uint32_t>(t.minute) <= 99 && static_cast<uint32_t>(t.second) <= 99 &&
           static_cast<uint32_t>(t.millisecond) <= 999;
}

void PutTwoDigits(char* out, uint32_t value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

// Writes exactly kStampLength bytes at fixed offsets, with no bounds check; a field outside what
// StampFitsWidths accepts would yield characters that are not digits.
void PutStamp(char* out, const LocalTime& t) {
    const uint32_t year = static_cast<uint32_t>(t.year);
    const uint32_t millisecond = static_cast<uint32_t>(t.millisecond);
    out[0] = '[';
    PutTwoDigits(out + 1, year / 100);
    PutTwoDigits(out + 3, year % 100);
    out[5] = '-';
    PutTwoDigits(out + 6, static_cast<uint32_t>(t.month));
    out[8] = '-';
    PutTwoDigits(out + 9, static_cast<uint32_t>(t.day));
    out[11] = 'T';
    PutTwoDigits(out + 12, static_cast<uint32_t>(t.hour));
    out[14] = ':';
    PutTwoDigits(out + 15, static_cast<uint32_t>(t.minute));
    out[17] = ':';
    PutTwoDigits(out + 18, static_cast<uint32_t>(t.second));
    out[20] = ':';
    out[21] = static_cast<char>('0' + millisecond / 100);
    PutTwoDigits(out + 22, millisecond % 100);
    out[24] = ' ';
}

}  // namespace

// Since memchr stops at the first match, `limit` may reach beyond the end of a shorter text.
size_t BoundedLength(const char* text, size_t limit) {
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}

// With a room of 100, sizes 30 and 90 become 30 and 70, as the first leaves 20 of its half. Sizes
// 80 and 70 in a room of 101 become 51 and 50: the odd byte goes to the first.
void ShareRoom(size_t room, size_t& first, size_t& second) {
    if (first + second <= room) return;
    const size_t half = room / 2;
    if (first <= half) {
        second = room - first;
    } else if (second <= room - half) {
        first = room - second;
    } else {
        first = room - half;
        second = half;
    }
}

size_t FormatStamp(char* out, size_t capacity, const LocalTime& time) {
    BoundedWriter w{out, capacity};
    if (capacity >= kStampLength && StampFitsWidths(time)) {
        PutStamp(out, time);
        // PutStamp wrote around the writer, so its count is set here for the return value.
        w.used = kStampLength;
    } else {
        w.Put('[');
        w.PutNumber(time.year, 4);
        w.Put('-');
        w.PutNumber(time.month, 2);
        w.Put('-');
        w.PutNumber(time.day, 2);
        w.Put('T');
        w.PutNumber(time.hour, 2);
        w.Put(':');
        w.PutNumber(time.minute, 2);
        w.Put(':');
        w.PutNumber(time.second, 2);
        w.Put(':');
        w.PutNumber(time.millisecond, 3);
        w.Put(' ');
    }
    return w.used;
}

size_t FormatHeader(char* out, size_t capacity, const LocalTime& time, int32_t severity,
                    const char* name, const char* source_base, int32_t line) {
    return FormatHeaderAfterStamp(out, capacity, FormatStamp(out, capacity, time), severity, name, source_base,
                                  line);
}

size_t FormatHeaderAfterStamp(char* out, size_t capacity, size_t stamp_length, int32_t severity,
                              const char* name, const char* source_base, int32_t line) {
    BoundedWriter w{out, capacity};
    // Writing resumes behind the stamp; `stamp_length` must not exceed `capacity`, or the writer's
    // remaining room would wrap.
    w.used = stamp_length;
    w.Put(LevelName(severity));
    w.Put(' ');

    // ":<line>] " after the names; the names take what the header's room
    // leaves them.
    char tail_text[16];
    // The longest tail, ":-2147483648] ", is 14 bytes, so it always fits. It is built ahead of the
    // names because its length decides how much room they get.
    BoundedWriter tail{tail_text, sizeof tail_text};
    tail.Put(':');
    tail.PutNumber(line, 0);
    tail.Put("] ");
    const char* channel = name != nullptr ? name : "";
    const char* source = source_base != nullptr ? source_base : "";
    const size_t header_room = capacity > kHeaderReserve ? capacity - kHeaderReserve : 0;
    const size_t fixed = w.used + 1 + tail.used;
    const size_t names_room = header_room > fixed ? header_room - fixed : 0;
    // One byte more than the room is enough to show ShareRoom that a name is too long, without
    // scanning the rest of it.
    size_t name_kept = BoundedLength(channel, names_room + 1);
    size_t source_kept = BoundedLength(source, names_room + 1);
    ShareRoom(names_room, name_kept, source_kept);

    w.Put(channel, name_kept);
    w.Put(' ');
    w.Put(source, source_kept);
    w.Put(tail_text, tail.used);
    return w.used;
}

size_t FormatThreadPart(char* out, size_t capacity, int32_t thread_id) {
    // Nothing is written for such an id, and the 0 returned leaves the caller's position in the
    // line unchanged.
    if (thread_id <= 0) return 0;
    BoundedWriter w{out, capacity};
    w.Put("tid:");
    w.PutNumber(thread_id, 0);
    w.Put(", ");
    return w.used;
}

}  // namespace Taquil
