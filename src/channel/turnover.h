// When a channel's current file must change before a record is written,
// as one plain decision over the channel's state and the record's date.
// Free of Windows headers.
#pragma once

#include <cstdint>

#include "files/file_names.h"
#include "line/local_time.h"

namespace Taquil {

// Why the current file turns over, if it does.
enum class Turnover {
    kNone,              // write on: into the open file, or open the current one
    kEarlierRun,        // the first file of this run: what the name holds is an earlier run's
    kOtherDate,         // a file a day (or with a limit, daily too), open for another day of its scheme's
    kOverLimit,         // the file, open or on disk, is over the size limit
    kWrittenEarlierDay, // a file a day (or daily too), closed, last written on an earlier day
};

// What the decision looks at. A closed file's size and last-write date come
// from the file on disk (`on_disk`); the channel asks for them only when its
// file is closed and it has opened one before in this run.
struct FileState {
    bool open = false;
    bool first_of_run = true;
    // The span of time the open file stands for, and how its scheme tells
    // the span of a time: a day, for the schemes of today.
    int64_t period = 0;
    int64_t (*period_of)(const LocalTime& time) = DayPeriod;
    uint64_t size = 0;                     // of the open file
    uint32_t limit = 0;                    // bytes; 0 is a file a day
    bool daily = false;                    // with a limit, a new file at a new day too
    bool on_disk = false;                  // the closed current file exists
    uint64_t disk_size = 0;
    int32_t disk_written = 0;              // its local last-write date as YYYYMMDD
};

// Whether, and why, the current file must become a backup before a record
// of date `now` is written.
Turnover DecideTurnover(const FileState& file, const LocalTime& now);

}  // namespace Taquil
