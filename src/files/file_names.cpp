#include "files/file_names.h"

#include <cstdio>
#include <cstring>

#include "files/path_root.h"

namespace Taquil {

void BuildCurrentName(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log", base_path);
}

void BuildSearchPattern(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log*", base_path);
}

void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, int32_t index) {
    std::snprintf(out, sizeof out, "%s.log_%04d-%02d-%02d_%d", base_path, static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(index));
}

void BuildDirectoryPrefix(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s", base_path);
    // Forward, character by character: read backwards, the second byte of a
    // two-byte character cannot be told from a backslash.
    size_t end = 0;
    for (const char* p = out; *p != '\0'; p = NextPathChar(p)) {
        if (IsPathSeparator(*p)) end = static_cast<size_t>(p - out) + 1;
    }
    out[end] = '\0';
}

void BuildBackupNeedle(NameBuffer& out, const char* stem) {
    std::snprintf(out, sizeof out, "%s.log_", stem);
}

void BuildDatedBackupStart(NameBuffer& out, const char* stem, int32_t year, int32_t month,
                           int32_t day) {
    std::snprintf(out, sizeof out, "%s.log_%04d-%02d-%02d_", stem, static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day));
}

int32_t DatedBackupIndex(const char* name, const char* dated_start) {
    const size_t start = std::strlen(dated_start);
    if (std::strncmp(name, dated_start, start) != 0) return -1;
    const char* digits = name + start;
    // Nine digits at most, so that the number fits.
    size_t count = 0;
    int32_t index = 0;
    while (digits[count] >= '0' && digits[count] <= '9' && count < 9) {
        index = index * 10 + (digits[count] - '0');
        ++count;
    }
    if (count == 0 || digits[count] != '\0' || (digits[0] == '0' && count > 1)) return -1;
    return index;
}

void MarkIndexUsed(IndexSet& used, int32_t index) {
    if (index >= 0 && index < kIndexSetSize) used |= IndexSet{1} << index;
}

bool IndexIsUsed(IndexSet used, int32_t index) {
    return index >= 0 && index < kIndexSetSize && (used >> index & 1) != 0;
}

int32_t SmallestFreeIndex(IndexSet used) {
    int32_t index = 0;
    while (index < kIndexSetSize && IndexIsUsed(used, index)) ++index;
    return index;
}

int32_t IndexFromBackupName(const char* name) {
    const size_t length = std::strlen(name);
    size_t start = length;
    // Nine digits at most, so that the number fits.
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9' && length - start < 9) --start;
    int32_t index = 0;
    for (const char* digit = name + start; *digit != '\0'; ++digit) index = index * 10 + (*digit - '0');
    return index;
}

namespace {

// `count` decimal digits at `text` as a number, or -1.
int32_t Digits(const char* text, size_t count) {
    int32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

bool ParseDatedName(const char* name, const char* needle, int32_t& date, int32_t& index) {
    const size_t start = std::strlen(needle);
    if (std::strncmp(name, needle, start) != 0) return false;
    const char* rest = name + start;  // "YYYY-MM-DD_<index>"
    if (std::strlen(rest) < 12 || rest[4] != '-' || rest[7] != '-' || rest[10] != '_') return false;
    const int32_t year = Digits(rest, 4);
    const int32_t month = Digits(rest + 5, 2);
    const int32_t day = Digits(rest + 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    NameBuffer dated;
    std::snprintf(dated, sizeof dated, "%.*s", static_cast<int>(start + 11), name);
    index = DatedBackupIndex(name, dated);
    if (index < 0) return false;
    date = year * 10000 + month * 100 + day;
    return true;
}

void BuildFallbackStem(char* out, size_t size, const char* configured_path, int32_t index) {
    std::snprintf(out, size, "%s%d", configured_path, static_cast<int>(index));
}

void CopyToPathField(PathField& field, const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

}  // namespace Taquil
