#include "line/line_format.h"

#include <cstring>

#include "line/crt_conversion.h"
#include "line/message_format.h"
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
        const size_t copied = length < capacity - used ? length : capacity - used;
        std::memcpy(out + used, text, copied);
        used += copied;
    }
    // Decimal as printf's "%0<width>d" writes it: the sign counts toward the
    // width and zeros fill between the sign and the digits.
    void PutNumber(int32_t value, int width) {
        uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        char digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        int length = count + (value < 0 ? 1 : 0);
        if (value < 0) Put('-');
        for (int i = length; i < width; ++i) Put('0');
        while (count > 0) Put(digits[--count]);
    }
};

// "[YYYY-MM-DDTHH:MM:SS:mmm " as PutNumber would write it, for the usual
// case of every field within its width; straight-line code, which costs
// least right after the previous record's WriteFile has left the branch
// predictors cold.
constexpr size_t kStampLength = 25;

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

size_t BoundedLength(const char* text, size_t limit) {
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}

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
    BoundedWriter w{out, capacity};
    w.used = FormatStamp(out, capacity, time);
    w.Put(LevelName(severity));
    w.Put(' ');

    // ":<line>] " after the names; the names take what the header's room
    // leaves them.
    char tail_text[16];
    BoundedWriter tail{tail_text, sizeof tail_text};
    tail.Put(':');
    tail.PutNumber(line, 0);
    tail.Put("] ");
    const char* channel = name != nullptr ? name : "";
    const char* source = source_base != nullptr ? source_base : "";
    const size_t header_room = capacity > kHeaderReserve ? capacity - kHeaderReserve : 0;
    const size_t fixed = w.used + 1 + tail.used;
    const size_t names_room = header_room > fixed ? header_room - fixed : 0;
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
    if (thread_id <= 0) return 0;
    BoundedWriter w{out, capacity};
    w.Put("tid:");
    w.PutNumber(thread_id, 0);
    w.Put(", ");
    return w.used;
}

namespace {

// The line end that ends `format`: "\r\n", "\n" or none. A format's last
// characters are copied as they stand, so the full text ends with them.
const char* FinalLineEnd(const char* format) {
    const size_t length = std::strlen(format);
    if (length == 0 || format[length - 1] != '\n') return "";
    return length >= 2 && format[length - 2] == '\r' ? "\r\n" : "\n";
}

// Makes the `kept` characters of a cut message end with `line_end`, in
// the room, so that the next record starts a line of its own and is not
// read as part of this one. Returns the characters kept.
size_t EndWithLineEnd(char* out, size_t kept, size_t room, const char* line_end) {
    const size_t end_length = std::strlen(line_end);
    if (kept >= end_length && std::memcmp(out + kept - end_length, line_end, end_length) == 0) return kept;
    if (kept + end_length <= room) {
        std::memcpy(out + kept, line_end, end_length);
        return kept + end_length;
    }
    const size_t copied = end_length < room ? end_length : room;
    std::memcpy(out + room - copied, line_end + end_length - copied, copied);
    return room;
}

// The line end that ends the `length` characters of `text`.
const char* LineEndOf(const char* text, size_t length) {
    if (length == 0 || text[length - 1] != '\n') return "";
    return length >= 2 && text[length - 2] == '\r' ? "\r\n" : "\n";
}

// The line end of a text of `length` characters too long for the line,
// made again whole in memory of its own; the line end of `original`, the
// format as the host gave it, when that memory cannot be had.
const char* FullTextLineEnd(const char* format, const char* original, size_t length, va_list args,
                            const CrtFormatter& crt) {
    if (length > kFullTextLimit) return FinalLineEnd(original);
    char* text = static_cast<char*>(TakeMessageMemory(length + 1));
    if (text == nullptr) return FinalLineEnd(original);
    const int made = crt.bounded(text, length + 1, format, args);
    const char* line_end = made >= 0 && static_cast<size_t>(made) == length ? LineEndOf(text, length)
                                                                             : FinalLineEnd(original);
    GiveBackMessageMemory(text);
    return line_end;
}

// The message of a format that holds no conversion of type 'n'.
size_t FormatThroughCrt(char* out, size_t room, const char* format, const char* original, va_list args,
                        const CrtFormatter& crt) {
    va_list for_length;
    va_list again;
    va_copy(for_length, args);
    va_copy(again, args);
    const int produced = crt.bounded(out, room, format, args);
    size_t kept;
    // A text shorter than the room is terminated. (Wine's msvcrt returns
    // the length before a %c whose field it cuts, unterminated, as if the
    // text ended there.)
    if (produced >= 0 && static_cast<size_t>(produced) < room && out[produced] == '\0') {
        kept = static_cast<size_t>(produced);
    } else {
        // The formatter tells a text that fills the room exactly from a cut
        // or a failed conversion only by how much it wrote; the length of
        // the whole text tells them apart.
        const int length = crt.length(format, for_length);
        if (length >= 0 && static_cast<size_t>(length) <= room && produced == length) {
            kept = static_cast<size_t>(length);
        } else {
            const char* line_end;
            if (length >= 0 && static_cast<size_t>(length) > room) {
                kept = room;
                line_end = FullTextLineEnd(format, original, static_cast<size_t>(length), again, crt);
            } else {
                // A conversion failed part way (a wide character the C
                // locale cannot write, for one): the text is made again
                // over zeros to find where it stopped.
                std::memset(out, 0, room + 1);
                crt.bounded(out, room, format, again);
                const void* end = std::memchr(out, '\0', room);
                kept = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - out) : room;
                line_end = FinalLineEnd(original);
            }
            kept = EndWithLineEnd(out, kept, room, line_end);
        }
    }
    va_end(again);
    va_end(for_length);
    out[kept] = '\0';
    return kept;
}

