// The decision whether a channel's current file turns over before a
// record, as a table over the channel's state and the record's date.
#include <gtest/gtest.h>

#include "channel/turnover.h"

namespace Taquil {
namespace {

TEST(Turnover, DecidedFromTheStateAndTheRecordsDate) {
    // One millisecond past midnight, so a file of the 4th counts as another date however little
    // time has passed. The hour is 0, which the hourly cases below rely on.
    const LocalTime fifth = {2024, 3, 5, 0, 0, 0, 1};
    // An open file, opened on the 5th, of 100 bytes.
    auto open = [](uint32_t limit, int32_t day, uint64_t size) {
        FileState state;
        state.open = true;
        // A default FileState counts as the first of a run, which decides before all else; left
        // set, it would hide what the other fields do.
        state.first_of_run = false;
        state.period = DateNumber(2024, 3, day);
        state.size = size;
        state.limit = limit;
        return state;
    };
    // A closed current file, found on disk as given.
    auto closed = [](uint32_t limit, bool on_disk, uint64_t size, int32_t written) {
        // `open` keeps its default and `period` is not set: for a closed file the size and date
        // found on disk decide. The date is a number such as 20240304, so an earlier day is a
        // smaller number.
        FileState state;
        state.first_of_run = false;
        state.limit = limit;
        state.on_disk = on_disk;
        state.disk_size = size;
        state.disk_written = written;
        return state;
    };
    // The same with daily turnover besides the limit.
    auto daily = [](FileState state) {
        state.daily = true;
        return state;
    };
    // An open file of a scheme whose files stand for an hour, opened for
    // `hour` of the 5th.
    auto hourly = [](FileState state, int32_t hour) {
        // Replaces the day number that `open` stored, since both sides must count in the same
        // unit. Hour 23 of the 5th is 2024030523, and the record's own period is 2024030500.
        state.period_of = [](const LocalTime& time) { return int64_t{DayPeriod(time)} * 100 + time.hour; };
        state.period = int64_t{20240305} * 100 + hour;
        return state;
    };
    // This file is over its limit and from an earlier day, yet the first of a run must still give
    // kEarlierRun.
    FileState first_with_file_open_elsewhere = closed(1024, true, 5000, 20240301);
    first_with_file_open_elsewhere.first_of_run = true;

    struct Case { const char* what; FileState state; Turnover expected; };
    // A file turns over only above its limit: 1024 bytes stay, 1025 do not. The size is asked
    // before the date, so a daily file over its limit on another date gives kOverLimit. With a
    // limit and no daily turnover the date is ignored. An empty file of another date turns over
    // when open but not when closed. The size past 4 GiB would be 1 if cut to 32 bits, and so seem
    // to be within the limit.
    const Case cases[] = {
        {"the first file of a run", FileState{}, Turnover::kEarlierRun},
        {"the first of a run, whatever is on disk", first_with_file_open_elsewhere, Turnover::kEarlierRun},
        {"open, within the limit", open(1024, 5, 1024), Turnover::kNone},
        {"open, one byte over the limit", open(1024, 5, 1025), Turnover::kOverLimit},
        {"open, past 4 GiB with a 1 KiB limit", open(1024, 5, (uint64_t{1} << 32) + 1), Turnover::kOverLimit},
        {"open with a limit, another date", open(1024, 4, 10), Turnover::kNone},
        {"a file a day, the same date", open(0, 5, 1u << 30), Turnover::kNone},
        {"a file a day, another date", open(0, 4, 10), Turnover::kOtherDate},
        {"a file a day, an empty one of another date", open(0, 6, 0), Turnover::kOtherDate},
        {"closed, nothing on disk", closed(0, false, 0, 0), Turnover::kNone},
        {"closed, a file a day written today", closed(0, true, 10, 20240305), Turnover::kNone},
        {"closed, a file a day written on an earlier day", closed(0, true, 10, 20240304), Turnover::kWrittenEarlierDay},
        {"closed, an empty file a day of an earlier day", closed(0, true, 0, 20240304), Turnover::kNone},
        {"closed, a file a day written later (a clock set back)", closed(0, true, 10, 20240306), Turnover::kNone},
        {"closed, within the limit", closed(1024, true, 1024, 20240301), Turnover::kNone},
        {"closed, over the limit", closed(1024, true, 1025, 20240305), Turnover::kOverLimit},
        {"daily with a limit, open, another date", daily(open(1024, 4, 10)), Turnover::kOtherDate},
        {"daily with a limit, open, a later date", daily(open(1024, 6, 10)), Turnover::kOtherDate},
        {"daily with a limit, open, the same date", daily(open(1024, 5, 1024)), Turnover::kNone},
        {"daily with a limit, open, over it", daily(open(1024, 5, 1025)), Turnover::kOverLimit},
        {"daily with a limit, over it on another date", daily(open(1024, 4, 1025)), Turnover::kOverLimit},
        {"daily with a limit, closed, written on an earlier day", daily(closed(1024, true, 10, 20240304)),
         Turnover::kWrittenEarlierDay},
        {"daily with a limit, closed, written today", daily(closed(1024, true, 10, 20240305)), Turnover::kNone},
        {"daily with a limit, the first of a run", daily(FileState{}), Turnover::kEarlierRun},
        {"a file an hour, the same hour", hourly(open(0, 5, 10), 0), Turnover::kNone},
        {"a file an hour, another hour of the day", hourly(open(0, 5, 10), 23), Turnover::kOtherDate},
        {"hourly with a limit, another hour", daily(hourly(open(1024, 5, 10), 1)), Turnover::kOtherDate},
        {"hourly, by size only, another hour", hourly(open(1024, 5, 10), 1), Turnover::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideTurnover(c.state, fifth), c.expected) << c.what;
}

}  // namespace
}  // namespace Taquil
