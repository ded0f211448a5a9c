// The files a channel keeps, in both naming schemes, through WriteRecord
// with the test clock: a limit with daily turnover across midnight, age
// retention over a month, numbers of any length in the names, and a
// surplus of a thousand files deleted at one turnover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/file_sweep.h"
#include "support/test_channel.h"

namespace TaquilTest {
namespace {

using Taquil::ChannelOption;
using Taquil::FileNaming;
using Taquil::LocalTime;
using Names = std::vector<std::string>;
using Contents = std::map<std::string, std::string>;

constexpr int64_t kOldTime = 1700000000;  // November 2023, before anything a test writes

const char* SchemeName(FileNaming naming) { return naming == FileNaming::kDirect ? "direct" : "renaming"; }

struct KeptFiles : ::testing::Test {
    void Start(TestChannel& channel, FileNaming naming, int32_t size_kb, int32_t kept) {
        channel.Start(dir / "net", size_kb);
        channel.SetFileOptions(kept, static_cast<int32_t>(naming));
    }
    Contents Folder() const {
        Contents contents;
        for (const std::string& name : ListDirectory(dir.path())) contents[name] = ReadFile(dir / name);
        return contents;
    }
    void PutAt(const std::string& name, int64_t unix_seconds) {
        WriteFile(dir / name, "pre " + name + "\n");
        SetModifiedTime(dir / name, unix_seconds);
    }

    TempDir dir;
};

// Records just before and just after midnight, the first ones over a
// 1 KiB limit: with daily turnover no file holds two days, and the limit
// still turns files over within a day; without it the file runs on past
// midnight as before. The renaming scheme's backup is dated when it is
// made.
TEST_F(KeptFiles, ALimitWithDailyTurnoverStartsAFileAtMidnight) {
    const LocalTime late = {2024, 3, 4, 23, 59, 59, 900};
    const LocalTime early = {2024, 3, 5, 0, 0, 0, 100};
    struct Case { FileNaming naming; bool daily; std::vector<std::pair<std::string, std::vector<int>>> files; };
    const Case cases[] = {
        {FileNaming::kRenamed, true,
         {{"net.log", {4}}, {"net.log_2024-03-04_0", {0, 1, 2}}, {"net.log_2024-03-05_1", {3}}}},
        {FileNaming::kRenamed, false, {{"net.log", {3, 4}}, {"net.log_2024-03-04_0", {0, 1, 2}}}},
        {FileNaming::kDirect, true,
         {{"net.log_2024-03-04_0", {0, 1, 2}}, {"net.log_2024-03-04_1", {3}}, {"net.log_2024-03-05_0", {4}}}},
        {FileNaming::kDirect, false, {{"net.log_2024-03-04_0", {0, 1, 2}}, {"net.log_2024-03-04_1", {3, 4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SchemeName(c.naming)) + (c.daily ? ", daily too" : ", by size only"));
        TempDir folder;
        TestChannel channel;
        channel.Start(folder / "net", 1);
        channel.SetFileOptions(5, static_cast<int32_t>(c.naming));
        ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kDailyWithLimit), c.daily ? 1 : 0));
        // Three lines of 400 bytes pass 1 KiB: the fourth turns over.
        std::vector<std::string> lines;
        for (int i = 0; i < 4; ++i) lines.push_back(channel.WriteLineOf(late, 400));
        lines.push_back(channel.WriteLineOf(early, 400));

        Contents expected;
        for (const auto& [name, records] : c.files) {
            for (const int record : records) expected[name] += lines[record];
        }
        Contents found;
        for (const std::string& name : ListDirectory(folder.path())) found[name] = ReadFile(folder / name);
        EXPECT_EQ(found, expected);
    }
}

// A file closed in between (options set again) and last written the day
// before turns over at the first record of the new day with daily turnover
// and a limit, as a file a day does.
TEST_F(KeptFiles, AClosedFileOfTheDayBeforeTurnsOverWithDailyTurnover) {
    TestChannel channel;
    Start(channel, FileNaming::kRenamed, 1024, 5);
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kDailyWithLimit), 1));
    const std::string first = channel.Write({2024, 3, 4, 23, 0, 0, 0}, "a\n");
    channel.Start(dir / "net", 1024);
    SetModifiedTime(dir / "net.log", kOldTime);  // written on a day before the next record's
    const std::string second = channel.Write({2024, 3, 5, 8, 0, 0, 0}, "b\n");
    EXPECT_EQ(Folder(), (Contents{{"net.log", second}, {"net.log_2024-03-05_0", first}}));
}

// The names in a folder, the channel's dated ones cut to their dates
// ("net.log_2024-03-02"): the renaming scheme numbers its backups by their
// count.
Names DatedNames(const std::string& folder) {
    Names names;
    for (const std::string& name : ListDirectory(folder)) {
        names.push_back(name.compare(0, 13, "net.log_2024-") == 0 ? name.substr(0, 18) : name);
    }
    return names;
}

