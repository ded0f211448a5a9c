// Every export with allocations failing: all of them, or every one from the
// n-th on. Each call returns (TAQUIL_NO_CHANNEL where a channel would have
// to be made, 0 where a record is dropped), nothing crashes, the registry
// stays whole, and once memory is back every name works.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include "api/channel_registry.h"
#include "failing_allocator.h"
#include "support/test_files.h"
#include "taquil.h"

namespace TaquilTest {
namespace {

using Taquil::ChannelRegistry;

int Log(int severity, const char* name, const char* format, ...) {
    using LogFn = int(TAQUIL_CALL*)(const char*, const char*, int, const char*, va_list);
    static const LogFn kLog[7] = {nullptr,         TAQUIL_LogFatal, TAQUIL_LogError, TAQUIL_LogWarn,
                                  TAQUIL_LogInfo,  TAQUIL_LogTrace, TAQUIL_LogDebug};
    va_list args;
    va_start(args, format);
    const int result = kLog[severity](name, "allocation_failure_test.cpp", 1, format, args);
    va_end(args);
    return result;
}

// Closes the channels' files before the test's folder goes.
struct MemoryTest : ::testing::Test {
    void TearDown() override {
        StopFailingAllocations();
        ChannelRegistry::Instance().CloseFiles();
    }
    TempDir dir;
};

TEST_F(MemoryTest, EveryExportReturnsWithNoMemoryAtAll) {
    const std::string known_path = dir / "known";
    const std::string unopened_path = dir / "unopened";
    const std::string new_path = dir / "new";
    ASSERT_EQ(TAQUIL_SetPrintOptions("known", known_path.c_str(), 1024), 0);
    ASSERT_EQ(TAQUIL_SetLogLevel("known", 6), 0);
    ASSERT_EQ(Log(4, "known", "before\n"), 0);
    ASSERT_EQ(TAQUIL_SetPrintOptions("unopened", unopened_path.c_str(), 1024), 0);
    ASSERT_EQ(TAQUIL_SetLogLevel("unopened", 6), 0);
    const size_t channels = ChannelRegistry::Instance().ChannelCount();

    // Results are kept in a fixed array: nothing here may allocate.
    int got[32];
    int n = 0;
    FailAllocationsFrom(0);
    got[n++] = TAQUIL_SetLogLevel("a new name", 4);
    got[n++] = TAQUIL_EnableConciseMode("another new name", 1);
    got[n++] = TAQUIL_SetPrintOptions("a third new name", new_path.c_str(), 1);
    for (int severity = 1; severity <= 6; ++severity) got[n++] = Log(severity, "a fourth new name", "x%d\n", 1);
    got[n++] = TAQUIL_SetLogLevel(nullptr, 6);
    got[n++] = TAQUIL_EnableConciseMode(nullptr, 0);
    got[n++] = TAQUIL_SetLogLevel("known", 6);
    got[n++] = TAQUIL_EnableConciseMode("known", 0);
    got[n++] = TAQUIL_SetPrintOptions("known", nullptr, 0);
    got[n++] = Log(4, "known", "while failing %d\n", 7);
    got[n++] = Log(4, nullptr, "x");
    got[n++] = Log(4, "known", nullptr);
    const long throwing_calls = ThrowingAllocationCalls();
    got[n++] = Log(4, "unopened", "first open while failing\n");
    StopFailingAllocations();

    const int expected[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 1, 1, 0};
    ASSERT_EQ(n, static_cast<int>(std::size(expected)));
    for (int i = 0; i < n; ++i) EXPECT_EQ(got[i], expected[i]) << "call " << i;
    EXPECT_EQ(throwing_calls, 0) << "the registry and the settings allocate only in forms that cannot throw";
    EXPECT_EQ(ChannelRegistry::Instance().ChannelCount(), channels);

    // Memory is back: the names that could not be made are made now, and
    // the channel that had its file kept writing all along.
    EXPECT_EQ(TAQUIL_SetPrintOptions("a third new name", new_path.c_str(), 1), 0);
    EXPECT_EQ(TAQUIL_SetLogLevel("a third new name", 6), 0);
    EXPECT_EQ(Log(4, "a third new name", "now\n"), 0);
    EXPECT_EQ(Log(4, "unopened", "now\n"), 0);
    EXPECT_EQ(ChannelRegistry::Instance().ChannelCount(), channels + 1);
    std::string known;
    for (const std::string& line : SplitLines(ReadFile(known_path + ".log"))) known += line.substr(line.find(", ") + 2);
    EXPECT_EQ(known, "before\nwhile failing 7\n");
    EXPECT_NE(ReadFile(new_path + ".log").find("now\n"), std::string::npos);
    EXPECT_NE(ReadFile(unopened_path + ".log").find("now\n"), std::string::npos);
}

// Rotations with no memory at all: the move-aside of a file from an earlier
// run, rotations whose oldest backup is held (so that the next oldest is
// sought), rotations past other programs' files. None of it allocates; the
// backups stay at five, and no directory search stays open: the folder can
// be renamed afterwards.
TEST_F(MemoryTest, RotationsAllocateNothingAndLeaveNoSearchOpen) {
    const std::string folder = dir / "rotating";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string stem = folder + "\\net";
    for (int i = 0; i < 5; ++i) {
        const std::string backup = stem + ".log_2000-01-01_" + std::to_string(i);
        WriteFile(backup, "old\n");
        SetModifiedTime(backup, 946684800 + i * 60);
    }
    WriteFile(stem + ".log", "from the last run\n");
    WriteFile(stem + ".logs", "another program's\n");
    HANDLE viewer = CreateFileA((stem + ".log_2000-01-01_0").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    ASSERT_EQ(TAQUIL_SetPrintOptions("rotating", stem.c_str(), 1), 0);
    ASSERT_EQ(TAQUIL_SetLogLevel("rotating", 6), 0);

    // Some 20 rotations of a 1 KiB file.
    const std::string padding(150, 'x');
    int failed = 0;
    FailAllocationsFrom(0);
    for (int seq = 0; seq < 120; ++seq) {
        if (seq == 60) CloseHandle(viewer);
        failed += Log(4, "rotating", "%d %s\n", seq, padding.c_str()) != 0;
    }
    const long allocations = AllocationCount();
    StopFailingAllocations();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(allocations, 0);

    int backups = 0;
    for (const std::string& name : ListDirectory(folder + "\\")) backups += name.compare(0, 8, "net.log_") == 0;
    EXPECT_EQ(backups, 5);
    EXPECT_TRUE(FileExists(stem + ".logs"));
    EXPECT_NE(ReadFile(stem + ".log").find("119 x"), std::string::npos);
    ChannelRegistry::Instance().CloseFiles();
    EXPECT_TRUE(MoveFileA(folder.c_str(), (folder + "-moved").c_str())) << GetLastError();
}

// Writes that wait, once begun, until the test lets them go.
std::atomic<int> g_held_writes{0};
HANDLE g_release_writes = nullptr;

BOOL WINAPI HeldWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    ++g_held_writes;
    WaitForSingleObject(g_release_writes, 10000);
    return ::WriteFile(file, data, size, written, nullptr);
}

bool WaitForHeldWrites(int count) {
    for (int waited = 0; g_held_writes.load() < count; ++waited) {
        if (waited == 10000) return false;
        Sleep(1);
    }
    return true;
}

// One record from a thread of its own, which needs no memory of the test's.
struct RecordOnItsOwn {
    const char* channel;
    const char* message;
    HANDLE thread = nullptr;

