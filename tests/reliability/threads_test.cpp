// Many threads on a few channels at the 20 KiB limit, through the DLL:
// every line whole, every record once and in order, the rotated files
// within the limit, and the backups kept at five.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int kThreads = 8;
constexpr int kChannels = 4;
constexpr uint32_t kLimitBytes = 20 * 1024;
constexpr int kKeptBackups = 5;

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.ok()) << dll.error();
        // Short names of the test's own ("Rot0", "Ret0"), so that a record
        // line stays near 90 bytes.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (int c = 0; c < kChannels; ++c) {
            names.push_back(test.substr(0, 3) + std::to_string(c));
            stems.push_back("ch" + std::to_string(c));
            dll.SetPrintOptions(names[c].c_str(), (dir / stems[c]).c_str(), 20);
            dll.SetLogLevel(names[c].c_str(), 6);
        }
    }

    // Each thread writes `per_channel` records to every channel, the
    // channels in turn; returns the calls that did not return 0.
    int WriteAll(int per_channel) {
        std::vector<std::thread> threads;
        std::vector<int> failures(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([this, t, per_channel, &failures] {
                for (int seq = 0; seq < per_channel; ++seq) {
                    for (int c = 0; c < kChannels; ++c) {
                        const int severity = 1 + (seq + c) % 6;
                        if (dll.Write(severity, names[c].c_str(), "threads_test.cpp", seq, "%s",
                                      Payload(t, seq).c_str()) != 0) {
                            ++failures[t];
                        }
                    }
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        int failed = 0;
        for (int f : failures) failed += f;
        return failed;
    }

    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
    std::vector<std::string> names;
    std::vector<std::string> stems;
};

// A rotated file went over the limit by its last record and no more.
void ExpectRotatedSize(const std::string& path) {
    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    ASSERT_FALSE(lines.empty()) << path;
    const uint32_t size = FileSizeLow(path);
    EXPECT_GT(size, kLimitBytes) << path;
    EXPECT_LE(size - lines.back().size(), kLimitBytes) << path;
}

TEST_F(Threads, RotationKeepsEveryRecordWhileNoBackupIsDeleted) {
    // 800 records of some 90 bytes a channel: four files, below the five
    // backups at which the oldest would be deleted.
    const int per_channel = 100;
    ASSERT_EQ(WriteAll(per_channel), 0);
    int written = kThreads * per_channel * kChannels;
    int found = 0;
    int torn = 0;
    for (int c = 0; c < kChannels; ++c) {
        std::vector<std::string> files = BackupsByAge(dir.path(), stems[c]);
        ASSERT_GE(files.size(), 2u) << "too few rotations to test";
        ASSERT_LT(files.size(), static_cast<size_t>(kKeptBackups)) << "a backup may have been deleted";
        // No backup was deleted, so the indices count up from 0 in order.
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string suffix = "_" + std::to_string(i);
            EXPECT_EQ(files[i].compare(files[i].size() - suffix.size(), suffix.size(), suffix), 0) << files[i];
            ExpectRotatedSize(files[i]);
        }
        files.push_back(dir / (stems[c] + ".log"));
        Sequences sequences(kThreads);
        int channel_torn = 0;
        ReadRecords(files, names[c], sequences, channel_torn);
        EXPECT_EQ(channel_torn, 0) << names[c];
        EXPECT_EQ(sequences.CheckExact(per_channel), "") << names[c];
        EXPECT_EQ(sequences.OutOfTimeOrder(), 0) << names[c] << ": the lines stand in time order";
        found += sequences.Found();
        torn += channel_torn;
    }
    Figure("threads x rotation: %d lines written, %d found whole, %d torn", written, found, torn);
    EXPECT_EQ(found, written);
}

TEST_F(Threads, RetentionKeepsFiveBackupsOfTheNewestRecords) {
    // 4000 records a channel: some fifteen rotations, ten of them deleting.
    const int per_channel = 500;
    ASSERT_EQ(WriteAll(per_channel), 0);
    int kept = 0;
    int torn = 0;
    for (int c = 0; c < kChannels; ++c) {
        std::vector<std::string> files = BackupsByAge(dir.path(), stems[c]);
        EXPECT_EQ(files.size(), static_cast<size_t>(kKeptBackups)) << names[c];
        for (const std::string& file : files) ExpectRotatedSize(file);
        files.push_back(dir / (stems[c] + ".log"));
        Sequences sequences(kThreads);
        int channel_torn = 0;
        ReadRecords(files, names[c], sequences, channel_torn);
        EXPECT_EQ(channel_torn, 0) << names[c];
        // The deleted backups were the oldest: what is left is the newest
        // run of every thread, unbroken.
        EXPECT_EQ(sequences.CheckNewest(per_channel), "") << names[c];
        EXPECT_EQ(sequences.OutOfTimeOrder(), 0) << names[c];
        kept += sequences.Found();
        torn += channel_torn;
    }
    Figure("threads x retention: %d lines written, %d kept whole in %d files, %d torn",
           kThreads * per_channel * kChannels, kept, kChannels * (kKeptBackups + 1), torn);
}

}  // namespace
}  // namespace TaquilTest