// A month of one record a day at noon, a file a day, an age limit of a
// few days and a count that does not bite (or does): after each day's
// record the channel's files are those of the last days the limits allow.
// The days 12 to 25 pass without a record, so that day 26 deletes all at
// once. Where the count does not bite, a file of the channel's form too
// old but read-only stays, as does a renaming-scheme backup whose name
// holds no date; other programs' files are never touched.
TEST_F(KeptFiles, AgeRetentionOverAMonth) {
    struct Case { FileNaming naming; int32_t kept; int32_t max_age; bool others; };
    const Case cases[] = {
        {FileNaming::kRenamed, 100, 7, true}, {FileNaming::kDirect, 100, 7, true},
        {FileNaming::kRenamed, 3, 7, false},  {FileNaming::kDirect, 3, 7, false},
        {FileNaming::kRenamed, 100, 1, true}, {FileNaming::kDirect, 100, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SchemeName(c.naming)) + ", " + std::to_string(c.kept) + " kept, " +
                     std::to_string(c.max_age) + " days");
        TempDir folder;
        const bool direct = c.naming == FileNaming::kDirect;
        WriteFile(folder / "net.log_2024-02-01_0", "pre\n");
        SetModifiedTime(folder / "net.log_2024-02-01_0", kOldTime);
        if (c.others) {
            WriteFile(folder / "net.log_2024-02-02_0", "pre read-only\n");
            SetModifiedTime(folder / "net.log_2024-02-02_0", kOldTime);
            SetFileAttributesA((folder / "net.log_2024-02-02_0").c_str(), FILE_ATTRIBUTE_READONLY);
            WriteFile(folder / "net.log_undated", "another program's, or a backup without a date\n");
            SetModifiedTime(folder / "net.log_undated", kOldTime + 60);
            WriteFile(folder / "other.log_2024-02-01_0", "another program's\n");
        }
        TestChannel channel;
        channel.Start(folder / "net", Taquil::kNoLimitKb);
        channel.SetFileOptions(c.kept, static_cast<int32_t>(c.naming));
        ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kMaxAgeDays), c.max_age));

        std::vector<int> days;
        for (int day = 1; day <= 31; ++day) {
            if (day > 11 && day < 26) continue;
            days.push_back(day);
            channel.Write({2024, 3, day, 12, 0, 0, 0}, "day " + std::to_string(day) + "\n");

            // The direct scheme's files are named for the day they start,
            // the renaming scheme's backups for the day they are made (the
            // next record's); the count keeps the youngest, the direct
            // scheme's current file besides.
            const std::vector<int> dated(direct ? days : std::vector<int>(days.begin() + 1, days.end()));
            Names expected;
            for (const int kept_day : dated) {
                if (day - kept_day > c.max_age) continue;
                char name[32];
                std::snprintf(name, sizeof name, "net.log_2024-03-%02d", kept_day);
                expected.push_back(name);
            }
            const size_t room = static_cast<size_t>(c.kept) + (direct ? 1 : 0);
            if (expected.size() > room) expected.erase(expected.begin(), expected.end() - room);
            // The renaming scheme's first turnover is at day 2: the old file
            // is there until then.
            if (!direct && day == 1) expected.push_back("net.log_2024-02-01");
            if (c.others) {
                expected.push_back("net.log_2024-02-02");
                expected.push_back("net.log_undated");
                expected.push_back("other.log_2024-02-01_0");
            }
            if (!direct) expected.push_back("net.log");
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(DatedNames(folder.path()), expected) << "after day " << day;
        }
        if (c.others) SetFileAttributesA((folder / "net.log_2024-02-02_0").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A stray file of the channel's form with a number of any length: the
// channel counts it, numbers its next files past it, and deletes it when
// it is the oldest beyond the count. One at the largest number is counted
// and numbered below, the youngest of all; a number past 64 bits makes a
// name that is not the direct scheme's: neither counted nor deleted; the
// renaming scheme counts and deletes it as any "net.log_*". None stops
// the channel: 90 records make 30 files, more than the 64 names that one
// open tries, and the last 18 records are all in the six files kept.
TEST_F(KeptFiles, AStrayNumberOfAnyLengthNeverStopsTheChannel) {
    struct Case { FileNaming naming; const char* stray; bool stays; uint64_t first; int kept_files; };
    const Case cases[] = {
        {FileNaming::kDirect, "999999999", false, 1000000000, 6},
        {FileNaming::kDirect, "99999999999999", false, 100000000000000, 6},
        {FileNaming::kDirect, "18446744073709551615", true, 0, 5},
        {FileNaming::kDirect, "18446744073709551616", true, 0, 6},
        {FileNaming::kRenamed, "999999999", false, 0, 6},
        {FileNaming::kRenamed, "18446744073709551615", false, 0, 6},
        {FileNaming::kRenamed, "18446744073709551616", false, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SchemeName(c.naming)) + ", stray " + c.stray);
        TempDir folder;
        const std::string stray = "net.log_2024-03-05_" + std::string(c.stray);
        WriteFile(folder / stray, "stray\n");
        SetModifiedTime(folder / stray, kOldTime);
        TestChannel channel;
        channel.Start(folder / "net", 1);
        channel.SetFileOptions(5, static_cast<int32_t>(c.naming));
        // Three lines of some 400 bytes a file.
        std::vector<std::string> lines;
        for (int i = 0; i < 90; ++i) {
            lines.push_back(channel.Write(Date(2024, 3, 5), "r" + std::to_string(i) + std::string(340, 'x') + "\n"));
        }

        Contents found;
        for (const std::string& name : ListDirectory(folder.path())) found[name] = ReadFile(folder / name);
        // The renaming scheme may give a backup the stray's name.
        const bool stayed = found.count(stray) == 1 && found[stray] == "stray\n";
        EXPECT_EQ(stayed, c.stays);
        if (stayed) found.erase(stray);
        ASSERT_EQ(found.size(), static_cast<size_t>(c.kept_files));
        const int first_kept = 90 - 3 * c.kept_files;
        if (c.naming == FileNaming::kDirect) {
            // Numbered on from the stray, the oldest going first.
            Contents expected;
            for (int file = 30 - c.kept_files; file < 30; ++file) {
                const std::string name = "net.log_2024-03-05_" + std::to_string(c.first + file);
                for (int i = 0; i < 3; ++i) expected[name] += lines[file * 3 + i];
            }
            EXPECT_EQ(found, expected);
        } else {
            // Backups take the numbers of those they replace: each kept
            // file holds three of the last records, the current the last.
            std::vector<std::string> kept;
            for (const auto& [name, content] : found) {
                for (const std::string& line : SplitLines(content)) kept.push_back(line);
            }
            std::sort(kept.begin(), kept.end());
            std::vector<std::string> last(lines.begin() + first_kept, lines.end());
            std::sort(last.begin(), last.end());
            EXPECT_EQ(kept, last);
            EXPECT_EQ(found["net.log"], lines[87] + lines[88] + lines[89]);
        }
    }
}

