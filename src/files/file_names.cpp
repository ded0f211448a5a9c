/*
 * Builds log file names from a base path and reads a date and number back out of a bare backup
 * name. The builders write into the caller's buffer and cut what does not fit, without reporting
 * it. Parsing accepts the layout that BuildBackupName writes, and its date, packed as YYYYMMDD, is
 * the form DayCount turns into a day number. Nothing is kept between calls: index sets and buffers
 * belong to the caller.
 */
#include "files/file_names.h"

#include <cstdio>
#include <cstring>

#include "files/path_root.h"

namespace Taquil {

namespace {

// The longest decimal form of a 64-bit number, and its NUL.
constexpr size_t kNumberTextSize = 21;

// `value` in decimal into `out`.
void FormatNumber(char (&out)[kNumberTextSize], uint64_t value) {
    char reversed[kNumberTextSize];
    size_t count = 0;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    out[count] = '\0';
}

// `count` decimal digits at `text` as a number, or -1.
int32_t Digits(const char* text, size_t count) {
    int32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        // A NUL is no digit either, so a short text ends the loop before anything past it is read.
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

void BuildCurrentName(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log", base_path);
}

void BuildSearchPattern(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log*", base_path);
}

void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, uint64_t number) {
    char digits[kNumberTextSize];
    FormatNumber(digits, number);
    std::snprintf(out, sizeof out, "%s.log_%04d-%02d-%02d_%s", base_path, static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), digits);
}

size_t StemOffset(const char* base_path) {
    // Forward, character by character: read backwards, the second byte of a
    // two-byte character cannot be told from a backslash.
    size_t end = 0;
    for (const char* p = base_path; *p != '\0'; p = NextPathChar(p)) {
        if (IsPathSeparator(*p)) end = static_cast<size_t>(p - base_path) + 1;
    }
    return end;
}

void BuildDirectoryPrefix(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s", base_path);
    // The offset is taken from the copy, not from base_path, so it lies inside the buffer even
    // when the path was cut.
    out[StemOffset(out)] = '\0';
}

bool HasBackupStart(const char* name, const char* stem) {
    const size_t length = std::strlen(stem);
    // The second comparison runs only once the whole stem has matched, so name + length is still
    // within the name.
    return std::strncmp(name, stem, length) == 0 && std::strncmp(name + length, ".log_", 5) == 0;
}

bool ParseNumberedName(const char* name, const char* stem, NumberedName& out) {
    if (!HasBackupStart(name, stem)) return false;
    const char* rest = name + std::strlen(stem) + 5;  // "YYYY-MM-DD_<number>"
    // Proves that the fixed positions read below exist.
    for (size_t i = 0; i < 11; ++i) {
        if (rest[i] == '\0') return false;
    }
    if (rest[4] != '-' || rest[7] != '-' || rest[10] != '_') return false;
    const int32_t year = Digits(rest, 4);
    const int32_t month = Digits(rest + 5, 2);
    const int32_t day = Digits(rest + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    const char* digits = rest + 11;
    // "0" passes but "07" does not, so each number has one spelling.
    if (digits[0] == '\0' || (digits[0] == '0' && digits[1] != '\0')) return false;
    uint64_t number = 0;
    for (const char* digit = digits; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        const uint64_t value = static_cast<uint64_t>(*digit - '0');
        // Tests before multiplying, as the product could wrap: after 1844674407370955161 a 5 still
        // fits (UINT64_MAX), a 6 does not.
        if (number > (UINT64_MAX - value) / 10) return false;
        number = number * 10 + value;
    }
    out.date = DateNumber(year, month, day);
    out.number = number;
    return true;
}

void MarkIndexUsed(IndexSet& used, uint64_t index) {
    // Shifting by 64 or more is undefined, so larger indices go unrecorded.
    if (index < static_cast<uint64_t>(kIndexSetSize)) used |= IndexSet{1} << index;
}

bool IndexIsUsed(IndexSet used, uint64_t index) {
    return index < static_cast<uint64_t>(kIndexSetSize) && (used >> index & 1) != 0;
}

int32_t SmallestFreeIndex(IndexSet used) {
    int32_t index = 0;
    while (index < kIndexSetSize && IndexIsUsed(used, static_cast<uint64_t>(index))) ++index;
    return index;
}

int32_t DayCount(int32_t date) {
    // Counted from 1 March, so that a leap day ends its year.
    int32_t year = date / 10000;
    const int32_t month = date / 100 % 100;
    const int32_t day = date % 100;
    if (month <= 2) --year;
    // Division truncates toward zero; taking off 399 first rounds negative years down, so year -1
    // falls in era -1 as year 399.
    const int32_t era = (year >= 0 ? year : year - 399) / 400;
    const int32_t year_of_era = year - era * 400;
    // Months from March on repeat a 153-day pattern every five: 1 April gives (153 + 2) / 5 = 31.
    const int32_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146097 days. For 19700101, 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + day_of_era - 719468;
}

void BuildFallbackStem(char* out, size_t size, const char* configured_path, int32_t index) {
    // Stem "app" and index 2 give "app2", with no separator between.
    std::snprintf(out, size, "%s%d", configured_path, static_cast<int>(index));
}

void CopyToPathField(PathField& field, const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

}  // namespace Taquil
