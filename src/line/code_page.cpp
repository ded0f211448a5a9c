/*
 * Turns the bytes of host text into characters, one per call of ReadCharacter, either through a
 * table or through the UTF-8 decoder. The table in force is one global, ASCII until
 * SetAnsiCodePage assigns another over it; AnsiCodePage returns a reference to it, so a later
 * assignment shows through references already held.
 */
#include "line/code_page.h"

namespace Taquil {

namespace {

CodePage g_code_page = AsciiCodePage();

// A UTF-8 sequence that is the shortest form of a scalar value, or
// kReplacementCharacter and one byte.
char32_t ReadUtf8(const unsigned char* text, size_t length, size_t& used) {
    used = 1;
    const unsigned char lead = text[0];
    if (lead < 0x80) return lead;
    size_t count;
    char32_t value;
    char32_t lowest;
    // C0 and C1 could start only overlong forms, and F5 upward only values past 0x10FFFF, so none
    // of them counts as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return kReplacementCharacter;
    }
    if (length < count) return kReplacementCharacter;
    for (size_t i = 1; i < count; ++i) {
        // `used` is still 1 here, so the byte that broke the sequence is read afresh: E2 41 gives
        // U+FFFD, then 'A'.
        if ((text[i] & 0xC0) != 0x80) return kReplacementCharacter;
        value = value << 6 | (text[i] & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
    used = count;
    return value;
}

}  // namespace

CodePage AsciiCodePage() {
    CodePage ascii;
    for (int b = 0; b < 256; ++b) ascii.single[b] = b < 0x80 ? static_cast<char16_t>(b) : char16_t{0xFFFD};
    return ascii;
}

void SetAnsiCodePage(const CodePage& code_page) { g_code_page = code_page; }

const CodePage& AnsiCodePage() { return g_code_page; }

char32_t ReadCharacter(const CodePage& code_page, const unsigned char* text, size_t length, size_t& used) {
    if (code_page.utf8) return ReadUtf8(text, length, used);
    const unsigned char first = text[0];
    used = 1;
    if (first >= 0x80 && code_page.lead[first] && code_page.pairs != nullptr) {
        if (length < 2) return kReplacementCharacter;
        const char16_t pair = (*code_page.pairs)[first - 0x80][text[1]];
        // The trail byte is not consumed with an unmapped pair; the next call reads it as a
        // character of its own.
        if (pair == kReplacementCharacter) return kReplacementCharacter;
        used = 2;
        return pair;
    }
    return code_page.single[first];
}

}  // namespace Taquil
