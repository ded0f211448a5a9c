#include "line/crt_conversion.h"

#include <climits>
#include <cstring>

namespace Taquil {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIntegerType(char c) { return c != '\0' && std::strchr("diouxX", c) != nullptr; }

// A conversion character that is neither flag, width, precision nor size.
bool IsBareType(char c) {
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 's':
    case 'c':
    case 'p':
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'n':
        return true;
    default:
        return false;
    }
}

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
    // The commonest conversion, a type right after the '%', costs no more
    // than this test.
    if (IsBareType(*after_percent)) {
        c.size = after_percent;
        c.type = *after_percent;
        c.next = after_percent + 1;
        return c;
    }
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

CrtIntegerSize IntegerSizeOf(const CrtConversion& c) {
    const char* s = c.size;
    switch (c.size_length) {
    case 0:
        return CrtIntegerSize::kInt;
    case 1:
        return s[0] == 'h'   ? CrtIntegerSize::kShort
               : s[0] == 'l' ? CrtIntegerSize::kInt
               : s[0] == 'I' ? (sizeof(void*) == 8 ? CrtIntegerSize::kWide : CrtIntegerSize::kInt)
                             : CrtIntegerSize::kOther;
    case 2:
        return s[0] == 'l' && s[1] == 'l' ? CrtIntegerSize::kWide : CrtIntegerSize::kOther;
    case 3:
        return s[0] != 'I'                 ? CrtIntegerSize::kOther
               : s[1] == '6' && s[2] == '4' ? CrtIntegerSize::kWide
               : s[1] == '3' && s[2] == '2' ? CrtIntegerSize::kInt
                                            : CrtIntegerSize::kOther;
    default:
        return CrtIntegerSize::kOther;
    }
}

namespace {

constexpr char kUnread[] = "%.0s";
constexpr size_t kUnreadLength = sizeof kUnread - 1;

// What a conversion's own argument is, as msvcrt reads it: none for a
// character that msvcrt takes as text (or a '%' that starts the next
// conversion); kUnknown where the library cannot tell.
enum class ArgumentKind { kNone, kInt, kWide, kPointer, kDouble, kUnknown };

bool SizeIsNoneOr(const CrtConversion& c, const char* narrow_sizes) {
    return c.size_length == 0 || (c.size_length == 1 && std::strchr(narrow_sizes, c.size[0]) != nullptr);
}

// Sizes that never widen an integer past an int ("hh", "L", "w", "lh"
// and the like): no "ll", 'I', 'j', 'z' or 't'.
bool NarrowSizesOnly(const CrtConversion& c) {
    for (size_t i = 0; i < c.size_length; ++i) {
        if (std::strchr("hlLwFN", c.size[i]) == nullptr) return false;
        if (c.size[i] == 'l' && i + 1 < c.size_length && c.size[i + 1] == 'l') return false;
    }
    return true;
}

ArgumentKind KindOf(const CrtConversion& c) {
    switch (c.type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        switch (IntegerSizeOf(c)) {
        case CrtIntegerSize::kWide:
            return ArgumentKind::kWide;
        case CrtIntegerSize::kOther:
            return NarrowSizesOnly(c) ? ArgumentKind::kInt : ArgumentKind::kUnknown;
        default:
            return ArgumentKind::kInt;
        }
    case 'c':
    case 'C':
        return SizeIsNoneOr(c, "hlw") ? ArgumentKind::kInt : ArgumentKind::kUnknown;
    case 's':
    case 'S':
        return SizeIsNoneOr(c, "hlw") ? ArgumentKind::kPointer : ArgumentKind::kUnknown;
    case 'p':
        return c.size_length == 0 ? ArgumentKind::kPointer : ArgumentKind::kUnknown;
    case 'n':
        return ArgumentKind::kPointer;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        // An MSVC host's long double is a double.
        return SizeIsNoneOr(c, "lL") ? ArgumentKind::kDouble : ArgumentKind::kUnknown;
    case 'a':
    case 'A':
    case 'Z':
        // Types that one msvcrt or another may know.
        return ArgumentKind::kUnknown;
    default:
        return ArgumentKind::kNone;
    }
}

// A conversion that makes text of an argument, which a precision may shape.
bool Converts(ArgumentKind kind) { return kind != ArgumentKind::kNone && kind != ArgumentKind::kUnknown; }

// Takes an argument of `kind` off `args`, if any; false for kUnknown.
bool Skip(ArgumentKind kind, va_list* args) {
    switch (kind) {
    case ArgumentKind::kNone:
        return true;
    case ArgumentKind::kInt:
        va_arg(*args, int);
        return true;
    case ArgumentKind::kWide:
        va_arg(*args, long long);
        return true;
    case ArgumentKind::kPointer:
        va_arg(*args, void*);
        return true;
    case ArgumentKind::kDouble:
        va_arg(*args, double);
        return true;
    default:
        return false;
    }
}

size_t ArgumentsTaken(const CrtConversion& c) {
    return 1 + (c.width_argument ? 1 : 0) + (c.precision_argument ? 1 : 0);
}

// A conversion the safe copy changes, from its '%' to c.next: a count, or
// one whose negative precision is dropped, with its '*' width's value.
struct Changed {
    const char* percent;
    CrtConversion c;
    bool count;
    int width;
};

// Walks `format` as msvcrt does and hands `visit` each stretch that stays
// as written and each conversion the safe copy changes. Returns whether
// there was one. The arguments are read only as far as the last ".*"
// precision that might be negative.
template <typename Visit>
bool WalkUnsafeConversions(const char* format, va_list args, Visit visit) {
    bool counts = false;
    const char* last_star = nullptr;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            ++p;
        } else if (p[1] == '%') {
            p += 2;
        } else {
            const CrtConversion c = ReadCrtConversion(p + 1);
            if (c.type == 'n') {
                counts = true;
            } else if (c.precision_argument && Converts(KindOf(c))) {
                last_star = p;
            }
            p = c.next;
        }
    }
    if (!counts && last_star == nullptr) return false;

    va_list own;
    va_copy(own, args);
    bool readable = last_star != nullptr;
    bool found = false;
    const char* kept = format;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        const CrtConversion c = ReadCrtConversion(p + 1);
        readable = readable && p <= last_star;
        int width = 0;
        int precision = 0;
        if (readable) {
            if (c.width_argument) width = va_arg(own, int);
            if (c.precision_argument) precision = va_arg(own, int);
            readable = Skip(KindOf(c), &own);
        }
        const bool count = c.type == 'n';
        // The precision was read whenever the arguments before it were.
        const bool dropped = !count && c.precision_argument && precision < 0 && Converts(KindOf(c));
        if (count || dropped) {
            visit(kept, static_cast<size_t>(p - kept), Changed{p, c, count, width});
            found = true;
            kept = c.next;
        }
        p = c.next;
    }
    va_end(own);
    if (found) visit(kept, static_cast<size_t>(p - kept), Changed{nullptr, CrtConversion{}, false, 0});
    return found;
}

