// The ANSI code page as a table of characters, and the reading of one
// character of text in it. The table is filled once by the platform side
// when the library loads; until then a byte below 0x80 is itself and every
// other byte reads as U+FFFD. Free of Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Taquil {

// What a byte or a pair of bytes the code page cannot map reads as.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The lead bytes' pairs: [lead - 0x80][trail].
using CodePagePairs = char16_t[128][256];

struct CodePage {
    // The code page is UTF-8 itself: valid sequences stand for themselves.
    bool utf8 = false;
    // A byte's character when it stands alone; kReplacementCharacter for
    // one that has none.
    char16_t single[256] = {};
    // Bytes that lead a two-byte character, whose characters `pairs` holds
    // (kReplacementCharacter for a pair that has none); null in a code page
    // of one-byte characters.
    bool lead[256] = {};
    const CodePagePairs* pairs = nullptr;
};

// The table of a code page that maps bytes below 0x80 to themselves and
// no other byte: what the library reads until the platform sets its own.
CodePage AsciiCodePage();

// The code page of the text that hosts pass; `pairs` must outlive every
// record.
void SetAnsiCodePage(const CodePage& code_page);
const CodePage& AnsiCodePage();

// Reads the character at the start of `text`, of which `length` bytes
// (at least one) are left, and returns it; `used` is then the bytes it
// took. A byte that starts no character the code page maps reads as
// kReplacementCharacter and takes that one byte, so a text is never read
// past a byte that could start the next character.
char32_t ReadCharacter(const CodePage& code_page, const unsigned char* text, size_t length, size_t& used);

}  // namespace Taquil
