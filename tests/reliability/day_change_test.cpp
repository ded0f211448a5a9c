// Three threads writing across midnight (the last one of a year), through
// the record writer's clock seam: without a size limit the day's file
// becomes a backup at the first record of the new day; with one, files
// rotate by size only. Either way no record is lost and none stands in a
// file of the wrong day or out of time order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "channel/log_channel.h"
#include "record_lines.h"
#include "support/test_channel.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

using Taquil::ChannelSeams;
using Taquil::LocalTime;
using Taquil::LogChannel;

constexpr int kThreads = 3;
constexpr int kRecords = 1000;
// Each reading of the clock is 50 ms after the one before, from 23:59:00.000
// on 31 December 2024: reading 1200 is the first of 1 January 2025.
constexpr int64_t kStepMs = 50;
constexpr int64_t kStartMs = (23 * 3600 + 59 * 60) * 1000;
constexpr int64_t kDayMs = 24 * 3600 * 1000;
constexpr int kReadingsBeforeMidnight = static_cast<int>((kDayMs - kStartMs) / kStepMs);

std::atomic<int64_t> readings{0};

void CrossingMidnight(LocalTime& now) {
    int64_t ms = kStartMs + readings++ * kStepMs;
    const bool next_day = ms >= kDayMs;
    if (next_day) ms -= kDayMs;
    now.year = next_day ? 2025 : 2024;
    now.month = next_day ? 1 : 12;
    now.day = next_day ? 1 : 31;
    now.hour = static_cast<int32_t>(ms / 3600000);
    now.minute = static_cast<int32_t>(ms / 60000 % 60);
    now.second = static_cast<int32_t>(ms / 1000 % 60);
    now.millisecond = static_cast<int32_t>(ms % 1000);
}

void Write(LogChannel& channel, const char* name, int writer, int seq) {
    const std::string payload = Payload(writer, seq);
    auto call = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        channel.WriteRecord(4, "day_change_test.cpp", seq, name, format, args);
        va_end(args);
    };
    call("%s", payload.c_str());
}

