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
#include "line/local_time.h"

namespace Taquil {

// The numbers of the schemes, as TAQUIL_SetFileOptions takes them.
enum class FileNaming : int32_t { kRenamed = 1, kDirect = 2 };

// A channel's files as a scheme works on them, lent by the channel for one
// open or turnover under its lock.
struct ChannelFiles {
    // The stem in use: the configured path or a fallback of it, rewritten
    // by an open that falls back (base_path_size bytes).
    char* base_path;
    size_t base_path_size;
    const char* configured_path;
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
};

// One of a channel's files that a search found and that could be deleted:
// its age, and the rest of its bare name after "<stem>.log_".
constexpr size_t kSweptRestSize = 24;
struct SweptFile {
    int64_t time;     // last write, 100-ns ticks since 1601
    uint64_t number;  // of a numbered name "<stem>.log_YYYY-MM-DD_<number>"
    int32_t date;     // of a numbered name, as YYYYMMDD; 0 for any other name
    bool expired;     // past the channel's age limit
    char rest[kSweptRestSize];  // "" when it does not fit (a numbered name is built again)
};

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
    // Which of the names "<stem>.log_*" are the scheme's files, counted and
    // deleted: all of them, or only the numbered ones.
    bool counts_unnumbered;
    // The scheme's age order: whether `a` is older than `b`.
    bool (*older)(const SweptFile& a, const SweptFile& b);
};

// The scheme of a number; null for a number that names none.
const NamingScheme* SchemeOfNumber(int32_t number);

}  // namespace Taquil