    void Start() {
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    bool Join() { return WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && CloseHandle(thread); }
    static DWORD WINAPI Run(void* self) {
        auto* record = static_cast<RecordOnItsOwn*>(self);
        return static_cast<DWORD>(Log(4, record->channel, "%s\n", record->message));
    }
};

// The messages of a file's lines, one after another.
std::string Messages(const std::string& file) {
    std::string messages;
    for (const std::string& line : SplitLines(ReadFile(file))) messages += line.substr(line.find(", ") + 2);
    return messages;
}

// Lines wait in batches that the channels share. With no memory at all and
// every batch in use (the writes of two channels held), a third channel's
// record is written at once on its own, and a record of a held channel
// waits for that channel's batch to come back; nothing is lost, nothing is
// out of order.
TEST_F(MemoryTest, RecordsThatFindNoBatchAreWrittenAllTheSame) {
    const char* names[] = {"held-a", "held-b", "alone"};
    std::string files[3];
    for (int i = 0; i < 3; ++i) {
        const std::string stem = dir / names[i];
        files[i] = stem + ".log";
        ASSERT_EQ(TAQUIL_SetPrintOptions(names[i], stem.c_str(), 1024), 0);
        ASSERT_EQ(TAQUIL_SetLogLevel(names[i], 6), 0);
    }
    g_release_writes = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < 2; ++i) {
        Taquil::ChannelSeams seams;
        seams.write = HeldWrite;
        ChannelRegistry::Instance().GetChannel(names[i])->SetSeams(seams);
    }

