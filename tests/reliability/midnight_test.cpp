// Daily turnover with a size limit across a real local midnight, through
// Taquil.dll in host processes (days_host.exe): midnight.sh runs this
// program under a time zone (TZ, which Wine takes and hands to the hosts)
// whose midnight falls at a whole minute some seconds ahead, and names
// that instant in TAQUIL_TEST_MIDNIGHT.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "days_files.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

// A host writes across a local midnight, in either scheme, with a limit
// that turns its files over several times a second: the file open at
// midnight ends at the last record of the old day, so no file holds
// records of two days; nothing is lost and the files follow one another in
// the records' order; no file passes its limit by more than a record; a
// direct file is named with its records' day, a backup with the day of
// the record that made it.
TEST(Midnight, DailyTurnoverWithALimitInBothSchemes) {
    constexpr int kSizeKb = 16;
    const char* midnight = std::getenv("TAQUIL_TEST_MIDNIGHT");
    if (midnight == nullptr) GTEST_SKIP() << "run by midnight.sh, which sets the zone";
    const int64_t seconds_to_midnight = std::atoll(midnight) - UnixNow();
    ASSERT_GE(seconds_to_midnight, 3) << "the program started too late for its midnight";
    const char* tz = std::getenv("TZ");
    TempDir scratch;
    struct Scheme {
        int naming;
        const char* name;
    };
    const Scheme schemes[] = {{TAQUIL_NAMING_RENAMED, "renamed"}, {TAQUIL_NAMING_DIRECT, "direct"}};
    std::vector<std::unique_ptr<TempDir>> folders;
    std::vector<HostRun> runs;
    for (const Scheme& scheme : schemes) {
        folders.push_back(std::make_unique<TempDir>());
        HostRun run;
        run.path = *folders.back() / kDaysStem;
        run.size_kb = kSizeKb;
        run.naming = scheme.naming;
        run.records = 2;
        run.tag = scheme.name;
        // From 2 s before midnight to 3 s after it.
        run.wait_ms = static_cast<int>(seconds_to_midnight * 1000 - 2000);
        run.run_ms = 5000;
        runs.push_back(run);
    }
    const std::vector<int> counts = RunHosts(runs, scratch.path());
    for (size_t s = 0; s < runs.size(); ++s) {
        SCOPED_TRACE(std::string(schemes[s].name) + " scheme, TZ=" + (tz != nullptr ? tz : ""));
        ASSERT_GT(counts[s], 0) << "the host failed";
        const std::vector<LogFile> files = ReadChannelFiles(folders[s]->path());
        std::set<std::string> days;
        for (const LogFile& file : files) {
            for (const Line& line : file.lines) days.insert(line.date);
        }
        ASSERT_EQ(days.size(), 2u) << "the run did not cross one midnight";
        EXPECT_EQ(CheckLinesAndDays(files), "");
        EXPECT_EQ(CheckSizes(files, kSizeKb), "");
        EXPECT_EQ(CheckSequences(files, {{runs[s].tag, counts[s]}}, true), "");
        // A direct file is named with its own records' day; a backup with
        // the day of the record that made it, the first of the next file.
        std::map<long long, const LogFile*> by_first_seq;
        for (const LogFile& file : files) {
            if (!file.lines.empty()) by_first_seq[file.lines.front().seq] = &file;
        }
        int misnamed = 0;
        for (const LogFile& file : files) {
            if (file.lines.empty() || file.date.empty()) continue;
            if (schemes[s].naming == TAQUIL_NAMING_DIRECT) {
                misnamed += file.date != file.lines.front().date;
                continue;
            }
            const auto next = by_first_seq.find(file.lines.back().seq + 1);
            misnamed += next == by_first_seq.end() || file.date != next->second->lines.front().date;
        }
        EXPECT_EQ(misnamed, 0) << "files named with another day than their scheme's";
        std::printf("[  FIGURE  ] %s: %d records in %d files across midnight\n", schemes[s].name, counts[s],
                    static_cast<int>(files.size()));
    }
}

}  // namespace
}  // namespace TaquilTest
