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

// The line end that ends a text of which `made` tells the length and the
// last characters.
const char* LineEndOf(const MadeMessage& made) {
    if (made.length == 0 || made.last[1] != '\n') return "";
    return made.length >= 2 && made.last[0] == '\r' ? "\r\n" : "\n";
}

// `made` with `length` characters of `text` after it.
MadeMessage Followed(const MadeMessage& made, const char* text, size_t length) {
    MadeMessage whole = made;
    whole.length += length;
    if (length >= 2) {
        whole.last[0] = text[length - 2];
        whole.last[1] = text[length - 1];
    } else if (length == 1) {
        whole.last[0] = whole.last[1];
        whole.last[1] = text[0];
    }
    return whole;
}

// The line end of a message too long for the line: `before`, what the
// library made, then the `length` characters that `rest` makes, made
// again whole in memory of its own; the line end of `original`, the
// format as the host gave it, when that memory cannot be had.
const char* FullTextLineEnd(const MadeMessage& before, const char* rest, const char* original, size_t length,
                            va_list args, const CrtFormatter& crt) {
    if (length == 0) return LineEndOf(before);
    if (length > kFullTextLimit) return FinalLineEnd(original);
    char* text = static_cast<char*>(TakeMessageMemory(length + 1));
    if (text == nullptr) return FinalLineEnd(original);
    const int made = crt.bounded(text, length + 1, rest, args);
    const char* line_end = made >= 0 && static_cast<size_t>(made) == length ? LineEndOf(Followed(before, text, length))
                                                                             : FinalLineEnd(original);
    GiveBackMessageMemory(text);
    return line_end;
}

// The message whose first `before.length` characters the library made
// (as far as the room keeps them) and whose rest, from the conversion it
// left, msvcrt makes from `rest`, a format it may be given as it stands,
// with `args` where that conversion's arguments begin.
size_t FormatThroughCrt(char* out, size_t room, const MadeMessage& before, const char* rest, const char* original,
                        va_list args, const CrtFormatter& crt) {
    const size_t start = before.length < room ? static_cast<size_t>(before.length) : room;
    const size_t rest_room = room - start;
    va_list for_length;
    va_list again;
    va_copy(for_length, args);
    va_copy(again, args);
    const int produced = crt.bounded(out + start, rest_room, rest, args);
    size_t kept;
    // A text shorter than the room is terminated. (Wine's msvcrt returns
    // the length before a %c whose field it cuts, unterminated, as if the
    // text ended there.)
    if (produced >= 0 && static_cast<size_t>(produced) < rest_room && out[start + produced] == '\0') {
        kept = start + static_cast<size_t>(produced);
    } else {
        // The formatter tells a text that fills the room exactly from a cut
        // or a failed conversion only by how much it wrote; the length of
        // the whole text tells them apart.
        const int length = crt.length(rest, for_length);
        if (length >= 0 && before.length + static_cast<size_t>(length) <= room && produced == length) {
            kept = start + static_cast<size_t>(length);
        } else {
            const char* line_end;
            if (length >= 0 && before.length + static_cast<size_t>(length) > room) {
                kept = room;
                line_end = FullTextLineEnd(before, rest, original, static_cast<size_t>(length), again, crt);
            } else {
                // A conversion failed part way (a wide character the C
                // locale cannot write, for one): the text is made again
                // over zeros to find where it stopped.
                std::memset(out + start, 0, rest_room + 1);
                crt.bounded(out + start, rest_room, rest, again);
                const void* end = std::memchr(out + start, '\0', rest_room);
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

// A safe copy of the rest of a format fits on the stack up to this size; a
// longer one takes memory.
constexpr size_t kSafeCopyStackSize = 512;

// The message whose rest needs a safe copy for msvcrt. Without memory for a
// long copy the message is what the library made before the rest, as for
// a conversion that fails there. Kept out of line, so that its copy is on
// the stack only on this path.
__attribute__((noinline)) size_t FormatSafeCopy(char* out, size_t room, const MadeMessage& before, const char* rest,
                                                const char* original, size_t copy_size, va_list args,
                                                const CrtFormatter& crt) {
    char on_stack[kSafeCopyStackSize];
    char* copy = copy_size <= sizeof on_stack ? on_stack : static_cast<char*>(TakeMessageMemory(copy_size));
    if (copy == nullptr) {
        const size_t made = before.length < room ? static_cast<size_t>(before.length) : room;
        const size_t kept = EndWithLineEnd(out, made, room, FinalLineEnd(original));
        out[kept] = '\0';
        return kept;
    }
    WriteSafeCrtFormat(rest, args, copy);
    const size_t kept = FormatThroughCrt(out, room, before, copy, original, args, crt);
    if (copy != on_stack) GiveBackMessageMemory(copy);
    return kept;
}

}  // namespace

size_t FormatMessageText(char* out, size_t room, const char* format, va_list args,
                         const CrtFormatter& crt) {
    MadeMessage made;
    const char* rest = nullptr;
    va_list own;
    va_copy(own, args);
    size_t kept;
    if (FormatKnownPart(out, room, format, &own, made, rest)) {
        kept = static_cast<size_t>(made.length);
        if (made.length > room) kept = EndWithLineEnd(out, room, room, LineEndOf(made));
        out[kept] = '\0';
    } else {
        const size_t copy_size = SafeCrtFormatSize(rest, own);
        kept = copy_size == 0 ? FormatThroughCrt(out, room, made, rest, format, own, crt)
                              : FormatSafeCopy(out, room, made, rest, format, copy_size, own, crt);
    }
    va_end(own);
    return kept;
}

}  // namespace Taquil