    FailAllocationsFrom(0);
    RecordOnItsOwn first_a{"held-a", "a first"};
    RecordOnItsOwn first_b{"held-b", "b first"};
    RecordOnItsOwn second_a{"held-a", "a second"};
    first_a.Start();
    ASSERT_TRUE(WaitForHeldWrites(1));
    first_b.Start();
    ASSERT_TRUE(WaitForHeldWrites(2));
    const int alone = Log(4, "alone", "while every batch is in use\n");
    // Read without memory: the record is in its file while the others wait.
    WIN32_FILE_ATTRIBUTE_DATA written_alone = {};
    const BOOL found_alone = GetFileAttributesExA(files[2].c_str(), GetFileExInfoStandard, &written_alone);
    second_a.Start();
    // Long enough for the second record to find no batch.
    const DWORD second_waited = WaitForSingleObject(second_a.thread, 100);
    SetEvent(g_release_writes);
    const bool joined = first_a.Join() && first_b.Join() && second_a.Join();
    StopFailingAllocations();
    CloseHandle(g_release_writes);
    ASSERT_TRUE(joined) << "a record never came back";
    EXPECT_EQ(alone, 0);
    ASSERT_TRUE(found_alone);
    EXPECT_GT(written_alone.nFileSizeLow, 0u);
    EXPECT_EQ(second_waited, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Messages(files[2]), "while every batch is in use\n");

