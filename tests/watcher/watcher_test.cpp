// The configuration file beside the executable, applied by the DLL's own
// watcher. The cases load TaquilQuickWatch.dll, whose passes come every
// 300 ms; the last one times Taquil.dll's own 5 seconds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/json_checker.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"
#include "watcher/quick_watch.h"

namespace TaquilTest {
namespace {

// Long enough for several passes even on a busy machine; a wait ends as
// soon as it sees what it waits for.
constexpr DWORD kPassWaitMs = kQuickWatchIntervalMs + 3000;
// Waited to show that nothing changes: three passes.
constexpr DWORD kQuietMs = 3 * kQuickWatchIntervalMs;
constexpr DWORD kPollMs = 20;

class WatcherTest : public ::testing::Test {
protected:
    explicit WatcherTest(const char* dll_name) : dll(dll_name) {}

    void SetUp() override {
        DeleteFileA(ini.c_str());
        ASSERT_TRUE(dll.ok()) << dll.error();
    }
    void TearDown() override { DeleteFileA(ini.c_str()); }

    // A channel with an output path and threshold `level`; its file is
    // never rotated in a test.
    void MakeChannel(const std::string& name, int level) {
        dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 65536);
        dll.SetLogLevel(name.c_str(), level);
    }

    // The channel's threshold as its records show it: one record of each
    // severity, and the highest that reached the file.
    int ObservedLevel(const std::string& name) {
        for (int severity = 6; severity >= 1; --severity) {
            dll.Write(severity, name.c_str(), "w.cpp", 1, "%s s%d\n", name.c_str(), severity);
        }
        const std::string content = ReadFile(dir / name + ".log");
        size_t& seen = consumed[name];
        const std::string fresh = content.substr(seen);
        seen = content.size();
        for (int severity = 6; severity >= 1; --severity) {
            if (fresh.find(" s" + std::to_string(severity) + "\n") != std::string::npos) return severity;
        }
        return 0;
    }

    // Polls until the channel shows `level`, for at most `timeout_ms`.
    bool WaitForLevel(const std::string& name, int level, DWORD timeout_ms = kPassWaitMs) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeout_ms) {
            if (ObservedLevel(name) == level) return true;
            Sleep(kPollMs);
        }
        return ObservedLevel(name) == level;
    }

    // Polls until concise mode shows on the channel: once a second handle
    // is named, its records drop. On success, the first handle was named
    // last, so records pass again.
    bool WaitForConciseMode(const std::string& name) {
        const DWORD start = GetTickCount();
        bool concise = false;
        std::string first;
        for (int round = 0; !concise && GetTickCount() - start < kPassWaitMs; ++round) {
            Sleep(kPollMs);
            first = "pHandle:" + std::to_string(1000000000000000 + round * 2);
            const std::string second = "pHandle:" + std::to_string(1000000000000001 + round * 2);
            dll.Write(1, name.c_str(), "w.cpp", 1, "%s\n", first.c_str());
            dll.Write(1, name.c_str(), "w.cpp", 1, "%s\n", second.c_str());
            concise = ReadFile(dir / name + ".log").find(second) == std::string::npos;
        }
        dll.Write(1, name.c_str(), "w.cpp", 1, "%s\n", first.c_str());
        consumed[name] = ReadFile(dir / name + ".log").size();
        return concise;
    }

    const std::string ini = ExecutableDirectory() + "OrvaneConfig.ini";
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
    std::map<std::string, size_t> consumed;
};

class Watcher : public WatcherTest {
protected:
    Watcher() : WatcherTest(kQuickWatchDll) {}
};

TEST_F(Watcher, LogLevelReachesExistingChannelsThenLaterOnes) {
    MakeChannel("early", 1);
    ASSERT_EQ(ObservedLevel("early"), 1);
    WriteFile(ini, "[DEBUG]\r\nloglevel=4\r\n");
    EXPECT_TRUE(WaitForLevel("early", 4));

    // "early", set back by the host, shows whether a pass came while "late"
    // was made and looked at; if one did, the round says nothing and runs
    // again.
    bool shown = false;
    for (int round = 0; round < 20 && !shown; ++round) {
        dll.SetLogLevel("early", 1);
        const std::string late = "late" + std::to_string(round);
        MakeChannel(late, 0);
        const int late_level = ObservedLevel(late);
        if (ObservedLevel("early") != 1) continue;
        shown = true;
        EXPECT_EQ(late_level, 0) << "a new channel keeps its defaults until the next pass";
        EXPECT_TRUE(WaitForLevel(late, 4));
    }
    EXPECT_TRUE(shown) << "a pass came during every round";
}

TEST_F(Watcher, FileOverridesTheHostUntilItIsDeleted) {
    MakeChannel("net", 1);
    WriteFile(ini, "[DEBUG]\r\nloglevel=5\r\n");
    ASSERT_TRUE(WaitForLevel("net", 5));
    dll.SetLogLevel("net", 6);
    EXPECT_TRUE(WaitForLevel("net", 5)) << "the next pass sets the file's value again";

    DeleteFileA(ini.c_str());
    Sleep(kQuietMs);
    EXPECT_EQ(ObservedLevel("net"), 5) << "deleting the file keeps the last value";
    dll.SetLogLevel("net", 2);
    Sleep(kQuietMs);
    EXPECT_EQ(ObservedLevel("net"), 2) << "without the file the host's value stays";
}

TEST_F(Watcher, OnlyTheDebugSectionCounts) {
    MakeChannel("net", 1);
    WriteFile(ini, "[OTHER]\r\nloglevel=6\r\n[DEBUG]\r\nenableconcisemode=1\r\n");
    // Concise mode on: the pass has read the file.
    ASSERT_TRUE(WaitForConciseMode("net"));
    EXPECT_EQ(ObservedLevel("net"), 1) << "loglevel of another section is not applied";
}