// Writes kRecords records from each of kThreads threads at once.
void WriteAcrossMidnight(LogChannel& channel, const char* name) {
    readings = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&channel, name, t] {
            for (int seq = 0; seq < kRecords; ++seq) Write(channel, name, t, seq);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

struct FileRecords {
    std::string path;
    std::vector<Record> records;
    int torn = 0;
};

FileRecords Read(const std::string& path, const std::string& channel) {
    FileRecords file{path, {}, 0};
    for (const std::string& line : SplitLines(ReadFile(path))) {
        Record record;
        if (ParseLine(line, channel, record)) {
            file.records.push_back(record);
        } else {
            ++file.torn;
        }
    }
    return file;
}

// Every record once, each thread in order, and the time strictly rising
// through the files taken in order (each reading of the clock is unique).
void ExpectWholeAndInTimeOrder(const std::vector<FileRecords>& files, int& found, int& torn) {
    Sequences sequences(kThreads);
    std::string last_time;
    torn = 0;
    int out_of_order = 0;
    for (const FileRecords& file : files) {
        torn += file.torn;
        for (const Record& record : file.records) {
            sequences.Add(record);
            out_of_order += record.time <= last_time;
            last_time = record.time;
        }
    }
    found = sequences.Found();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(sequences.CheckExact(kRecords), "");
}

std::string Date(const Record& record) { return record.time.substr(0, 10); }

TEST(DayChange, WithoutSizeLimitTheNewDayStartsANewFile) {
    TempDir dir;
    TestChannel channel;
    channel.SetSeams(ChannelSeams{CrossingMidnight});
    channel.SetPrintOptions((dir / "net").c_str(), 4194304);  // 4 GiB: no size limit
    channel.SetLevel(6);
    WriteAcrossMidnight(channel, "midnight");

    // The file of 31 December became a backup at the first record of the
    // new day, and carries that day's date.
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log", "net.log_2025-01-01_0"}));
    const std::vector<FileRecords> files = {Read(dir / "net.log_2025-01-01_0", "midnight"),
                                            Read(dir / "net.log", "midnight")};
    int wrong_day = 0;
    for (const Record& record : files[0].records) wrong_day += Date(record) != "2024-12-31";
    for (const Record& record : files[1].records) wrong_day += Date(record) != "2025-01-01";
    EXPECT_EQ(wrong_day, 0);
    EXPECT_EQ(files[0].records.size(), static_cast<size_t>(kReadingsBeforeMidnight));
    int found = 0;
    int torn = 0;
    ExpectWholeAndInTimeOrder(files, found, torn);
    Figure("midnight without size limit: %d lines written, %d found, %d torn, %d in the wrong day's file",
           kThreads * kRecords, found, torn, wrong_day);
}

TEST(DayChange, WithSizeLimitFilesRotateBySizeOnly) {
    TempDir dir;
    TestChannel channel;
    channel.SetSeams(ChannelSeams{CrossingMidnight});
    // Some four files of 64 KiB: no backup is deleted.
    channel.SetPrintOptions((dir / "net").c_str(), 64);
    channel.SetLevel(6);
    WriteAcrossMidnight(channel, "midnight");

    std::vector<std::string> names = ListDirectory(dir.path());
    ASSERT_GE(names.size(), 3u);
    ASSERT_LE(names.size(), 5u);
    ASSERT_EQ(names[0], "net.log");
    std::vector<std::string> backups = BackupsByAge(dir.path(), "net");
    ASSERT_EQ(backups.size(), names.size() - 1);
    std::vector<FileRecords> files;
    for (const std::string& backup : backups) files.push_back(Read(backup, "midnight"));
    files.push_back(Read(dir / "net.log", "midnight"));

    // A backup is named by the date of the record that rotated it, the
    // first one of the next file; no file changes at midnight itself.
    int misnamed = 0;
    int spanning = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_FALSE(files[i].records.empty()) << files[i].path;
        spanning += Date(files[i].records.front()) != Date(files[i].records.back());
        if (i + 1 == files.size()) continue;
        const std::string expected = "net.log_" + Date(files[i + 1].records.front()) + "_" + std::to_string(i);
        misnamed += files[i].path.compare(files[i].path.size() - expected.size(), expected.size(), expected) != 0;
    }
    EXPECT_EQ(misnamed, 0);
    // One file holds both days, unless a rotation fell on midnight itself.
    EXPECT_LE(spanning, 1);
    int found = 0;
    int torn = 0;
    ExpectWholeAndInTimeOrder(files, found, torn);
    Figure("midnight with a 64 KiB limit: %d lines written, %d found in %d files, %d torn, %d misnamed backups",
           kThreads * kRecords, found, static_cast<int>(files.size()), torn, misnamed);
}

int32_t day_of_clock = 5;

void OnTheDayOfClock(LocalTime& now) { now = {2024, 3, day_of_clock, 9, 0, 0, 0}; }

// A host that sets its options again each day before its first record (a
// job that starts by setting them): the file of the day before, closed by
// the call, becomes a backup at that first record, as it does when the
// file stays open; without that it would be appended to for ever.
TEST(DayChange, WithoutSizeLimitOptionsSetAgainStillStartEachDaysFile) {
    TempDir dir;
    TestChannel channel;
    channel.SetSeams(ChannelSeams{OnTheDayOfClock});
    channel.SetLevel(6);
    constexpr int kDays = 8;
    for (int day = 1; day <= kDays; ++day) {
        channel.SetPrintOptions((dir / "net").c_str(), 4194304);
        day_of_clock = day;
        auto call = [&](const char* format, ...) {
            va_list args;
            va_start(args, format);
            channel.WriteRecord(4, "day_change_test.cpp", day, "daily", format, args);
            va_end(args);
        };
        call("day %d\n", day);
        // The file was last written on that day, at noon UTC.
        channel.CloseFileIfIdle();
        SetModifiedTime(dir / "net.log", 1709294400 + (day - 1) * 86400);
    }
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "net.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("day 8\n"), std::string::npos);
    const std::vector<std::string> backups = BackupsByAge(dir.path(), "net");
    EXPECT_EQ(backups.size(), 5u);
    for (size_t i = 0; i < backups.size(); ++i) {
        const std::vector<std::string> held = SplitLines(ReadFile(backups[i]));
        ASSERT_EQ(held.size(), 1u) << backups[i];
        EXPECT_NE(held[0].find("day " + std::to_string(kDays - backups.size() + i) + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace TaquilTest
