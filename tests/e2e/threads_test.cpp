// Many threads writing through the DLL: every line whole, each thread's
// records in order, none missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int kThreads = 8;
constexpr int kRecords = 2000;

// Reads the backups oldest first (one date, so by index), then the current
// file, and checks each line's shape and each writer's sequence.
void ExpectWholeAndInOrder(const TempDir& dir, const std::string& stem, int first_writer, int writers,
                           int records) {
    std::vector<std::string> files;
    for (int index = 0; index < 5; ++index) {
        for (const std::string& name : ListDirectory(dir.path())) {
            if (name.rfind(stem + ".log_", 0) == 0 && name.size() > 2 &&
                name.substr(name.size() - 2) == "_" + std::to_string(index)) {
                files.push_back(name);
            }
        }
    }
    files.push_back(stem + ".log");

    std::map<int, int> next;  // writer -> next sequence number
    int lines = 0;
    for (const std::string& file : files) {
        for (const std::string& line : SplitLines(ReadFile(dir / file))) {
            int writer = -1, sequence = -1;
            const size_t body = line.find(", w");
            ASSERT_NE(body, std::string::npos) << file << ": " << line;
            ASSERT_EQ(std::sscanf(line.c_str() + body, ", w%d s%d end\n", &writer, &sequence), 2) << line;
            ASSERT_EQ(line.substr(line.size() - 5), " end\n") << "torn line: " << line;
            ASSERT_EQ(line[0], '[') << line;
            ASSERT_EQ(sequence, next[writer]) << "writer " << writer << " in " << file;
            ++next[writer];
            ++lines;
        }
    }
    EXPECT_EQ(lines, writers * records);
    for (int w = first_writer; w < first_writer + writers; ++w) EXPECT_EQ(next[w], records) << "writer " << w;
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
};

TEST_F(Threads, EightThreadsOnOneChannel) {
    // About 1.2 MB in all: a 300 KiB limit rotates a few times but never
    // reaches the fifth backup, so nothing is deleted.
    dll.SetPrintOptions("shared", (dir / "shared").c_str(), 300);
    dll.SetLogLevel("shared", 6);
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w) {
        threads.emplace_back([this, w] {
            for (int s = 0; s < kRecords; ++s) dll.Write(4, "shared", "t.cpp", s, "w%d s%d end\n", w, s);
        });
    }
    for (std::thread& t : threads) t.join();
    ExpectWholeAndInOrder(dir, "shared", 0, kThreads, kRecords);
    std::printf("one channel: %d records written\n", kThreads * kRecords);
}

TEST_F(Threads, EightThreadsOnEightChannels) {
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w) {
        const std::string name = "own" + std::to_string(w);
        dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 100);
        dll.SetLogLevel(name.c_str(), 6);
        threads.emplace_back([this, w, name] {
            for (int s = 0; s < kRecords; ++s) dll.Write(4, name.c_str(), "t.cpp", s, "w%d s%d end\n", w, s);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int w = 0; w < kThreads; ++w) ExpectWholeAndInOrder(dir, "own" + std::to_string(w), w, 1, kRecords);
}

struct RecordTimes {
    double median_us;
    double p90_us;  // nine records in ten take no longer
};

// How long `records` records written on `channel` by this thread take.
RecordTimes TimeRecords(TaquilDll& dll, const char* channel, int records) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> us;
    for (int s = 0; s < records; ++s) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        dll.Write(4, channel, "t.cpp", s, "small s%d end\n", s);
        QueryPerformanceCounter(&end);
        us.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
    }
    std::sort(us.begin(), us.end());
    return RecordTimes{us[us.size() / 2], us[us.size() * 9 / 10]};
}

// A thread that writes 1 MiB messages, each made into a line cut to the line
// cap, holds another thread's records on the same channel up only while its
// own line is written, not while its message is made: their median, and
// nine in ten of them, stay near what they take alone.
TEST_F(Threads, HugeMessagesOfOneThreadDoNotHoldUpAnothersRecords) {
    constexpr int kRecords = 2000;
    constexpr double kMostSlowdown = 3.0;
    dll.SetPrintOptions("huge", (dir / "huge").c_str(), 4194304);  // no turnover
    dll.SetLogLevel("huge", 6);
    const std::string huge(1 << 20, 'h');
    const RecordTimes before = TimeRecords(dll, "huge", kRecords);

    std::atomic<bool> stop{false};
    std::atomic<int> huge_records{0};
    std::thread writer([&] {
        while (!stop.load()) {
            dll.Write(4, "huge", "t.cpp", 1, "%s\n", huge.c_str());
            ++huge_records;
        }
    });
    while (huge_records.load() == 0) Sleep(1);
    const RecordTimes beside = TimeRecords(dll, "huge", kRecords);
    stop = true;
    writer.join();
    const RecordTimes after = TimeRecords(dll, "huge", kRecords);

    const double median = std::max(before.median_us, after.median_us);
    const double p90 = std::max(before.p90_us, after.p90_us);
    std::printf("beside 1 MiB messages: median %.1f us a record (alone %.1f), 90th percentile %.1f us (alone %.1f), "
                "%d huge records\n", beside.median_us, median, beside.p90_us, p90, huge_records.load());
    EXPECT_LE(beside.median_us, kMostSlowdown * median);
    EXPECT_LE(beside.p90_us, kMostSlowdown * p90);
    EXPECT_GT(huge_records.load(), 1);
}

}  // namespace
}  // namespace TaquilTest
