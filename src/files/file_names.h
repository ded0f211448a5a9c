// Names of a channel's files, built from its path: the current file, the
// dated and numbered backups, the numbered fallbacks. Free of Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "line/local_time.h"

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

// "<base>.log_YYYY-MM-DD_<number>".
void BuildBackupName(NameBuffer& out, const char* base_path, int32_t year, int32_t month,
                     int32_t day, uint64_t number);

// The base path up to and including its last '/' or '\\'; "" without one.
void BuildDirectoryPrefix(NameBuffer& out, const char* base_path);

// The length of the base path's directory with its separator: where its
// stem, the last component, begins.
size_t StemOffset(const char* base_path);

// Whether a bare name is "<stem>.log_" followed by anything: a name of the
// channel's files beside the current one.
bool HasBackupStart(const char* name, const char* stem);

// A bare name "<stem>.log_YYYY-MM-DD_<number>" as a backup or a direct
// file is given: the date as YYYYMMDD and the number (decimal, no sign, no
// leading zero, any length that 64 bits hold).
struct NumberedName {
    int32_t date = 0;
    uint64_t number = 0;
};

// Reads `name` as above; false for any other name, one whose number does
// not fit 64 bits among them.
bool ParseNumberedName(const char* name, const char* stem, NumberedName& out);

// Indices 0 to 63 of one date, a bit each: those in use.
using IndexSet = uint64_t;
constexpr int32_t kIndexSetSize = 64;

void MarkIndexUsed(IndexSet& used, uint64_t index);
bool IndexIsUsed(IndexSet used, uint64_t index);
// The smallest index not in `used`; kIndexSetSize when all are.
int32_t SmallestFreeIndex(IndexSet used);

// A date as YYYYMMDD, for comparing dates.
constexpr int32_t DateNumber(int32_t year, int32_t month, int32_t day) { return year * 10000 + month * 100 + day; }

// The span of time a name dated by its day stands for: the day of `time`.
inline int64_t DayPeriod(const LocalTime& time) { return DateNumber(time.year, time.month, time.day); }

// The days from 1 January 1970 to a date given as YYYYMMDD, in the
// proleptic Gregorian calendar: the difference of two is their distance.
int32_t DayCount(int32_t date);

// The most characters a fallback number adds to its stem: "-2147483648".
constexpr size_t kFallbackNumberLength = 11;

// `configured_path` followed by `index` in decimal, cut to `size` bytes: the
// stem of a fallback file.
void BuildFallbackStem(char* out, size_t size, const char* configured_path, int32_t index);

// Copies `text` into a path field, cut to the field and terminated.
void CopyToPathField(PathField& field, const char* text);

}  // namespace Taquil
