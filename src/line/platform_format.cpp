// The message goes through the C run-time's own bounded formatter, msvcrt's
// _vsnprintf, not the C99 formatter that the toolchain links in for
// vsnprintf: a host built with MSVC formats its arguments as msvcrt does
// (an 8-byte long double, three exponent digits, %p in capitals), and
// msvcrt cuts a field of any width to the room where the other builds it
// on the stack.
#include <cstdio>

#include "line/message_text.h"
#include "line/record_line.h"

namespace Taquil {

namespace {

constexpr CrtFormatter kMsvcrt = {_vsnprintf, _vscprintf};

}  // namespace

size_t FormatMessageText(char* out, size_t room, const char* format, va_list args) {
    return FormatMessageText(out, room, format, args, kMsvcrt);
}

void MakeRecordLine(const RecordFields& fields, const char* format, va_list args, RecordLine& out) {
    MakeRecordLine(fields, format, args, kMsvcrt, out);
}

}  // namespace Taquil
