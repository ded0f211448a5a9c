// How msvcrt's printf family reads a format: where each conversion begins
// and ends, and what its flags, width, precision, size and type are. Free of
// Windows headers; the message formatter and the count-free copy of a format
// that goes to the C run-time both read formats by it, so that they see the
// conversions msvcrt sees.
#pragma once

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

// msvcrt writes through the argument of a conversion of type 'n' (the count
// of characters so far), whatever its flags, width and size ("%In" is none:
// msvcrt reads 'I' as a size only before 64, 32 or an integer type, and
// takes "In" as text). In the
// count-free copy of a format, each such conversion is "%.0s" once for each
// int argument it takes ('*' width, ".*" precision) and once for its pointer:
// it takes the same arguments, reads none of the pointers (a precision of 0
// reads no character) and writes nothing. Every other character stays.

// The bytes of the count-free copy of `format`, its NUL included; 0 when the
// format has no conversion of type 'n' and can go to msvcrt as it stands.
size_t CountFreeFormatSize(const char* format);

// Writes the count-free copy of `format` into `out`, which holds the
// CountFreeFormatSize of it.
void WriteCountFreeFormat(const char* format, char* out);

}  // namespace Taquil
