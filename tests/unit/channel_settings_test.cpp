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

TEST(ChannelSettings, CreatesTheDirectoriesAlongThePathButNotItsLastComponent) {
    struct Case { const char* path; std::vector<const char*> directories; const char* stem; };
    const Case cases[] = {
        {"logs\\app\\net", {"logs", "logs\\app"}, "logs\\app\\net"},
        {"a/b\\c/net", {"a", "a\\b", "a\\b\\c"}, "a\\b\\c\\net"},
        {"logs\\", {"logs"}, nullptr},
        {"logs\\\\x", {"logs"}, "logs\\x"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        const std::string path = dir / c.path;
        channel.SetPrintOptions(path.c_str(), 0);
        // Kept in its absolute form, with backslashes and single separators.
        const std::string stored = Stored(dir / (c.stem != nullptr ? c.stem : c.path));
        EXPECT_EQ(std::string(channel.configured_path), stored);
        EXPECT_EQ(std::string(channel.base_path), stored);
        EXPECT_EQ(channel.max_file_bytes, 20480u);
        EXPECT_FALSE(channel.HasFile());
        for (const char* directory : c.directories) {
            EXPECT_TRUE(DirectoryExists(dir / directory)) << c.path << ": " << directory;
        }
        if (c.stem != nullptr) {
            EXPECT_FALSE(FileExists(dir / c.stem)) << c.path;
            EXPECT_FALSE(DirectoryExists(dir / c.stem)) << c.path;
        }
    }
}

TEST(ChannelSettings, APathEndingInASeparatorLogsToDotLogInThatDirectory) {
    TempDir dir;
    TestChannel channel;
    const std::string path = dir / "logs\\";
    channel.SetPrintOptions(path.c_str(), 0);
    channel.OpenLogFile(2024, 3, 5);
    ASSERT_TRUE(channel.HasFile());
    ASSERT_TRUE(AppendToChannel(channel, "line\n"));
    EXPECT_EQ(ReadFile(dir / "logs\\.log"), "line\n");
    EXPECT_EQ(ListDirectory(dir / "logs"), std::vector<std::string>{".log"});
}

TEST(ChannelSettings, APathOfMoreThan999CharactersIsCutTo999InBothFields) {
    TempDir dir;
    TestChannel channel;
    const std::string path = dir / "long\\" + std::string(1200, 'n');
    channel.SetPrintOptions(path.c_str(), 0);
    const std::string cut = path.substr(0, 999);
    EXPECT_EQ(std::string(channel.configured_path), Stored(cut));
    EXPECT_EQ(std::string(channel.base_path), Stored(cut));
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
            channel.SetPrintOptions(path.c_str(), size_kb);
            sequence += std::to_string(size_kb) + " ";
        }
        EXPECT_EQ(channel.max_file_bytes, c.bytes) << sequence;
        EXPECT_EQ(std::string(channel.base_path), Stored(path)) << sequence;
    }
}

// A path whose directories cannot be made closes the open file and leaves
// the channel without output, but the size limit is taken over all the
// same and kept by a later good path given with size 0.
TEST(ChannelSettings, AnUnusablePathLeavesNoOutputButAppliesTheSizeLimit) {
    ASSERT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << "Wine has a Q: drive";
    struct Case { std::string path; bool output; };
    TempDir dir;
    WriteFile(dir / "afile", "not a directory");
    const Case cases[] = {
        {"", false},
        {"Q:\\x\\net", false},
        {dir / "afile\\sub\\net", false},
        // A prefix that exists as a file passes; only the open fails later.
        {dir / "afile\\net", true},
    };
    for (const Case& c : cases) {
        TempDir logs;
        TestChannel channel;
        const std::string good = logs / "net";
        channel.SetPrintOptions(good.c_str(), 0);
        channel.OpenLogFile(2024, 3, 5);
        ASSERT_TRUE(channel.HasFile());

        channel.SetPrintOptions(c.path.c_str(), 100);
        EXPECT_FALSE(channel.HasFile()) << c.path;
        const std::string stored = c.path.empty() ? "" : Stored(c.path);
        EXPECT_EQ(std::string(channel.configured_path), stored);
        EXPECT_EQ(std::string(channel.base_path), c.output ? stored : "") << c.path;
        EXPECT_EQ(channel.max_file_bytes, 102400u) << c.path;
        EXPECT_FALSE(DirectoryExists(dir / "afile\\sub"));

        channel.SetPrintOptions(good.c_str(), 0);
        EXPECT_EQ(std::string(channel.base_path), Stored(good));
        EXPECT_EQ(channel.max_file_bytes, 102400u) << c.path;
    }
}

TEST(ChannelSettings, ANullPathChangesNothingAndKeepsTheFileOpen) {
    TempDir dir;
    TestChannel channel;
    const std::string path = dir / "net";
    channel.SetPrintOptions(path.c_str(), 0);
    channel.OpenLogFile(2024, 3, 5);
    ASSERT_TRUE(channel.HasFile());
    const HANDLE open_file = channel.file;

    channel.SetPrintOptions(nullptr, 100);
    EXPECT_EQ(channel.file, open_file);
    EXPECT_EQ(std::string(channel.configured_path), Stored(path));
    EXPECT_EQ(std::string(channel.base_path), Stored(path));
    EXPECT_EQ(channel.max_file_bytes, 20480u);
    ASSERT_TRUE(AppendToChannel(channel, "still open\n"));
    EXPECT_EQ(ReadFile(dir / "net.log"), "still open\n");
}

TEST(ChannelSettings, TheSamePathAgainClosesTheFileAndTheNextOpenAppends) {
    TempDir dir;
    TestChannel channel;
    const std::string path = dir / "net";
    channel.SetPrintOptions(path.c_str(), 0);
    channel.OpenLogFile(2024, 3, 5);
    ASSERT_TRUE(AppendToChannel(channel, "first\n"));

    channel.SetPrintOptions(path.c_str(), 0);
    EXPECT_FALSE(channel.HasFile());
    EXPECT_EQ(std::string(channel.base_path), Stored(path));

    channel.OpenLogFile(2024, 3, 5);
    ASSERT_TRUE(channel.HasFile());
    EXPECT_EQ(channel.file_size, 6u);
    ASSERT_TRUE(AppendToChannel(channel, "second\n"));
    EXPECT_EQ(ReadFile(dir / "net.log"), "first\nsecond\n");
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"net.log"});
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
            for (int i = t; i < kChannels; i += kThreads) {
                channels[i]->SetPrintOptions(paths[i].c_str(), 0);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < kChannels; ++i) {
        EXPECT_EQ(std::string(channels[i]->base_path), Stored(paths[i])) << "channel " << i;
    }
    for (int tree = 0; tree < kChannels / kChannelsPerTree; ++tree) {
        EXPECT_TRUE(DirectoryExists(dir / ("tree" + std::to_string(tree) + "\\shared\\deeper\\deepest")));
    }
}

}  // namespace
}  // namespace TaquilTest
