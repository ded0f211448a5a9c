#include "line/crt_conversion.h"

#include <cstring>

namespace Taquil {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIntegerType(char c) { return c != '\0' && std::strchr("diouxX", c) != nullptr; }

const char* ReadNumber(const char* p, uint64_t& value) {
    value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > kCrtNumberLimit) value = kCrtNumberLimit;
    }
    return p;
}

}  // namespace

CrtConversion ReadCrtConversion(const char* after_percent) {
    CrtConversion c;
    const char* p = after_percent;
    for (;; ++p) {
        if (*p == '-') {
            c.left = true;
        } else if (*p == '+') {
            c.plus = true;
        } else if (*p == ' ') {
            c.space = true;
        } else if (*p == '0') {
            c.zero = true;
        } else if (*p == '#') {
            c.alternate = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        c.width_argument = true;
        ++p;
    } else {
        p = ReadNumber(p, c.width);
    }
    if (*p == '.') {
        c.precision_given = true;
        ++p;
        if (*p == '*') {
            c.precision_argument = true;
            ++p;
        } else {
            p = ReadNumber(p, c.precision);
        }
    }
    // Size characters, in any number and order: "ll", 'h', 'l', 'L', 'w',
    // 'j', and 'F' and 'N' (read and ignored); "I64" and "I32"; and 'I',
    // 'z' and 't' right before an integer type. Any other 'I' ends the
    // conversion as a type msvcrt does not know, and stands as text.
    c.size = p;
    for (;;) {
        if (p[0] == 'l' && p[1] == 'l') {
            p += 2;
        } else if (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'w' || *p == 'j' || *p == 'F' || *p == 'N') {
            ++p;
        } else if (*p == 'I' && ((p[1] == '6' && p[2] == '4') || (p[1] == '3' && p[2] == '2'))) {
            p += 3;
        } else if ((*p == 'I' || *p == 'z' || *p == 't') && IsIntegerType(p[1])) {
            ++p;
        } else {
            break;
        }
    }
    c.size_length = static_cast<size_t>(p - c.size);
    c.type = *p;
    // msvcrt takes a type it does not know as text; only a '%' there makes
    // a difference, as the start of the next conversion.
    c.next = c.type == '\0' || c.type == '%' ? p : p + 1;
    return c;
}

namespace {

constexpr char kCountFree[] = "%.0s";
constexpr size_t kCountFreeLength = sizeof kCountFree - 1;

size_t ArgumentsTaken(const CrtConversion& c) {
    return 1 + (c.width_argument ? 1 : 0) + (c.precision_argument ? 1 : 0);
}

// Walks `format` as msvcrt does and hands `visit` each stretch that stays
// as written (text and conversions of other types) and each conversion of
// type 'n'. Returns whether there was one.
template <typename Visit>
bool WalkCountConversions(const char* format, Visit visit) {
    bool found = false;
    const char* kept = format;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
        } else if (p[1] == '%') {
            p += 2;
        } else {
            const CrtConversion c = ReadCrtConversion(p + 1);
            if (c.type == 'n') {
                visit(kept, static_cast<size_t>(p - kept), &c);
                found = true;
                kept = c.next;
            }
            p = c.next;
        }
    }
    visit(kept, static_cast<size_t>(p - kept), nullptr);
    return found;
}

}  // namespace

size_t CountFreeFormatSize(const char* format) {
    size_t size = 1;
    const bool found = WalkCountConversions(format, [&](const char*, size_t length, const CrtConversion* c) {
        size += length;
        if (c != nullptr) size += ArgumentsTaken(*c) * kCountFreeLength;
    });
    return found ? size : 0;
}

void WriteCountFreeFormat(const char* format, char* out) {
    WalkCountConversions(format, [&](const char* text, size_t length, const CrtConversion* c) {
        std::memcpy(out, text, length);
        out += length;
        if (c == nullptr) return;
        for (size_t i = ArgumentsTaken(*c); i > 0; --i) {
            std::memcpy(out, kCountFree, kCountFreeLength);
            out += kCountFreeLength;
        }
    });
    *out = '\0';
}

}  // namespace Taquil