// layout=2 and timestamps=3 turn a host's channel to JSON lines stamped in
// UTC within a pass; the lines before stay classic, and once the pass is
// seen every line is such a JSON object, valid for a strict reader.
TEST_F(Watcher, LayoutAndTimeStampsFromTheFile) {
    MakeChannel("net", 6);
    dll.Write(4, "net", "w.cpp", 1, "before\n");
    WriteFile(ini, "[DEBUG]\r\nlayout=2\r\ntimestamps=3\r\n");
    auto is_utc_json = [](const std::string& line) {
        std::string error;
        const std::vector<JsonMember> members = ReadJsonObject(line, error);
        const std::string time = JsonValue(members, "time");
        return !members.empty() && time.size() == 24 && time.back() == 'Z';
    };
    const DWORD start = GetTickCount();
    bool applied = false;
    for (int probe = 0; !applied && GetTickCount() - start < kPassWaitMs; ++probe) {
        dll.Write(4, "net", "w.cpp", 2, "probe %d\n", probe);
        const std::vector<std::string> lines = SplitLines(ReadFile(dir / "net.log"));
        applied = is_utc_json(lines.back());
        if (!applied) Sleep(kPollMs);
    }
    ASSERT_TRUE(applied) << "no JSON line stamped in UTC within a pass";
    for (int after = 0; after < 20; ++after) dll.Write(4, "net", "w.cpp", 3, "after %d\n", after);
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "net.log"));
    ASSERT_GE(lines.size(), 22u);
    EXPECT_TRUE(lines[0][0] == '[' && lines[0].find("] tid:") != std::string::npos) << "before the pass: " << lines[0];
    for (size_t i = lines.size() - 20; i < lines.size(); ++i) {
        EXPECT_TRUE(is_utc_json(lines[i])) << lines[i];
        std::string error;
        EXPECT_EQ(JsonValue(ReadJsonObject(lines[i], error), "msg"), "after " + std::to_string(i - (lines.size() - 20)));
    }
}

// maxagedays=3 gives a direct-scheme channel its age limit within a pass:
// the next file it starts takes an old file with it, and no younger one.
TEST_F(Watcher, AgeLimitFromTheFile) {
    const std::string old_file = dir / "net.log_2000-01-01_0";
    const std::string young_file = dir / ("net.log_" + Today() + "_0");
    WriteFile(old_file, "old\r\n");
    WriteFile(young_file, "young\r\n");
    MakeChannel("net", 6);
    dll.SetFileOptions("net", 999, 2);
    dll.Write(4, "net", "w.cpp", 1, "first\n");
    ASSERT_TRUE(FileExists(old_file)) << "no age limit before the pass";
    WriteFile(ini, "[DEBUG]\r\nmaxagedays=3\r\n");
    const DWORD start = GetTickCount();
    while (FileExists(old_file) && GetTickCount() - start < kPassWaitMs) {
        Sleep(kPollMs);
        // Each setting of the path starts a new file.
        dll.SetPrintOptions("net", (dir / "net").c_str(), 65536);
        dll.Write(4, "net", "w.cpp", 2, "next\n");
    }
    EXPECT_FALSE(FileExists(old_file)) << "the file of 2000 outlived a pass";
    EXPECT_TRUE(FileExists(young_file)) << "today's file went too";
}

TEST_F(Watcher, FileInTheCurrentDirectoryIsNotFound) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    TempDir elsewhere;
    SetCurrentDirectoryA(elsewhere.path().c_str());
    WriteFile(elsewhere / "OrvaneConfig.ini", "[DEBUG]\r\nloglevel=6\r\n");
    // Beside the executable only a canary: concise mode on shows that a
    // pass has run, and it took nothing from the current directory.
    WriteFile(ini, "[DEBUG]\r\nenableconcisemode=1\r\n");
    MakeChannel("net", 1);
    EXPECT_TRUE(WaitForConciseMode("net"));
    EXPECT_EQ(ObservedLevel("net"), 1);
    SetCurrentDirectoryA(previous);
}

class ProductWatcher : public WatcherTest {
protected:
    ProductWatcher() : WatcherTest("Taquil.dll") {}
};

// Taquil.dll itself: a pass comes 5 seconds after the end of the one
// before, not sooner and not much later, interval after interval. The first
// pass seen may be any; the host then sets the channel back, and the next
// pass sets it again, twice in a row: a watcher that keeps its pace for one
// interval and then runs pass after pass fails the second.
TEST_F(ProductWatcher, PassesComeFiveSecondsApart) {
    constexpr DWORD kIntervalMs = 5000;
    constexpr DWORD kPollEveryMs = 50;
    constexpr int kIntervals = 2;
    MakeChannel("net", 1);
    WriteFile(ini, "[DEBUG]\r\nloglevel=4\r\n");
    ASSERT_TRUE(WaitForLevel("net", 4, kIntervalMs + 3000));
    DWORD applied = GetTickCount();
    for (int interval = 1; interval <= kIntervals; ++interval) {
        dll.SetLogLevel("net", 1);
        DWORD again = 0;
        while (again == 0 && GetTickCount() - applied < kIntervalMs + 3000) {
            Sleep(kPollEveryMs);
            if (ObservedLevel("net") == 4) again = GetTickCount();
        }
        ASSERT_NE(again, 0u) << "interval " << interval << ": no pass came within 8 seconds";
        EXPECT_GE(again - applied, kIntervalMs - 500) << "interval " << interval;
        EXPECT_LE(again - applied, kIntervalMs + 2000) << "interval " << interval;
        applied = again;
    }
}

}  // namespace
}  // namespace TaquilTest
