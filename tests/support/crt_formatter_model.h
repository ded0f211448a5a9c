// A formatter with the C run-time's bounded conventions (msvcrt's
// _vsnprintf) over the build machine's own vsnprintf: it writes at most
// `count` bytes, returns the length when the text fits (terminated only
// when shorter) and -1 when it does not. Free of Windows headers, for the
// line tests of both builds and the fuzzer; with it a length function
// after msvcrt's _vscprintf.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "line/message_text.h"

namespace TaquilTest {

inline int CrtFormatterModel(char* out, size_t count, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    const size_t full = static_cast<size_t>(length);
    if (full < count) {
        std::memcpy(out, text.data(), full + 1);
        return length;
    }
    std::memcpy(out, text.data(), count);
    return full == count ? length : -1;
}

inline int CrtLengthModel(const char* format, va_list args) { return std::vsnprintf(nullptr, 0, format, args); }

// A formatter whose conversion fails after writing "abc": -1, unterminated.
inline int FailingFormatterModel(char* out, size_t count, const char*, va_list) {
    std::memcpy(out, "abc", count < 3 ? count : 3);
    return -1;
}

inline int FailingLengthModel(const char*, va_list) { return -1; }

constexpr Taquil::CrtFormatter kCrtModel = {CrtFormatterModel, CrtLengthModel};
constexpr Taquil::CrtFormatter kFailingModel = {FailingFormatterModel, FailingLengthModel};

}  // namespace TaquilTest
