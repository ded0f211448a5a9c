// Retention by age and everything a shipping deployment sets together,
// through Taquil.dll in host processes (days_host.exe) as such a
// deployment runs them, over days moved by restarts: the DLL reads the day
// from the local clock and from the names and last-write times of the
// files it finds, so files dated as earlier days' runs leave them, or a
// folder whose files are all moved one day back between runs, are what it
// sees on a later day. A real midnight within a run is midnight_test.cpp's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "days_files.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

class Days : public ::testing::Test {
protected:
    std::string Path(const TempDir& folder) const { return folder / kDaysStem; }
    TempDir scratch;
};

// A month of files left behind, one a day dated in its name and written on
// its day, and a host started today with an age limit: at its first
// turnover every file dated more than the limit's days before today goes
// and none younger; the count still holds besides; without a turnover
// (a renaming host whose current file is still to be made, writing less
// than its limit) nothing goes.
TEST_F(Days, RetentionByAgeOverAMonth) {
    constexpr int kMonth = 30;
    struct Case {
        int naming;
        int max_age_days;
        int backups;
        bool current_left;  // a "days.log" of yesterday's run (renaming)
        int kept_days;      // planted files kept: the days 1..kept_days before today
        int new_backups;    // files of this run besides the one written
    };
    const Case cases[] = {
        {TAQUIL_NAMING_DIRECT, 7, 999, false, 7, 0},
        {TAQUIL_NAMING_DIRECT, 1, 999, false, 1, 0},
        {TAQUIL_NAMING_DIRECT, 14, 10, false, 10, 0},
        {TAQUIL_NAMING_DIRECT, 29, 999, false, 29, 0},
        {TAQUIL_NAMING_RENAMED, 7, 999, true, 7, 1},
        {TAQUIL_NAMING_RENAMED, 30, 5, true, 4, 1},
        {TAQUIL_NAMING_RENAMED, 7, 999, false, kMonth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("naming " + std::to_string(c.naming) + ", max age " + std::to_string(c.max_age_days) +
                     ", backups " + std::to_string(c.backups) + (c.current_left ? ", yesterday's days.log" : ""));
        TempDir dir;
        const std::string today = LocalDate(0);
        for (int day = 1; day <= kMonth; ++day) {
            const std::string name = std::string(kDaysStem) + ".log_" + LocalDate(-day) + "_0";
            WriteFile(dir / name, "day " + std::to_string(day) + "\r\n");
            SetModifiedTime(dir / name, LocalNoon(-day));
        }
        if (c.current_left) {
            WriteFile(dir / (std::string(kDaysStem) + ".log"), "yesterday\r\n");
            SetModifiedTime(dir / (std::string(kDaysStem) + ".log"), LocalNoon(-1) + 6 * 3600);
        }
        HostRun run;
        run.path = Path(dir);
        run.size_kb = 64;
        run.backups = c.backups;
        run.naming = c.naming;
        run.max_age_days = c.max_age_days;
        run.records = 20;
        run.tag = "age";
        const std::vector<int> counts = RunHosts({run}, scratch.path());
        ASSERT_GT(counts[0], 0) << "the host failed";
        ASSERT_EQ(LocalDate(0), today) << "the day changed during the case";

        std::set<int> kept;
        int others = 0;
        for (const std::string& name : ListDirectory(dir.path())) {
            int day = 0;
            for (int d = 1; d <= kMonth && day == 0; ++d) {
                if (name == std::string(kDaysStem) + ".log_" + LocalDate(-d) + "_0") day = d;
            }
            if (day != 0) {
                kept.insert(day);
            } else {
                ++others;
            }
        }
        std::set<int> expected;
        for (int day = 1; day <= c.kept_days; ++day) expected.insert(day);
        EXPECT_EQ(kept, expected) << "days before today of the files left behind that are still there";
        // The file this run writes, and the backups it made.
        EXPECT_EQ(others, 1 + c.new_backups);
        const std::vector<LogFile> files = ReadChannelFiles(dir.path());
        int records = 0;
        for (const LogFile& file : files) {
            for (const Line& line : file.lines) records += line.tag == "age";
        }
        EXPECT_EQ(records, counts[0]) << "records of this run";
    }
}

// Moves every file of the channel one day back, in its name and its
// last-write time, the oldest first: the folder as the DLL finds it when
// the calendar has moved one day on.
void MoveFilesOneDayBack(const std::string& dir) {
    std::vector<std::string> names;
    const std::string prefix = std::string(kDaysStem) + ".log_";
    for (const std::string& name : ListDirectory(dir)) {
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 10) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string date = name.substr(prefix.size(), 10);
        const std::string earlier = LocalDate(DayNumber(date) - 1 - DayNumber(LocalDate(0)));
        const std::string moved = prefix + earlier + name.substr(prefix.size() + 10);
        WIN32_FILE_ATTRIBUTE_DATA data;
        GetFileAttributesExA((dir + name).c_str(), GetFileExInfoStandard, &data);
        ULARGE_INTEGER ticks;
        ticks.LowPart = data.ftLastWriteTime.dwLowDateTime;
        ticks.HighPart = data.ftLastWriteTime.dwHighDateTime;
        ASSERT_TRUE(MoveFileA((dir + name).c_str(), (dir + moved).c_str())) << name << " to " << moved;
        SetModifiedTime(dir + moved,
                        static_cast<int64_t>(ticks.QuadPart / 10000000) - kUnixEpochInFileTimeSeconds - kDaySeconds);
    }
}

