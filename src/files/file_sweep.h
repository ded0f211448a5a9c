// What every naming scheme does with the files it keeps: one search of the
// channel's folder finds its files, their count and the numbers of one
// date in use, and the oldest that could be deleted in the scheme's age
// order; then those beyond the count, and those past the age limit, are
// deleted, oldest first, with no second search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_names.h"
#include "files/naming_scheme.h"

namespace Taquil {

// The files one search can line up for deletion: more than a channel keeps
// (kMostBackups), so that a channel lowered from the most to one deletes
// the surplus in one search. A larger surplus takes one search more for
// each tableful.
constexpr size_t kSweepCapacity = 1024;

struct SweepTable {
    SweptFile files[kSweepCapacity];
};

// What one search found.
struct SweepScan {
    int32_t count = 0;         // the scheme's files, `keep` not among them
    // Of the date asked about, the numbers below the largest (UINT64_MAX):
    IndexSet used = 0;         // those of 0 to 63 that are taken
    bool any_of_date = false;  // whether there is one
    uint64_t highest = 0;      // the highest, when there is one
    size_t found = 0;          // files in the table, oldest first
    bool more = false;         // more could be deleted than the table held
};

// Searches "<base>.log*" once: counts the scheme's files but `keep` (a bare
// name, or ""), notes the numbers of `date` (YYYYMMDD) that numbered names
// take, so that the next is always below the largest, and lines up in the table, oldest first, those that could be
// deleted (neither a directory nor read-only, and with a full path that
// fits a name). The search ignores letter case and matches short 8.3 names
// too: each entry's own name decides.
SweepScan ScanChannelFiles(const NamingScheme& scheme, const ChannelFiles& files, const char* keep, int32_t date);

// The path of a file of the scan; false when it cannot be named.
bool PathOfSwept(const ChannelFiles& files, const SweptFile& swept, NameBuffer& out);

// Deletes, oldest first from table entry `first`, files of the scan until
// no more than files.kept are left (scan.count being the scheme's files
// besides the one being written), and every one whose date is more than
// files.max_age_days before `today`. A file that cannot be deleted (held
// open elsewhere) is passed over for the next. Searches again, passing over
// `keep`, only when the table ran out with more to delete.
void DeleteOldFiles(const NamingScheme& scheme, const ChannelFiles& files, SweepScan& scan, size_t first,
                    const char* keep, int32_t today);

}  // namespace Taquil