    EXPECT_EQ(Messages(files[0]), "a first\na second\n");
    EXPECT_EQ(Messages(files[1]), "b first\n");
}

// A message too long for the line is made again whole to learn the line
// end its text ends with, in memory taken for that record alone; without
// that memory the format's own line end is kept. A message that fits takes
// none. (A format of conversions that msvcrt makes, here a floating-point
// one.)
TEST_F(MemoryTest, ALongMessageWithoutMemoryKeepsTheFormatsLineEnd) {
    const std::string path = dir / "long";
    ASSERT_EQ(TAQUIL_SetPrintOptions("long", path.c_str(), 1024), 0);
    ASSERT_EQ(TAQUIL_SetLogLevel("long", 6), 0);
    const std::string text = std::string(5000, 't') + "\n";
    ASSERT_EQ(Log(4, "long", "first %d\n", 1), 0);

    ResetAllocationCount();
    EXPECT_EQ(Log(4, "long", "%.1f fits %s\n", 0.5, "x"), 0);
    EXPECT_EQ(AllocationCount(), 0);
    EXPECT_EQ(Log(4, "long", "%.1f %s", 0.5, text.c_str()), 0);
    EXPECT_EQ(AllocationCount(), 1);
    FailAllocationsFrom(0);
    EXPECT_EQ(Log(4, "long", "%.1f %s\r\n", 1.5, text.c_str()), 0);
    EXPECT_EQ(Log(4, "long", "%.1f %s", 2.5, text.c_str()), 0);
    StopFailingAllocations();
    EXPECT_EQ(Log(4, "long", "after\n"), 0);

    ChannelRegistry::Instance().CloseFiles();
    const std::vector<std::string> lines = SplitLines(ReadFile(path + ".log"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find(", 0.5 fits x\n"), std::string::npos);
    EXPECT_EQ(lines[2].size(), 4093u);
    EXPECT_EQ(lines[2].back(), '\n') << "the line end of the argument, learnt from the whole text";
    EXPECT_EQ(lines[3].size(), 4093u);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), "t\r\n") << "the format's own line end";
    EXPECT_NE(lines[4].find(", 2.5 ttt"), std::string::npos) << "no memory, no line end: runs on";
    EXPECT_NE(lines[4].find("after\n"), std::string::npos);
}

// Eight new names, two of them with files and records, and the broadcasts;
// run again with allocations failing from the n-th on, for every n up to
// past the last allocation the run makes. The registry's table grows at
// some of these runs.
struct Names {
    Names(const std::string& prefix, const std::string& folder) {
        for (int i = 0; i < 8; ++i) {
            names.push_back(prefix + std::to_string(i));
            paths.push_back(folder + names.back());
        }
    }
    std::vector<std::string> names;
    std::vector<std::string> paths;
};

struct Outcome {
    int set_level[8];
    int set_concise[8];
    int set_path[2];
    int logged[2];
    int broadcasts[2];
};

// Allocates nothing of its own.
Outcome Scenario(const Names& n) {
    Outcome o;
    for (int i = 0; i < 8; ++i) {
        o.set_level[i] = TAQUIL_SetLogLevel(n.names[i].c_str(), 6);
        o.set_concise[i] = TAQUIL_EnableConciseMode(n.names[i].c_str(), 0);
    }
    for (int i = 0; i < 2; ++i) {
        o.set_path[i] = TAQUIL_SetPrintOptions(n.names[i].c_str(), n.paths[i].c_str(), 1);
        o.logged[i] = Log(4, n.names[i].c_str(), "record of %s\n", n.names[i].c_str());
    }
    o.broadcasts[0] = TAQUIL_SetLogLevel(nullptr, 6);
    o.broadcasts[1] = TAQUIL_EnableConciseMode(nullptr, 0);
    return o;
}

bool ZeroOrNoChannel(int result) { return result == TAQUIL_OK || result == TAQUIL_NO_CHANNEL; }

TEST_F(MemoryTest, AllocationsFailingFromTheNthOn) {
    const Names whole("whole-", dir.path());
    ResetAllocationCount();
    Scenario(whole);
    const long allocations = AllocationCount();
    ASSERT_GT(allocations, 8 * 3);

    for (long first = 0; first <= allocations + 2; ++first) {
        const Names n("n" + std::to_string(first) + "-", dir.path());
        const size_t channels = ChannelRegistry::Instance().ChannelCount();
        FailAllocationsFrom(first);
        const Outcome o = Scenario(n);
        StopFailingAllocations();

        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(ZeroOrNoChannel(o.set_level[i])) << first;
            ASSERT_TRUE(ZeroOrNoChannel(o.set_concise[i])) << first;
            // A channel that took its level has it; one that was not made
            // is made now, once, with the defaults.
            Taquil::LogChannel* channel = ChannelRegistry::Instance().GetChannel(n.names[i].c_str());
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(ChannelRegistry::Instance().GetChannel(n.names[i].c_str()), channel);
            if (o.set_level[i] == 0) {
                EXPECT_EQ(channel->Level(), 6) << first << " " << n.names[i];
            }
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(ZeroOrNoChannel(o.set_path[i])) << first;
            ASSERT_TRUE(ZeroOrNoChannel(o.logged[i])) << first;
        }
        EXPECT_EQ(o.broadcasts[0], 0);
        EXPECT_EQ(o.broadcasts[1], 0);
        EXPECT_EQ(ChannelRegistry::Instance().ChannelCount(), channels + 8) << "failing from " << first;
    }

    // A channel of the runs writes once memory is back.
    const std::string path = dir / "after";
    EXPECT_EQ(TAQUIL_SetPrintOptions("n0-0", path.c_str(), 1), 0);
    EXPECT_EQ(Log(4, "n0-0", "after\n"), 0);
    EXPECT_NE(ReadFile(path + ".log").find("after\n"), std::string::npos);
}

}  // namespace
}  // namespace TaquilTest