// A copy of a format with its conversions of type 'n' made harmless fits
// on the stack up to this size; a longer one takes memory.
constexpr size_t kCountFreeStackSize = 512;

// The message of a format that holds a conversion of type 'n', made from
// its count-free copy. Without memory for a long copy the message is what
// the library's own formatter made before the first conversion it leaves
// to msvcrt (`before`, in `out`), as for a conversion that fails there.
// Kept out of line, so that its copy is on the stack only on this path.
__attribute__((noinline)) size_t FormatCountFree(char* out, size_t room, const char* format, size_t copy_size,
                                                 const MadeMessage& before, va_list args, const CrtFormatter& crt) {
    char on_stack[kCountFreeStackSize];
    char* copy = copy_size <= sizeof on_stack ? on_stack : static_cast<char*>(TakeMessageMemory(copy_size));
    if (copy == nullptr) {
        const size_t made = before.length < room ? static_cast<size_t>(before.length) : room;
        const size_t kept = EndWithLineEnd(out, made, room, FinalLineEnd(format));
        out[kept] = '\0';
        return kept;
    }
    WriteCountFreeFormat(format, copy);
    const size_t kept = FormatThroughCrt(out, room, copy, format, args, crt);
    if (copy != on_stack) GiveBackMessageMemory(copy);
    return kept;
}

}  // namespace

size_t FormatMessageText(char* out, size_t room, const char* format, va_list args,
                         const CrtFormatter& crt) {
    MadeMessage made;
    if (FormatKnownMessage(out, room, format, args, made)) {
        size_t kept = static_cast<size_t>(made.length);
        if (made.length > room) {
            const char* line_end = made.last[1] != '\n' ? "" : made.length >= 2 && made.last[0] == '\r' ? "\r\n" : "\n";
            kept = EndWithLineEnd(out, room, room, line_end);
        }
        out[kept] = '\0';
        return kept;
    }
    const size_t copy_size = CountFreeFormatSize(format);
    if (copy_size != 0) return FormatCountFree(out, room, format, copy_size, made, args, crt);
    return FormatThroughCrt(out, room, format, format, args, crt);
}

}  // namespace Taquil
