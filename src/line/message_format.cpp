#include "line/message_format.h"

#include <climits>
#include <cstring>

#include "line/crt_conversion.h"

namespace Taquil {

namespace {

// Appends to the kept part of the message up to the room and follows the
// whole text: its length and its last two characters. A field of any width
// costs the same, whatever part of it the room keeps.
class MessageSink {
public:
    static constexpr size_t kShortCopy = 16;

    MessageSink(char* out, size_t room) : buffer(out), buffer_room(room) {}

    void Put(const char* text, size_t length) {
        if (length == 0) return;
        if (progress.length < buffer_room) {
            const uint64_t free = buffer_room - progress.length;
            const size_t copied = length < free ? length : static_cast<size_t>(free);
            char* to = buffer + progress.length;
            // The pieces of a message are short: a call to the C run-time's
            // memcpy would cost more than the copy.
            if (copied <= kShortCopy) {
                for (size_t i = 0; i < copied; ++i) to[i] = text[i];
            } else {
                std::memcpy(to, text, copied);
            }
        }
        progress.length += length;
        progress.last[0] = length >= 2 ? text[length - 2] : progress.last[1];
        progress.last[1] = text[length - 1];
    }

    void Repeat(char c, uint64_t count) {
        if (count == 0) return;
        if (progress.length < buffer_room) {
            const uint64_t free = buffer_room - progress.length;
            const size_t filled = static_cast<size_t>(count < free ? count : free);
            char* to = buffer + progress.length;
            if (filled <= kShortCopy) {
                for (size_t i = 0; i < filled; ++i) to[i] = c;
            } else {
                std::memset(to, c, filled);
            }
        }
        progress.length += count;
        progress.last[0] = count >= 2 ? c : progress.last[1];
        progress.last[1] = c;
    }

    const MadeMessage& made() const { return progress; }

private:
    char* buffer;
    size_t buffer_room;
    MadeMessage progress;
};

// msvcrt (Windows') gives an integer at most this many digits of precision.
constexpr uint64_t kIntegerPrecisionLimit = 512;

// Writes the digits of `value`, not 0, to end before `end`; returns the
// first. Decimal goes by 32-bit steps, which a 32-bit build divides
// without a call.
char* PutDigits(char* end, uint64_t value, unsigned base, const char* digit_set) {
    if (base == 16) {
        for (; value != 0; value >>= 4) *--end = digit_set[value & 15];
    } else if (base == 8) {
        for (; value != 0; value >>= 3) *--end = digit_set[value & 7];
    } else {
        while (value > UINT32_MAX) {
            const uint64_t high = value / 1000000000;
            uint32_t low = static_cast<uint32_t>(value - high * 1000000000);
            for (int i = 0; i < 9; ++i, low /= 10) *--end = static_cast<char>('0' + low % 10);
            value = high;
        }
        for (uint32_t rest = static_cast<uint32_t>(value); rest != 0; rest /= 10) {
            *--end = static_cast<char>('0' + rest % 10);
        }
    }
    return end;
}

// Opens a field of `text_length` characters after `prefix` in `width`:
// the blanks before it, or the prefix and the zeros between it and the
// text. Returns the blanks due after the text.
uint64_t OpenField(MessageSink& sink, const CrtConversion& c, uint64_t width, bool left, const char* prefix,
                   size_t prefix_length, uint64_t text_length) {
    const uint64_t used = prefix_length + text_length;
    const uint64_t padding = width > used ? width - used : 0;
    if (!left && !c.zero) sink.Repeat(' ', padding);
    sink.Put(prefix, prefix_length);
    if (!left && c.zero) sink.Repeat('0', padding);
    return left ? padding : 0;
}

// The integer conversions. False for a form left to msvcrt.
bool PutInteger(MessageSink& sink, const CrtConversion& c, uint64_t width, bool left, bool precision_given,
                uint64_t precision, va_list* args) {
    const bool is_signed = c.type == 'd' || c.type == 'i';
    const CrtIntegerSize size = IntegerSizeOf(c);
    if (size == CrtIntegerSize::kOther) return false;
    const bool wide = size == CrtIntegerSize::kWide;
    const bool is_short = size == CrtIntegerSize::kShort;
    // Windows' msvcrt drops the '0' flag of an integer with a precision and
    // caps the precision; Wine's keeps both. Those forms go to the platform.
    if (precision_given && (c.zero || precision > kIntegerPrecisionLimit)) return false;

    uint64_t magnitude;
    bool negative = false;
    if (wide) {
        const unsigned long long value = va_arg(*args, unsigned long long);
        negative = is_signed && static_cast<long long>(value) < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    } else {
        unsigned value = va_arg(*args, unsigned);
        if (is_short) value = is_signed ? static_cast<unsigned>(static_cast<int>(static_cast<short>(value)))
                                        : static_cast<unsigned short>(value);
        negative = is_signed && static_cast<int>(value) < 0;
        magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(value))) : value;
    }

