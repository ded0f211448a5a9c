// The message of a record: the host's format and arguments made into text
// that fits the line, by the library's own formatter where it can and by
// the C run-time's otherwise. Free of Windows headers.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Taquil {

// A bounded formatter with the C run-time's conventions (msvcrt's
// _vsnprintf): it writes at most `count` bytes and returns the length of
// the text when that fits in them, terminated only when shorter; when the
// text does not fit, or a conversion fails, it returns -1 and leaves the
// text unterminated.
using BoundedFormatter = int (*)(char* out, size_t count, const char* format, va_list args);

// The length of the whole text (msvcrt's _vscprintf); -1 when a
// conversion fails.
using FormattedLength = int (*)(const char* format, va_list args);

struct CrtFormatter {
    BoundedFormatter bounded;
    FormattedLength length;
};

// The part of a message that msvcrt makes, when the message is longer than
// the line, is made once more whole to learn the line end it ends with, up
// to this length; past it the format's own line end stands for it.
constexpr size_t kFullTextLimit = size_t{1} << 20;

// Formats the message into `out` with `crt`, keeping at most `room`
// characters, and terminates it; `out` must hold room + 1 bytes. The
// library's own formatter (message_format.h) makes the message up to the
// first conversion it leaves to `crt`, which makes the rest from there,
// with the arguments where the library left them: no part is made twice.
// A message that is cut keeps the line end ("\n" or "\r\n") its full text
// ends with as its last characters, whether it came from the format or
// from an argument; where `crt` made the end, it is learnt by making that
// part again whole in memory of its own, and without that memory the
// format's own final line end is kept. A message that fits takes no
// memory. A conversion that fails part way keeps what was made up to there
// and the format's line end. `crt` is given the format's rest in its safe
// copy (crt_conversion.h): never a conversion of type 'n', which prints
// nothing and writes nothing here, nor a negative '*' precision, which is
// none. Returns the characters kept.
size_t FormatMessageText(char* out, size_t room, const char* format, va_list args, const CrtFormatter& crt);

// The same with the platform's C run-time formatter (platform_format.cpp),
// which is what a host's own C library makes of the arguments.
size_t FormatMessageText(char* out, size_t room, const char* format, va_list args);

// Memory for one record's message beyond the line buffer, taken and given
// back within the record's formatting; null when there is none. These are
// malloc and free (message_memory.cpp); a test program may define its own,
// as it may its own operator new.
void* TakeMessageMemory(size_t size);
void GiveBackMessageMemory(void* block);

}  // namespace Taquil
