// Text of the host's ANSI code page as the inside of a JSON string: UTF-8,
// with quotes, backslashes and control characters escaped, so that any
// bytes a host passes make a valid JSON string. Free of Windows headers.
#pragma once

#include <cstddef>

#include "line/code_page.h"

namespace Taquil {

// The most bytes one character takes: "\u001f".
constexpr size_t kLongestJsonCharacter = 6;

// Writes the `length` bytes of `text` into `out` as JSON string content,
// whole characters only, at most `room` bytes, and returns the bytes
// written; `read` is then the bytes of `text` they stand for (all of them
// unless the room ran out).
size_t WriteJsonText(const CodePage& code_page, const char* text, size_t length, char* out, size_t room,
                     size_t& read);

// The bytes WriteJsonText would write of `text` with room enough, or
// `limit` when that is more.
size_t JsonTextSize(const CodePage& code_page, const char* text, size_t length, size_t limit);

}  // namespace Taquil
