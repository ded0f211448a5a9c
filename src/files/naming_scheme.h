// A naming scheme: how a channel names the files it keeps. Each scheme is
// one unit (renaming_scheme.cpp, direct_scheme.cpp) that fills one table of
// functions, registered by its number in naming_scheme.cpp; the channel
// picks the table when it opens a file and asks it every question that
// depends on the scheme. What the schemes share, the search of a channel's
// files and the deletion of the oldest, is file_sweep.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/file_names.h"
#include "files/file_system.h"
#include "line/local_time.h"

namespace Taquil {

// The numbers of the schemes, as TAQUIL_SetFileOptions takes them.
enum class FileNaming : int32_t { kRenamed = 1, kDirect = 2 };

// A channel's files as a scheme works on them, lent by the channel for one
// open or turnover under its lock.
struct ChannelFiles {
    // The folder of the channel's files; every name below is a bare name in it.
    const FileFolder* folder;
    // The stem in use: the configured path or a fallback of it, rewritten
    // by an open that falls back (base_path_size bytes).
    char* base_path;
    size_t base_path_size;
    const char* configured_path;  // the stem the host set
    int32_t* fallback_index;  // the number of the next fallback stem
    // How many files are kept besides the one written, and the age in days
    // past which a file goes (0: any age).
    int32_t kept;
    int32_t max_age_days;
};

// A file just opened for the channel's records.
struct OpenedFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint64_t size = 0;  // where the records go on
    DWORD error = ERROR_SUCCESS;  // why no file was opened
};

// What one of a scheme's names "<stem>.log_*" says.
struct NameFacts {
    int32_t date = 0;       // the day it is dated with, as YYYYMMDD; 0 for none
    bool numbered = false;  // it holds a number within its span:
    int64_t period = 0;     //   the span (NamingScheme::period_of)
    uint64_t number = 0;    //   and the number
};

// The rest of a name after "<stem>.log_" that a search lines up for
// deletion: room for "YYYY-MM-DD_" and a 64-bit number. A longer name is
// counted but never deleted.
constexpr size_t kSweptRestSize = 32;

// One of a channel's files that a search found and that could be deleted.
struct SweptFile {
    int64_t time;     // last write, 100-ns ticks since 1601
    int64_t period;   // what its name says (NameFacts)
    uint64_t number;
    int32_t date;
    bool expired;     // past the channel's age limit
    char rest[kSweptRestSize];
};

// One naming scheme: the questions a channel asks of it.
struct NamingScheme {
    FileNaming number;
    // Opens the file that takes the records of `now`.
    OpenedFile (*open)(ChannelFiles& files, const LocalTime& now);
    // Whether a file closed in between (options set again) is opened again
    // by the next open, so that the turnover looks at it on disk first.
    bool reopens_closed_file;
    // What a turnover does once the channel has closed its file, before
    // the next open: `earlier_run` for the first file of a run, when what
    // the current name holds is an earlier run's.
    void (*turn_over)(ChannelFiles& files, bool earlier_run, const LocalTime& now);
    // The span of time one file stands for, where files turn over by time
    // (without a size limit, or daily with one): the key of `time`'s span,
    // the same for two times of one span. A day for the schemes of today.
    int64_t (*period_of)(const LocalTime& time);
    // Whether a bare name "<stem>.log_*" is one of the scheme's files,
    // counted and deleted by its rules, and what it says.
    bool (*read_name)(const char* name, const char* stem, NameFacts& out);
    // The scheme's age order: whether `a` is older than `b`.
    bool (*older)(const SweptFile& a, const SweptFile& b);
};

// Fills `out` from a bare name "<stem>.log_YYYY-MM-DD_<number>" (dated by
// its day, numbered within it); false, leaving `out`, for any other name.
bool ReadDatedNumberedName(const char* name, const char* stem, NameFacts& out);

// The scheme of a number; null for a number that names none.
const NamingScheme* SchemeOfNumber(int32_t number);

}  // namespace Taquil
