// The library's own formatter for the message, for the conversions hosts
// use most: %d %i %u %o %x %X with the sizes h l ll I I32 I64, %c and %s
// (narrow, also with h), %% and %n, with flags, width, precision and '*'.
// It makes exactly the bytes msvcrt's _vsnprintf makes of them, and leaves
// the rest of a format to msvcrt from the first conversion it does not
// make. Free of Windows headers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Taquil {

// The whole text of a message, of which the room kept a part: its length
// and its last two characters (as far as the length reaches; `last[1]` is
// the very last).
struct MadeMessage {
    uint64_t length = 0;
    char last[2] = {'\0', '\0'};
};

// Makes the message of `format` into `out`, keeping at most `room`
// characters (no NUL added), and returns true when every conversion of
// the format is one of the above in a form that msvcrt and Windows agree
// on; `made` then tells the whole text. Returns false at the first
// conversion it leaves to msvcrt, with `made` and `out` holding the text
// before that conversion. A conversion of type 'n' prints nothing: it
// takes its arguments and writes nothing. `args` is read through a copy.
bool FormatKnownMessage(char* out, size_t room, const char* format, va_list args, MadeMessage& made);

// The same, reading `*args` itself: where it returns false, `rest` is the
// '%' of the conversion it leaves to msvcrt and `*args` is where that
// conversion's arguments begin, so that msvcrt can go on from there with
// the format's rest. Where it returns true, `rest` is the format's end.
bool FormatKnownPart(char* out, size_t room, const char* format, va_list* args, MadeMessage& made,
                     const char*& rest);

}  // namespace Taquil
