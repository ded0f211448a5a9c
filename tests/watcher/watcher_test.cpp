// The configuration file beside the executable, applied by the DLL's own
// watcher thread every 5 seconds.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr DWORD kPassWaitMs = 7000;  // one 5-second pass and some slack

class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA(ini.c_str());
        ASSERT_TRUE(dll.ok()) << dll.error();
    }
    void TearDown() override { DeleteFileA(ini.c_str()); }

    // A channel with an output path and threshold `level`.
    void MakeChannel(const std::string& name, int level) {
        dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 0);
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
            Sleep(200);
        }
        return ObservedLevel(name) == level;
    }

    // Polls until concise mode shows on the channel, for at most one pass
    // and some slack: once a second handle is named, its records drop. On
    // success, the first handle was named last, so records pass again.
    bool WaitForConciseMode(const std::string& name) {
        const DWORD start = GetTickCount();
        bool concise = false;
        std::string first;
        for (int round = 0; !concise && GetTickCount() - start < kPassWaitMs; ++round) {
            Sleep(200);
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

TEST_F(Watcher, LogLevelReachesExistingChannelsThenLaterOnes) {
    MakeChannel("early", 1);
    ASSERT_EQ(ObservedLevel("early"), 1);
    WriteFile(ini, "[DEBUG]\r\nloglevel=4\r\n");
    EXPECT_TRUE(WaitForLevel("early", 4));

    MakeChannel("late", 0);
    EXPECT_EQ(ObservedLevel("late"), 0) << "a new channel keeps its defaults until the next pass";
    EXPECT_TRUE(WaitForLevel("late", 4));
}

TEST_F(Watcher, FileOverridesTheHostUntilItIsDeleted) {
    MakeChannel("net", 1);
    WriteFile(ini, "[DEBUG]\r\nloglevel=5\r\n");
    ASSERT_TRUE(WaitForLevel("net", 5));
    dll.SetLogLevel("net", 6);
    EXPECT_TRUE(WaitForLevel("net", 5)) << "the next pass sets the file's value again";

    DeleteFileA(ini.c_str());
    Sleep(kPassWaitMs);
    EXPECT_EQ(ObservedLevel("net"), 5) << "deleting the file keeps the last value";
    dll.SetLogLevel("net", 2);
    Sleep(kPassWaitMs);
    EXPECT_EQ(ObservedLevel("net"), 2) << "without the file the host's value stays";
}

TEST_F(Watcher, OnlyTheDebugSectionCounts) {
    MakeChannel("net", 1);
    WriteFile(ini, "[OTHER]\r\nloglevel=6\r\n[DEBUG]\r\nenableconcisemode=1\r\n");
    // Concise mode on: the pass has read the file.
    ASSERT_TRUE(WaitForConciseMode("net"));
    EXPECT_EQ(ObservedLevel("net"), 1) << "loglevel of another section is not applied";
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

}  // namespace
}  // namespace TaquilTest