// Everything a shipping deployment sets, over many days in seconds: the
// JSON layout, daily turnover with a limit, an age limit and the direct
// scheme, with several hosts on one path each day and the calendar moved
// one day on between days. After every day:
// - size: no file passes the limit by more than the one record that finds
//   it past the limit;
// - count: while the day's hosts run together, at most `backups` files
//   besides one of each host (each keeps the count besides the file it
//   writes, and hosts that make their files at the same moment may each
//   count the others' among the kept); after one more host alone, which
//   counts every file after making its own, `backups` besides one;
// - age: no file is dated more than the age limit's days before today;
// - days: every file holds the records of one day's host only, and is
//   named with that day's date as moved since;
// - lines: none torn, each one valid JSON with its names in their order;
// - sequence: each host's records, numbered from 1 in its load, are there
//   from some record to its last, each once, without a gap;
// - nothing lost but the oldest files: the days whose records are all
//   there follow the first day with any record left, and the last day is
//   whole.
TEST_F(Days, EverythingTogetherOverManyDays) {
    // One file a host on most days, so that the age limit is what deletes;
    // every sixth day five a host, and the count deletes too.
    constexpr int kDays = 12;
    constexpr int kHosts = 3;
    constexpr int kSizeKb = 2;
    constexpr int kBackups = 20;
    constexpr int kMaxAgeDays = 3;
    constexpr int kRecords = 12;
    constexpr int kBusyDayRecords = 48;
    TempDir dir;
    std::map<std::string, int> counts;
    std::map<std::string, int> day_of_tag;
    for (int day = 0; day < kDays; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        if (day > 0) MoveFilesOneDayBack(dir.path());
        std::vector<HostRun> runs;
        for (int host = 0; host < kHosts; ++host) {
            HostRun run;
            run.path = Path(dir);
            run.size_kb = kSizeKb;
            run.backups = kBackups;
            run.max_age_days = kMaxAgeDays;
            run.records = day % 6 == 5 ? kBusyDayRecords : kRecords;
            run.tag = "d" + std::to_string(day) + "h" + std::to_string(host);
            runs.push_back(run);
        }
        std::vector<int> written = RunHosts(runs, scratch.path());
        EXPECT_LE(ReadChannelFiles(dir.path()).size(), static_cast<size_t>(kBackups + kHosts));
        // Then one host alone, which counts every file after making its own.
        HostRun last = runs.back();
        last.tag = "d" + std::to_string(day) + "h" + std::to_string(kHosts);
        last.records = kRecords;
        runs.push_back(last);
        written.push_back(RunHosts({last}, scratch.path()).front());
        for (size_t host = 0; host < runs.size(); ++host) {
            ASSERT_EQ(written[host], runs[host].records) << runs[host].tag << " failed";
            counts[runs[host].tag] = runs[host].records;
            day_of_tag[runs[host].tag] = day;
        }

        const std::vector<LogFile> files = ReadChannelFiles(dir.path());
        EXPECT_EQ(CheckLinesAndDays(files), "");
        EXPECT_EQ(CheckSizes(files, kSizeKb), "");
        EXPECT_LE(files.size(), static_cast<size_t>(kBackups + 1));
        std::printf("[  FIGURE  ] day %d: %d files\n", day, static_cast<int>(files.size()));
        const int today = DayNumber(LocalDate(0));
        std::map<int, int> records_of_day;
        for (const LogFile& file : files) {
            ASSERT_FALSE(file.date.empty()) << file.name;
            EXPECT_LE(today - DayNumber(file.date), kMaxAgeDays) << file.name << " is past the age limit";
            std::set<std::string> tags;
            for (const Line& line : file.lines) tags.insert(line.tag);
            EXPECT_LE(tags.size(), 1u) << file.name << " holds records of several hosts";
            if (tags.empty()) continue;
            const int written_on = day_of_tag[*tags.begin()];
            EXPECT_EQ(today - DayNumber(file.date), day - written_on) << file.name << " misdated";
            records_of_day[written_on] += static_cast<int>(file.lines.size());
        }
        EXPECT_EQ(CheckSequences(files, counts, false), "");
        ASSERT_FALSE(records_of_day.empty());
        EXPECT_EQ(records_of_day.rbegin()->first, day);
        for (auto it = std::next(records_of_day.begin()); it != records_of_day.end(); ++it) {
            const int records = it->first % 6 == 5 ? kBusyDayRecords : kRecords;
            EXPECT_EQ(it->second, kHosts * records + kRecords)
                << "day " << it->first << " lost records while an older day kept some";
        }
    }
}

}  // namespace
}  // namespace TaquilTest
