/*
 * Re-encodes code page text as JSON string content, a character at a time: ReadCharacter decodes
 * it and EncodeCharacter gives its escaped or UTF-8 bytes. WriteJsonText stores those bytes and
 * JsonTextSize adds up their number, so both must go on using the same two steps for a measured
 * size to match what is written.
 */
#include "line/json_text.h"

#include <cstring>

namespace Taquil {

namespace {

// The JSON form of `c` into `out` (kLongestJsonCharacter bytes); its size.
size_t EncodeCharacter(char32_t c, char* out) {
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"':
    case '\\':
        out[0] = '\\';
        out[1] = static_cast<char>(c);
        return 2;
    case '\b':
        std::memcpy(out, "\\b", 2);
        return 2;
    case '\f':
        std::memcpy(out, "\\f", 2);
        return 2;
    case '\n':
        std::memcpy(out, "\\n", 2);
        return 2;
    case '\r':
        std::memcpy(out, "\\r", 2);
        return 2;
    case '\t':
        std::memcpy(out, "\\t", 2);
        return 2;
    default:
        break;
    }
    if (c < 0x20) {
        std::memcpy(out, "\\u00", 4);
        out[4] = kHex[c >> 4];
        out[5] = kHex[c & 0xF];
        return 6;
    }
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        // Five high bits go into the lead byte and six into the trail: U+00E9 becomes C3 A9.
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // A lone surrogate from a table is no scalar value: it stands as U+FFFD.
    if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementCharacter;
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

size_t WriteJsonText(const CodePage& code_page, const char* text, size_t length, char* out, size_t room,
                     size_t& read) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t written = 0;
    read = 0;
    while (read < length) {
        // Plain ASCII goes as it is, the usual case.
        const unsigned char b = bytes[read];
        // The last test keeps this path to bytes the table maps to themselves. Where `single`
        // holds something else, as in a UTF-8 page whose table was left zeroed, the byte takes the
        // longer path below.
        if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\' && code_page.single[b] == b) {
            if (written == room) break;
            out[written++] = static_cast<char>(b);
            ++read;
            continue;
        }
        size_t used;
        const char32_t c = ReadCharacter(code_page, bytes + read, length - read, used);
        char encoded[kLongestJsonCharacter];
        const size_t size = EncodeCharacter(c, encoded);
        // The character is encoded aside first, so one that does not fit leaves neither a partial
        // escape nor a partial sequence in `out`. `read` stays before it, and a caller can resume
        // there. `written` never exceeds `room`, so the subtraction cannot wrap.
        if (size > room - written) break;
        std::memcpy(out + written, encoded, size);
        written += size;
        read += used;
    }
    return written;
}

size_t JsonTextSize(const CodePage& code_page, const char* text, size_t length, size_t limit) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t size = 0;
    for (size_t read = 0; read < length && size < limit;) {
        size_t used;
        char encoded[kLongestJsonCharacter];
        size += EncodeCharacter(ReadCharacter(code_page, bytes + read, length - read, used), encoded);
        read += used;
    }
    // The last character may carry the sum past the limit: with a limit of 10, a size of 8 and a
    // six-byte escape make 14, returned as 10.
    return size < limit ? size : limit;
}

}  // namespace Taquil
