/*
 * Formats the names of a channel's files from its base path, cutting a result too long for its
 * fixed buffer but still terminating it, and reads an index back from a finished name.
 */
#include "channel/file_names.h"

#include <cstdio>
#include <cstring>

namespace Taquil {

void BuildCurrentName(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log", base_path);
}

void BuildSearchPattern(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s.log*", base_path);
}

void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, int32_t index) {
    // Zero padding lets the dates sort as text; the index is unpadded, so "_10" sorts before "_9".
    std::snprintf(out, sizeof out, "%s.log_%04d-%02d-%02d_%d", base_path, static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(index));
}

void BuildDirectoryPrefix(NameBuffer& out, const char* base_path) {
    std::snprintf(out, sizeof out, "%s", base_path);
    // Stops just past the last separator, so "C:\logs\app" becomes "C:\logs\"; without one, end
    // reaches 0 and the result is empty.
    size_t end = std::strlen(out);
    while (end > 0 && out[end - 1] != '\\' && out[end - 1] != '/') --end;
    out[end] = '\0';
}

std::string BackupNeedle(const char* base_path) {
    return std::string(base_path) + ".log_";
}

int32_t IndexFromBackupName(const char* path) {
    size_t length = std::strlen(path);
    if (length < 2) return length == 1 ? static_cast<signed char>(path[0]) - 48 : 0;
    int32_t tens = static_cast<signed char>(path[length - 2]);
    int32_t ones = static_cast<signed char>(path[length - 1]);
    if (tens == '_') return ones - 48;
    // Characters are not checked to be digits: "ld" is 108 and 100, so 10 * 60 + 52 = 652.
    return 10 * (tens - 48) + (ones - 48);
}

std::string FallbackStem(const char* configured_path, int32_t index) {
    return std::string(configured_path) + std::to_string(index);
}

void CopyToPathField(char (&field)[kPathFieldSize], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

}  // namespace Taquil
