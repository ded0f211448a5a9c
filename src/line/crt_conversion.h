// How msvcrt's printf family reads a format: where each conversion begins
// and ends, and what its flags, width, precision, size and type are. Free of
// Windows headers; the message formatter and the count-free copy of a format
// that goes to the C run-time both read formats by it, so that they see the
// conversions msvcrt sees.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Taquil {

// One conversion, read from the character after its '%'.
struct CrtConversion {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool zero = false;       // '0'
    bool alternate = false;  // '#'
    bool width_argument = false;      // '*': the width is an int argument
    bool precision_given = false;     // a '.'
    bool precision_argument = false;  // ".*": the precision is an int argument
    // Digits as written, saturated at kCrtNumberLimit.
    uint64_t width = 0;
    uint64_t precision = 0;
    // The size characters as written ("", "h", "l", "ll", "I64", ...).
    const char* size = nullptr;
    size_t size_length = 0;
    // The conversion character; '\0' at the end of the format.
    char type = '\0';
    // Where the format goes on after this conversion: after its type, but
    // at a '%' in the type's place, which starts the next conversion.
    const char* next = nullptr;
};

// Widths and precisions written with more digits than this stand as it.
constexpr uint64_t kCrtNumberLimit = uint64_t{1} << 40;

// Reads the conversion that begins at `after_percent`, the character after
// a '%' that is not part of "%%".
CrtConversion ReadCrtConversion(const char* after_percent);

// How an integer conversion (d i o u x X) reads its argument, by its size
// characters: an int, a short (passed as an int), a 64-bit number; kOther
// for any other sizes ("hh", "L", "j", ...). 'I' alone is the size of a
// pointer.
enum class CrtIntegerSize { kInt, kShort, kWide, kOther };

CrtIntegerSize IntegerSizeOf(const CrtConversion& c);

// msvcrt is given a format as it stands or in its safe copy, which differs
// from it in two ways:
// - msvcrt writes through the argument of a conversion of type 'n' (the
//   count of characters so far), whatever its flags, width and size ("%In"
//   is none: msvcrt reads 'I' as a size only before 64, 32 or an integer
//   type, and takes "In" as text). In the copy each such conversion is
//   "%.0s" once for each int argument it takes ('*' width, ".*" precision)
//   and once for its pointer: it takes the same arguments, reads none of
//   the pointers (a precision of 0 reads no character) and writes nothing.
// - A ".*" precision whose argument is negative is no precision, in C and
//   on Windows; Wine's msvcrt can fault on one. In the copy such a
//   conversion takes its '*' arguments as "%.0s" each and stands without a
//   precision, its '*' width written out as the number it was (a negative
//   one as the '-' flag). Finding that argument means reading the ones
//   before it, by the types of their conversions: past a conversion whose
//   argument the library cannot size (a size it does not read, a type it
//   does not know), precisions stay as written.
// Every other character stays.

// The bytes of the safe copy of `format` with `args` (read through a copy),
// its NUL included; 0 when the format can go to msvcrt as it stands.
size_t SafeCrtFormatSize(const char* format, va_list args);

// Writes the safe copy of `format` into `out`, which holds the
// SafeCrtFormatSize of it with the same arguments.
void WriteSafeCrtFormat(const char* format, va_list args, char* out);

}  // namespace Taquil
