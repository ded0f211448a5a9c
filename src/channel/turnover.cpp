#include "channel/turnover.h"

#include "channel/size_limit.h"

namespace Taquil {

namespace {

// A file a day, or a channel with a limit that also turns over daily.
bool TurnsOverDaily(const FileState& file) { return file.limit == 0 || file.daily; }

}  // namespace

Turnover DecideTurnover(const FileState& file, const LocalTime& now) {
    if (file.open) {
        if (IsOverLimit(file.size, file.limit)) return Turnover::kOverLimit;
        if (TurnsOverDaily(file) && file.period != file.period_of(now)) {
            return Turnover::kOtherDate;
        }
        return Turnover::kNone;
    }
    if (file.first_of_run) return Turnover::kEarlierRun;
    if (!file.on_disk) return Turnover::kNone;
    // A file closed in between (options set again) and opened again: one
    // written on an earlier day becomes a backup first, else a host that
    // sets its options each day before its first record would append to the
    // same file for ever; one over the limit goes before it grows further.
    if (IsOverLimit(file.disk_size, file.limit)) return Turnover::kOverLimit;
    if (TurnsOverDaily(file) && file.disk_size > 0 && file.disk_written < DateNumber(now.year, now.month, now.day)) {
        return Turnover::kWrittenEarlierDay;
    }
    return Turnover::kNone;
}

}  // namespace Taquil