    const unsigned base = c.type == 'o' ? 8 : (c.type == 'x' || c.type == 'X') ? 16 : 10;
    const char* const digit_set = c.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    char* first = digits + sizeof digits;
    if (magnitude != 0) first = PutDigits(first, magnitude, base, digit_set);
    if (!precision_given) precision = 1;
    if (magnitude == 0 && precision > 0) *--first = '0';
    const size_t digit_count = static_cast<size_t>(digits + sizeof digits - first);
    uint64_t zeros = precision > digit_count ? precision - digit_count : 0;

    char prefix[2];
    size_t prefix_length = 0;
    if (c.type == 'o' && c.alternate) {
        // A leading zero, unless the text starts with one. An empty text (0
        // with precision 0) gets "0" from Windows' msvcrt and "" from
        // Wine's: the platform makes it.
        if (zeros + digit_count == 0) return false;
        if (zeros == 0 && first[0] != '0') zeros = 1;
    } else if (base == 16 && c.alternate && magnitude != 0) {
        prefix[0] = '0';
        prefix[1] = c.type;
        prefix_length = 2;
    } else if (is_signed && (negative || c.plus || c.space)) {
        prefix[0] = negative ? '-' : c.plus ? '+' : ' ';
        prefix_length = 1;
    }
    const uint64_t after = OpenField(sink, c, width, left, prefix, prefix_length, zeros + digit_count);
    sink.Repeat('0', zeros);
    sink.Put(first, digit_count);
    sink.Repeat(' ', after);
    return true;
}

// %s and %c, narrow. False for a form left to msvcrt.
bool PutCharacters(MessageSink& sink, const CrtConversion& c, uint64_t width, bool left, bool precision_given,
                   uint64_t precision, va_list* args) {
    if (c.size_length > 1 || (c.size_length == 1 && c.size[0] != 'h')) return false;
    char character;
    const char* text = &character;
    size_t length = 1;
    if (c.type == 'c') {
        // Windows' msvcrt ignores a precision on %c; Wine's may print nothing.
        if (precision_given) return false;
        character = static_cast<char>(va_arg(*args, int));
    } else {
        text = va_arg(*args, const char*);
        if (text == nullptr) text = "(null)";
        const uint64_t limit = precision_given ? precision : UINT64_MAX;
        length = 0;
        while (length < limit && text[length] != '\0') ++length;
    }
    const uint64_t after = OpenField(sink, c, width, left, "", 0, length);
    sink.Put(text, length);
    sink.Repeat(' ', after);
    return true;
}

bool PutConversion(MessageSink& sink, const CrtConversion& c, va_list* args) {
    uint64_t width = c.width;
    bool left = c.left;
    if (c.width_argument) {
        const int value = va_arg(*args, int);
        if (value == INT_MIN) return false;
        left = left || value < 0;
        width = static_cast<uint64_t>(value < 0 ? -value : value);
    }
    bool precision_given = c.precision_given;
    uint64_t precision = c.precision;
    if (c.precision_argument) {
        const int value = va_arg(*args, int);
        precision_given = value >= 0;
        precision = value >= 0 ? static_cast<uint64_t>(value) : 0;
    }
    // Digits past the int range wrap in msvcrt.
    if (width > INT_MAX || precision > INT_MAX) return false;

    switch (c.type) {
    case 'n':
        va_arg(*args, void*);
        return true;
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return PutInteger(sink, c, width, left, precision_given, precision, args);
    case 'c':
    case 's':
        return PutCharacters(sink, c, width, left, precision_given, precision, args);
    default:
        return false;
    }
}

}  // namespace

bool FormatKnownPart(char* out, size_t room, const char* format, va_list* args, MadeMessage& made,
                     const char*& rest) {
    MessageSink sink(out, room);
    bool known = true;
    const char* p = format;
    while (*p != '\0') {
        const char* text = p;
        while (*p != '\0' && *p != '%') ++p;
        sink.Put(text, static_cast<size_t>(p - text));
        if (*p == '\0') break;
        if (p[1] == '%') {
            sink.Put(p, 1);
            p += 2;
            continue;
        }
        const CrtConversion c = ReadCrtConversion(p + 1);
        // A conversion left to msvcrt gets its arguments as they were
        // before it, also those of its '*' that were read here.
        va_list before;
        va_copy(before, *args);
        if (!PutConversion(sink, c, args)) {
            va_end(*args);
            va_copy(*args, before);
            va_end(before);
            known = false;
            break;
        }
        va_end(before);
        p = c.next;
    }
    made = sink.made();
    rest = p;
    return known;
}

bool FormatKnownMessage(char* out, size_t room, const char* format, va_list args, MadeMessage& made) {
    va_list own;
    va_copy(own, args);
    const char* rest = nullptr;
    const bool known = FormatKnownPart(out, room, format, &own, made, rest);
    va_end(own);
    return known;
}

}  // namespace Taquil
