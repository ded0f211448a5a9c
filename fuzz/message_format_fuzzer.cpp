// libFuzzer target: the library's own message formatter over formats built
// from the fuzzed data (text, and conversions with fuzzed flags, widths,
// precisions, '*', sizes and types) and fuzzed arguments. The text kept in
// any room must be the start of the whole text, of the length and with the
// last characters the formatter reports; a conversion of type 'n' writes
// nothing; and where msvcrt's rules and the C library's agree, the text is
// snprintf's. Every argument is passed in one 64-bit slot, as on x64
// Windows: an int is read from the low half of its slot.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line/message_format.h"

namespace {

// A conversion takes at most three slots: a '*' width, a '*' precision and its value. The building
// loop therefore stops once fewer than three are free. TAQUIL_SLOTS spells out the indexes 0 to
// 15, so the two must change together.
constexpr int kSlots = 16;
using Slots = uint64_t[kSlots];

// `slots` is there because va_start needs a named parameter before the variadic ones. Each call
// starts a fresh argument list, so one format can be run repeatedly over the same slots.
bool Made(char* out, size_t room, const char* format, Taquil::MadeMessage& made, int slots, ...) {
    va_list args;
    va_start(args, slots);
    const bool known = Taquil::FormatKnownMessage(out, room, format, args, made);
    va_end(args);
    return known;
}

#define TAQUIL_SLOTS(s) s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15]

// Two formats built in step: a value has the same index in both slot arrays, which differ on
// purpose where a null string is passed. Once `comparable` turns false it stays so, and the oracle
// may then fall out of step with its slots.
struct Built {
    std::string format;   // for the library
    std::string oracle;   // the same for snprintf, where it agrees
    bool comparable = true;
    Slots slots = {};
    Slots oracle_slots = {};
    int used = 0;
};

uint64_t Pointer(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    static const char* const strings[] = {"", "a", "abc", "hello world", "line\n", "%d%n", "0123456789abcdef"};
    static const char null_text[] = "(null)";
    int canary = 0x5eed;
    Built b;
    const size_t room = input.ConsumeIntegralInRange<size_t>(0, 4093);

    while (input.remaining_bytes() > 0 && b.format.size() < 400) {
        if (input.ConsumeBool()) {
            const std::string text = input.ConsumeRandomLengthString(12);
            for (char c : text) {
                // A NUL would end the format early, and a '%' would start a conversion that has no
                // slot set aside for it.
                if (c == '\0' || c == '%') continue;
                b.format += c;
                b.oracle += c;
            }
            continue;
        }
        if (b.used + 3 > kSlots) break;
        std::string conversion = "%";
        const uint8_t flags = input.ConsumeIntegral<uint8_t>();
        const char* const flag_chars = "-+ 0#";
        for (int i = 0; i < 5; ++i) {
            // Bit i selects flag i: flags 9 (bits 0 and 3) gives "-0".
            if (flags & (1 << i)) conversion += flag_chars[i];
        }
        const bool zero = flags & 8;
        const bool alternate = flags & 16;
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 1:
            conversion += std::to_string(input.ConsumeIntegralInRange<int>(0, 9999));
            break;
        case 2:
            conversion += '*';
            // The junk in the upper half shows up a formatter that reads all 64 bits for an int.
            // The cast to uint32_t keeps a negative width's sign out of that half: -5 becomes
            // 0xA5A5A5A5FFFFFFFB.
            b.slots[b.used] = b.oracle_slots[b.used] =
                static_cast<uint32_t>(input.ConsumeIntegralInRange<int32_t>(-9999, 9999)) | (uint64_t{0xA5A5A5A5} << 32);
            ++b.used;
            break;
        default:
            break;
        }
        bool precision_argument = false;
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 1:
            conversion += "." + std::to_string(input.ConsumeIntegralInRange<int>(0, 600));
            break;
        case 2:
            conversion += ".*";
            precision_argument = true;
            b.slots[b.used] = b.oracle_slots[b.used] =
                static_cast<uint32_t>(input.ConsumeIntegralInRange<int32_t>(-20, 600)) | (uint64_t{0x5A5A5A5A} << 32);
            ++b.used;
            break;
        case 3:
            conversion += '.';
            break;
        default:
            break;
        }
        // Paired by index with the sizes for snprintf below: "l" is 32 bits on Windows, so the
        // oracle takes a plain int, while "I" is pointer-sized and becomes "l", 64 bits wide where
        // long is.
        static const char* const sizes[] = {"", "h", "l", "ll", "I", "I32", "I64", "hh", "L", "w"};
        static const char* const oracle_sizes[] = {"", "h", "", "ll", "l", "", "ll", "", "", ""};
        const int size_index = input.ConsumeIntegralInRange<int>(0, 9);
        const char type = "diouxXcsn%fp"[input.ConsumeIntegralInRange<int>(0, 11)];
        const uint64_t value = input.ConsumeIntegral<uint64_t>();
        std::string oracle_conversion = conversion;
        if (std::strchr("diouxX", type) != nullptr) {
            conversion += sizes[size_index];
            conversion += type;
            oracle_conversion += oracle_sizes[size_index];
            oracle_conversion += type;
            // C leaves '#' undefined for d, i and u, so there is no agreed text to compare.
            b.comparable = b.comparable && (!alternate || std::strchr("oxX", type) != nullptr);
            b.slots[b.used] = b.oracle_slots[b.used] = value;
        } else if (type == 'c' || type == 's') {
            const bool h = size_index == 1;
            conversion += h ? "h" : "";
            conversion += type;
            oracle_conversion += type;
            b.comparable = b.comparable && !zero && !alternate;
            if (type == 'c') {
                b.slots[b.used] = b.oracle_slots[b.used] = value;
            } else {
                // Remainders 0 to 6 pick a string and 7 a null pointer. The oracle gets the text
                // "(null)" instead, so a precision cuts it like any string: "%.3s" expects "(nu".
                const size_t which = value % 8;
                const char* text = which < 7 ? strings[which] : nullptr;
                b.slots[b.used] = Pointer(text);
                b.oracle_slots[b.used] = Pointer(text != nullptr ? text : null_text);
            }
        } else if (type == 'n') {
            conversion += sizes[size_index % 7 == 4 ? 0 : size_index % 7];
            conversion += 'n';
            // "%.0s" prints nothing yet uses up the slot, which keeps later oracle arguments
            // aligned. With a '*' there would be further slots to skip, so the comparison is given
            // up.
            oracle_conversion = precision_argument || conversion.find('*') != std::string::npos ? "" : "%.0s";
            b.comparable = b.comparable && !oracle_conversion.empty();
            b.slots[b.used] = b.oracle_slots[b.used] = Pointer(&canary);
        } else {
            // Left to msvcrt ('q' being a type it does not know): the
            // formatter stops there.
            conversion += type == '%' ? 'q' : type;
            oracle_conversion.clear();
            b.comparable = false;
            b.slots[b.used] = value;
        }
        ++b.used;
        b.format += conversion;
        b.oracle += oracle_conversion;
    }

    Taquil::MadeMessage whole_made;
    // With no room this run just measures. The canary is checked before the early return, so %n
    // must not write even in a format the formatter gives up on.
    const bool known = Made(nullptr, 0, b.format.c_str(), whole_made, kSlots, TAQUIL_SLOTS(b.slots));
    if (canary != 0x5eed) std::abort();
    if (!known) return 0;
    // At most 14 conversions fit, each up to 9999 wide, plus little more than 400 literal
    // characters: a sound length is far below this bound, which also limits the allocation.
    if (whole_made.length > (uint64_t{1} << 24)) std::abort();
    std::vector<char> whole(static_cast<size_t>(whole_made.length) + 1, '#');
    Taquil::MadeMessage again;
    Made(whole.data(), whole.size(), b.format.c_str(), again, kSlots, TAQUIL_SLOTS(b.slots));
    if (again.length != whole_made.length) std::abort();
    const size_t length = static_cast<size_t>(whole_made.length);
    // `last` holds the final two characters in order: for "ok", last[0] is 'o' and last[1] is 'k'.
    // A text of one character fills last[1] alone.
    if (length >= 1 && whole_made.last[1] != whole[length - 1]) std::abort();
    if (length >= 2 && whole_made.last[0] != whole[length - 2]) std::abort();

    // The extra byte is a guard. With room 3 and a text of 4, kept[3] must still be '#'; with room
    // 10 it is kept[4], so a terminating NUL would fail too.
    std::vector<char> kept(room + 1, '#');
    Taquil::MadeMessage cut;
    if (!Made(kept.data(), room, b.format.c_str(), cut, kSlots, TAQUIL_SLOTS(b.slots))) std::abort();
    const size_t kept_length = length < room ? length : room;
    // The reported length is that of the whole text, even when the room cut it.
    if (cut.length != whole_made.length || std::memcmp(kept.data(), whole.data(), kept_length) != 0) std::abort();
    if (kept[kept_length] != '#') std::abort();  // nothing written past the text or the room
    if (canary != 0x5eed) std::abort();

    if (b.comparable) {
        const int n = std::snprintf(nullptr, 0, b.oracle.c_str(), TAQUIL_SLOTS(b.oracle_slots));
        if (n < 0) return 0;
        std::vector<char> expected(static_cast<size_t>(n) + 1);
        std::snprintf(expected.data(), expected.size(), b.oracle.c_str(), TAQUIL_SLOTS(b.oracle_slots));
        // Lengths are compared first, so memcmp stays inside both buffers.
        if (static_cast<size_t>(n) != length || std::memcmp(expected.data(), whole.data(), length) != 0) std::abort();
    }
    return 0;
}
