// Names of a channel's files, built from its path: the current file, the
// dated and numbered backups, the numbered fallbacks. Free of Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Taquil {

// A host's path is cut to 999 characters.
constexpr size_t kGivenPathLength = 999;
// A channel's path fields hold a path made absolute: the given 999
// characters under a current directory of at most 259 (MAX_PATH less its
// NUL), behind the longest prefix, "\\?\UNC\", and the NUL.
constexpr size_t kPathFieldSize = 1280;
// Names built from a path, with room for the suffixes.
constexpr size_t kNameBufferSize = kPathFieldSize + 32;

using NameBuffer = char[kNameBufferSize];
using PathField = char[kPathFieldSize];

// "<base>.log", the file a channel appends to.
void BuildCurrentName(NameBuffer& out, const char* base_path);

// "<base>.log*", the directory search that finds the backups.
void BuildSearchPattern(NameBuffer& out, const char* base_path);

// "<base>.log_YYYY-MM-DD_<index>".
void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, int32_t index);

// The base path up to and including its last '/' or '\\'; "" without one.
void BuildDirectoryPrefix(NameBuffer& out, const char* base_path);

// "<stem>.log_", with `stem` the base path's last component: an entry of
// the directory whose name begins with it is a backup.
void BuildBackupNeedle(NameBuffer& out, const char* stem);

// "<stem>.log_YYYY-MM-DD_": the start of the backups of one date.
void BuildDatedBackupStart(NameBuffer& out, const char* stem, int32_t year, int32_t month,
                           int32_t day);

// The index of `name` when it is `dated_start` followed by an index as a
// backup name writes it (decimal, no sign, no leading zero); -1 otherwise.
int32_t DatedBackupIndex(const char* name, const char* dated_start);

// Indices 0 to 63 of one date, a bit each: those in use.
using IndexSet = uint64_t;
constexpr int32_t kIndexSetSize = 64;

void MarkIndexUsed(IndexSet& used, int32_t index);
bool IndexIsUsed(IndexSet used, int32_t index);
// The smallest index not in `used`; kIndexSetSize when all are.
int32_t SmallestFreeIndex(IndexSet used);

// The index a rotation reuses, read from the digits that end the oldest
// backup's name: "_7" gives 7, "_123" gives 123; a name that ends in no
// digit gives 0.
int32_t IndexFromBackupName(const char* name);

// Of a bare name "<stem>.log_YYYY-MM-DD_<index>" (`needle` being
// "<stem>.log_"), the date as YYYYMMDD and the index; false for any other
// name. Files of the direct scheme are told by this name alone.
bool ParseDatedName(const char* name, const char* needle, int32_t& date, int32_t& index);

// The most characters a fallback number adds to its stem: "-2147483648".
constexpr size_t kFallbackNumberLength = 11;

// `configured_path` followed by `index` in decimal, cut to `size` bytes: the
// stem of a fallback file.
void BuildFallbackStem(char* out, size_t size, const char* configured_path, int32_t index);

// Copies `text` into a path field, cut to the field and terminated.
void CopyToPathField(PathField& field, const char* text);

}  // namespace Taquil
