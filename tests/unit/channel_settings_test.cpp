#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_channel.h"

namespace TaquilTest {
namespace {

using Names = std::vector<std::string>;

// 5 March 2024, noon UTC: the day the probe's records are of.
constexpr int64_t kFifthNoon = 1709640000;

// Shows the size limit of a channel on "<dir>net" by what it does: its
// current file, closed and made `limit` bytes long on disk, takes one more
// record; made a byte longer, it becomes a backup at the next record. No
// limit (0): a file of more than 4 GiB takes one more record. The channel
// has written to "<dir>net.log", the only file there.
void ExpectSizeLimit(TestChannel& channel, const std::string& dir, uint64_t limit, const std::string& what) {
    SCOPED_TRACE(what);
    const std::string current = dir + "net.log";
    ASSERT_EQ(ListDirectory(dir), Names{"net.log"});
    channel.CloseFileIfIdle();
    const uint64_t at = limit == 0 ? (uint64_t{1} << 32) + 1 : limit;
    ASSERT_TRUE(SetFileLength(current, at));
    SetModifiedTime(current, kFifthNoon);
    const std::string taken = channel.Write(Date(2024, 3, 5), "at the limit\n");
    EXPECT_EQ(ListDirectory(dir), Names{"net.log"});
    EXPECT_EQ(FileLength(current), at + taken.size());
    EXPECT_EQ(ReadAt(current, at, 4096), taken);
    if (limit == 0) return;

    channel.CloseFileIfIdle();
    ASSERT_TRUE(SetFileLength(current, limit + 1));
    const std::string next = channel.Write(Date(2024, 3, 5), "over the limit\n");
    EXPECT_EQ(ListDirectory(dir), (Names{"net.log", "net.log_2024-03-05_0"}));
    EXPECT_EQ(FileLength(dir + "net.log_2024-03-05_0"), limit + 1);
    EXPECT_EQ(ReadFile(current), next);
}

// The path is kept in its absolute form with single separators: the
// channel's files are where it names, and only its directories are made.
TEST(ChannelSettings, CreatesTheDirectoriesAlongThePathButNotItsLastComponent) {
    struct Case { const char* path; std::vector<const char*> directories; const char* stem; };
    const Case cases[] = {
        {"logs\\app\\net", {"logs", "logs\\app"}, "logs\\app\\net"},
        {"a/b\\c/net", {"a", "a\\b", "a\\b\\c"}, "a\\b\\c\\net"},
        {"logs\\", {"logs"}, "logs\\"},
        {"logs\\\\x", {"logs"}, "logs\\x"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        channel.Start(dir / c.path, 0);
        for (const char* directory : c.directories) {
            EXPECT_TRUE(DirectoryExists(dir / directory)) << c.path << ": " << directory;
        }
        const std::string current = dir / (std::string(c.stem) + ".log");
        EXPECT_FALSE(FileExists(current)) << c.path << ": no file before the first record";
        EXPECT_FALSE(FileExists(dir / c.stem)) << c.path;
        EXPECT_EQ(DirectoryExists(dir / c.stem), c.stem[std::string(c.stem).size() - 1] == '\\') << c.path;

        const std::string record = channel.Write(Date(2024, 3, 5), "record\n");
        EXPECT_EQ(ReadFile(current), record) << c.path;
    }
}

TEST(ChannelSettings, APathEndingInASeparatorLogsToDotLogInThatDirectory) {
    TempDir dir;
    TestChannel channel;
    channel.Start(dir / "logs\\", 0);
    const std::string line = channel.Write(Date(2024, 3, 5), "line\n");
    EXPECT_EQ(ReadFile(dir / "logs\\.log"), line);
    EXPECT_EQ(ListDirectory(dir / "logs"), Names{".log"});
}

// The path, its current file's and its fallbacks' names alike, is the
// first 999 characters of what the host gave.
TEST(ChannelSettings, APathOfMoreThan999CharactersIsCutTo999InBothFields) {
    TempDir dir;
    TestChannel channel;
    const std::string cut = LongStem(dir / "long\\", 999);
    const std::string path = cut + std::string(201, 'n') + "\\more\\net";
    channel.Start(path, 0);

    const std::string record = channel.Write(Date(2024, 3, 5), "record\n");
    EXPECT_EQ(ReadAt(cut + ".log", 0, 4096), record);
    {
        channel.CloseFileIfIdle();
        HeldFile other_writer(cut + ".log");
        ASSERT_TRUE(other_writer.held());
        const std::string fallback = channel.Write(Date(2024, 3, 5), "fallback\n");
        EXPECT_EQ(ReadAt(cut + "0.log", 0, 4096), fallback);
    }
    EXPECT_TRUE(DirectoryExists(dir / "long"));
}

// The size limit that a sequence of SetPrintOptions calls leaves, each
// with a good path.
TEST(ChannelSettings, SizeLimitArithmetic) {
    struct Case { std::vector<int32_t> sizes_kb; uint32_t bytes; };
    const Case cases[] = {
        {{0}, 20480u},
        {{100}, 102400u},
        {{100, 0}, 102400u},
        {{1}, 1024u},
        {{4194304}, 0u},
        {{4194304, 0}, 0u},
        {{4194305}, 4294966272u},
        {{4194305, 0}, 4294966272u},
        {{8388608}, 4294966272u},
        {{2097152}, 2147483648u},
        {{INT32_MAX}, 4294966272u},
        {{-1}, 4294967295u},
        {{-1, 0}, 4294966272u},
        {{-1, 0, 0}, 4294966272u},
        {{-1024}, 4294966272u},
        {{INT32_MIN}, 2147483648u},
        {{INT32_MIN, 0}, 2147483648u},
        {{-1, 100}, 102400u},
        {{100, -1}, 4294967295u},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        const std::string path = dir / "net";
        std::string sequence;
        for (int32_t size_kb : c.sizes_kb) {
            channel.Start(path, size_kb);
            sequence += std::to_string(size_kb) + " ";
        }
        const std::string first = channel.Write(Date(2024, 3, 5), "first\n");
        EXPECT_EQ(ReadFile(dir / "net.log"), first) << sequence;
        ExpectSizeLimit(channel, dir.path(), c.bytes, sequence);
    }
}

// A path whose directories cannot be made closes the open file and leaves
// the channel without output, but the size limit is taken over all the
// same and kept by a later good path given with size 0.
TEST(ChannelSettings, AnUnusablePathLeavesNoOutputButAppliesTheSizeLimit) {
    ASSERT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << "Wine has a Q: drive";
    TempDir dir;
    WriteFile(dir / "afile", "not a directory");
    const std::string cases[] = {
        "",
        "Q:\\x\\net",
        dir / "afile\\sub\\net",
        // A prefix that exists as a file passes; the open fails at each record.
        dir / "afile\\net",
    };
    for (const std::string& path : cases) {
        TempDir logs;
        TestChannel channel;
        const std::string good = logs / "net";
        channel.Start(good, 0);
        const std::string first = channel.Write(Date(2024, 3, 5), "first\n");
        ASSERT_TRUE(HeldByAWriter(logs / "net.log"));

        channel.SetPrintOptions(path.c_str(), 100);
        EXPECT_FALSE(HeldByAWriter(logs / "net.log")) << path;
        channel.Write(Date(2024, 3, 5), "nowhere\n");
        EXPECT_EQ(ReadFile(logs / "net.log"), first) << path;
        EXPECT_EQ(ListDirectory(logs.path()), Names{"net.log"}) << path;
        EXPECT_EQ(ListDirectory(dir.path()), Names{"afile"}) << path;
        EXPECT_FALSE(FileExists(".log")) << path;

        channel.SetPrintOptions(good.c_str(), 0);
        const std::string again = channel.Write(Date(2024, 3, 5), "again\n");
        EXPECT_EQ(ReadFile(logs / "net.log"), first + again) << path;
        ExpectSizeLimit(channel, logs.path(), 102400u, path);
    }
}

TEST(ChannelSettings, ANullPathChangesNothingAndKeepsTheFileOpen) {
    TempDir dir;
    TestChannel channel;
    channel.Start(dir / "net", 0);
    const std::string first = channel.Write(Date(2024, 3, 5), "first\n");

    channel.SetPrintOptions(nullptr, 100);
    EXPECT_TRUE(HeldByAWriter(dir / "net.log"));
    const std::string still = channel.Write(Date(2024, 3, 5), "still open\n");
    EXPECT_EQ(ReadFile(dir / "net.log"), first + still);
    ExpectSizeLimit(channel, dir.path(), 20480u, "the limit stays");
}

TEST(ChannelSettings, TheSamePathAgainClosesTheFileAndTheNextRecordAppends) {
    TempDir dir;
    TestChannel channel;
    const std::string path = dir / "net";
    channel.Start(path, 0);
    const std::string first = channel.Write(Date(2024, 3, 5), "first\n");

    channel.SetPrintOptions(path.c_str(), 0);
    EXPECT_FALSE(HeldByAWriter(dir / "net.log"));

    const std::string second = channel.Write(Date(2024, 3, 5), "second\n");
    EXPECT_TRUE(HeldByAWriter(dir / "net.log"));
    EXPECT_EQ(ReadFile(dir / "net.log"), first + second);
    EXPECT_EQ(ListDirectory(dir.path()), Names{"net.log"});
}

// Channels set up at the same time under the same new directories: a
// directory that another thread made between the test and the creation
// counts as made.
TEST(ChannelSettings, ChannelsSetUpTogetherUnderNewDirectoriesAllGetTheirPaths) {
    constexpr int kThreads = 8;
    constexpr int kChannels = 160;
    constexpr int kChannelsPerTree = 16;
    TempDir dir;
    std::vector<std::unique_ptr<TestChannel>> channels;
    std::vector<std::string> paths;
    for (int i = 0; i < kChannels; ++i) {
        channels.push_back(std::make_unique<TestChannel>());
        paths.push_back(dir / ("tree" + std::to_string(i / kChannelsPerTree) +
                               "\\shared\\deeper\\deepest\\ch" + std::to_string(i)));
    }

    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            // At any moment the threads work on neighbouring channels, which
            // share their directories.
            for (int i = t; i < kChannels; i += kThreads) channels[i]->Start(paths[i], 0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < kChannels; ++i) {
        const std::string record = channels[i]->Write(Date(2024, 3, 5), "record\n");
        EXPECT_EQ(ReadFile(paths[i] + ".log"), record) << "channel " << i;
        channels[i]->CloseFileIfIdle();
    }
    for (int tree = 0; tree < kChannels / kChannelsPerTree; ++tree) {
        const std::string deepest = dir / ("tree" + std::to_string(tree) + "\\shared\\deeper\\deepest");
        EXPECT_EQ(ListDirectory(deepest).size(), static_cast<size_t>(kChannelsPerTree)) << deepest;
    }
}

}  // namespace
}  // namespace TaquilTest