// A thousand files of the channel's, and a count lowered to 5: the
// turnover that follows deletes the oldest 995 (996 with the renaming
// scheme's new backup) and keeps the youngest, whatever their names' order
// says in the renaming scheme, where age is the last-write time. So it
// does too while another turnover holds the shared room of the searches.
TEST_F(KeptFiles, AThousandFilesBeyondTheCountGoAtOneTurnover) {
    struct Case { FileNaming naming; bool room_lent; };
    const Case cases[] = {{FileNaming::kRenamed, false}, {FileNaming::kDirect, false},
                          {FileNaming::kRenamed, true}, {FileNaming::kDirect, true}};
    for (const Case& c : cases) {
        const FileNaming naming = c.naming;
        SCOPED_TRACE(std::string(SchemeName(naming)) + (c.room_lent ? ", the shared room lent" : ""));
        std::unique_ptr<Taquil::SweepRoom> other;
        if (c.room_lent) other.reset(new Taquil::SweepRoom);
        TempDir folder;
        // Last-write times run against the numbers: number 999 is the
        // oldest by time, the youngest by name.
        for (int i = 0; i < 1000; ++i) {
            const std::string name = folder / ("net.log_2024-03-01_" + std::to_string(i));
            WriteFile(name, "pre\n");
            SetModifiedTime(name, kOldTime + (999 - i) * 60);
        }
        WriteFile(folder / "net.log", "earlier run\n");
        TestChannel channel;
        channel.Start(folder / "net", Taquil::kNoLimitKb);
        channel.SetFileOptions(5, static_cast<int32_t>(naming));
        const std::string line = channel.Write(Date(2024, 3, 5), "first\n");

        Names expected;
        if (naming == FileNaming::kDirect) {
            // The earlier run's file moved aside, and the new one: the five
            // youngest by name are the earlier run's and 996 to 999.
            expected = {"net.log_2024-03-01_996", "net.log_2024-03-01_997", "net.log_2024-03-01_998",
                        "net.log_2024-03-01_999", "net.log_2024-03-05_0", "net.log_2024-03-05_1"};
            EXPECT_EQ(ReadFile(folder / "net.log_2024-03-05_0"), "earlier run\n");
            EXPECT_EQ(ReadFile(folder / "net.log_2024-03-05_1"), line);
        } else {
            // The earlier run's file became the youngest backup; the four
            // youngest by time before it are numbers 0 to 3.
            expected = {"net.log", "net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-01_2",
                        "net.log_2024-03-01_3", "net.log_2024-03-05_0"};
            EXPECT_EQ(ReadFile(folder / "net.log_2024-03-05_0"), "earlier run\n");
            EXPECT_EQ(ReadFile(folder / "net.log"), line);
        }
        EXPECT_EQ(ListDirectory(folder.path()), expected);
    }
}

}  // namespace
}  // namespace TaquilTest
