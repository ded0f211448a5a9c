// What every naming scheme does with the files it keeps: one search of the
// channel's folder finds its files, their count, the numbers of one date in
// use, and those that could be deleted, lined up in the order they would
// go (past the age limit first, then the oldest in the scheme's order);
// then they are deleted in that order, as many as the limits say, with no
// second search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_names.h"
#include "files/naming_scheme.h"

namespace Taquil {

// The files one search can line up for deletion: more than a channel keeps
// (kMostBackups), so that a channel lowered from the most to one deletes
// the surplus in one search. The library has one such table, lent to one
// turnover at a time; a turnover that finds it lent uses a few places of
// its own instead, and searches again for each few files beyond them.
constexpr size_t kSharedSweepFiles = 1024;
constexpr size_t kOwnSweepFiles = 8;

// The room of one turnover's searches: the shared table, taken without
// waiting (its holder may be a thread that no longer runs), or its own.
class SweepRoom {
public:
    SweepRoom();
    ~SweepRoom();
    SweepRoom(const SweepRoom&) = delete;
    SweepRoom& operator=(const SweepRoom&) = delete;

    SweptFile* const files;
    const size_t capacity;

private:
    explicit SweepRoom(SweptFile* shared);

    SweptFile own[kOwnSweepFiles];
};

// What one search found.
struct SweepScan {
    int32_t count = 0;         // the scheme's files, `keep` not among them
    // Of the span of the time asked about, the numbers below the largest
    // (UINT64_MAX):
    IndexSet used = 0;         // those of 0 to 63 that are taken
    bool any_in_span = false;  // whether there is one
    uint64_t highest = 0;      // the highest, when there is one
    size_t found = 0;          // files in the room, in the order they would go
    bool more = false;         // more could be deleted than the room held
};

// Searches "<base>.log*" once: counts the scheme's files ("<stem>.log_*"
// that the scheme reads as its own) but `keep` (a bare name, or ""), notes
// the numbers that names of the span of `now` take, so that the next is
// always below the largest, and lines up in `room` those that could be
// deleted (neither a directory nor read-only, with a name that fits the
// room and a full path that fits a name): first those dated more than
// files.max_age_days before `now`, then the others, oldest first. The
// search ignores letter case and matches short 8.3 names too: each entry's
// own name decides.
SweepScan ScanChannelFiles(const NamingScheme& scheme, const ChannelFiles& files, const char* keep,
                           const LocalTime& now, SweepRoom& room);

// The path of a file of the scan; false when it does not fit.
bool PathOfSwept(const ChannelFiles& files, const SweptFile& swept, NameBuffer& out);

// Deletes, in the room's order from its entry `first`, the files of the
// scan past the age limit, and the oldest until no more than files.kept are
// left (scan.count being the scheme's files besides the one being written).
// A file that cannot be deleted (held open elsewhere) is passed over for
// the next. Searches again only when the room ran out with more to delete;
// `keep`, the file just made (a bare name), is then never deleted, and
// counts among the kept when it is a backup (`keep_counts`), not when it is
// the file being written.
void DeleteOldFiles(const NamingScheme& scheme, const ChannelFiles& files, SweepScan& scan, SweepRoom& room,
                    size_t first, const char* keep, bool keep_counts, const LocalTime& now);

}  // namespace Taquil
