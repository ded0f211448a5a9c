// Names of a channel's files, built from its path: the current file, the
// dated and numbered backups, the numbered fallbacks. Free of Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Taquil {

// A channel's path fields hold at most 999 characters and the NUL.
constexpr size_t kPathFieldSize = 1000;
// Names built from a path, with room for the suffixes.
constexpr size_t kNameBufferSize = 1020;

using NameBuffer = char[kNameBufferSize];

// "<base>.log", the file a channel appends to.
void BuildCurrentName(NameBuffer& out, const char* base_path);

// "<base>.log*", the directory search that finds the backups.
void BuildSearchPattern(NameBuffer& out, const char* base_path);

// "<base>.log_YYYY-MM-DD_<index>".
void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, int32_t index);

// The base path up to and including its last '/' or '\\'; "" without one.
void BuildDirectoryPrefix(NameBuffer& out, const char* base_path);

// "<base>.log_": a directory entry whose full path contains it is a backup.
std::string BackupNeedle(const char* base_path);

// The index a rotation reuses, read from the last two characters of the
// oldest backup's path: "_7" gives 7, "12" gives 12, "ld" gives 652.
int32_t IndexFromBackupName(const char* path);

// `configured_path` followed by `index` in decimal: the stem of a fallback file.
std::string FallbackStem(const char* configured_path, int32_t index);

// Copies `text` into a path field, cut to 999 characters and terminated.
void CopyToPathField(char (&field)[kPathFieldSize], const char* text);

}  // namespace Taquil
