#include "line/message_text.h"

#include <cstring>

#include "line/crt_conversion.h"
#include "line/message_format.h"

namespace Taquil {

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