// Appends to a text whose bytes are only counted when it has no buffer.
struct CopyWriter {
    char* out;
    size_t used = 0;

    void Put(char c) {
        if (out != nullptr) out[used] = c;
        ++used;
    }
    void Put(const char* text, size_t length) {
        if (out != nullptr) std::memcpy(out + used, text, length);
        used += length;
    }
};

// A conversion without its precision: its flags, its width as a number,
// its size and type.
void PutWithoutPrecision(const Changed& changed, CopyWriter& w) {
    w.Put('%');
    const char* p = changed.percent + 1;
    while (*p != '\0' && std::strchr("-+ 0#", *p) != nullptr) w.Put(*p++);
    if (changed.c.width_argument) {
        const int width = changed.width;
        if (width < 0) w.Put('-');
        // INT_MIN has no magnitude: msvcrt pads it by none, to the left.
        if (width != INT_MIN) {
            unsigned magnitude = static_cast<unsigned>(width < 0 ? -width : width);
            char digits[10];
            char* first = digits + sizeof digits;
            do {
                *--first = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            w.Put(first, static_cast<size_t>(digits + sizeof digits - first));
        }
    } else {
        const char* digits = p;
        while (IsDigit(*p)) ++p;
        w.Put(digits, static_cast<size_t>(p - digits));
    }
    w.Put(changed.c.size, changed.c.size_length);
    w.Put(changed.c.type);
}

// The characters that take the place of a changed conversion.
void PutChanged(const Changed& changed, CopyWriter& w) {
    const size_t unread = ArgumentsTaken(changed.c) - (changed.count ? 0 : 1);
    for (size_t i = 0; i < unread; ++i) w.Put(kUnread, kUnreadLength);
    if (!changed.count) PutWithoutPrecision(changed, w);
}

}  // namespace

size_t SafeCrtFormatSize(const char* format, va_list args) {
    CopyWriter w{nullptr};
    const bool found = WalkUnsafeConversions(format, args, [&](const char* text, size_t length, const Changed& changed) {
        w.Put(text, length);
        if (changed.percent != nullptr) PutChanged(changed, w);
    });
    return found ? w.used + 1 : 0;
}

void WriteSafeCrtFormat(const char* format, va_list args, char* out) {
    CopyWriter w{out};
    const bool found = WalkUnsafeConversions(format, args, [&](const char* text, size_t length, const Changed& changed) {
        w.Put(text, length);
        if (changed.percent != nullptr) PutChanged(changed, w);
    });
    if (!found) w.Put(format, std::strlen(format));
    out[w.used] = '\0';
}

}  // namespace Taquil
