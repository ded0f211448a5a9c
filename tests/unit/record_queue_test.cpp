// The record writer's queue with threads: lines that wait while another
// thread writes go out together, split where the file turns over; a short
// write costs only the line it cut; every waiting thread is back soon after
// the write that carried its line; a waiting thread that is stopped holds
// no one up; a channel whose lines are written holds no batch. The writer
// seam holds one write until the test lets it go, and the clock counts its
// readings (one a record, taken when the line joins the queue), so that the
// test knows how many lines wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channel/address_wait.h"
#include "channel/log_channel.h"
#include "support/test_channel.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

using Taquil::LocalTime;

constexpr DWORD kRoomForAll = MAXDWORD;
constexpr int kMostCalls = 16;
constexpr DWORD kDeadlineMs = 10000;

// What the seams do and saw. One test at a time uses them.
struct Script {
    std::atomic<int> readings{0};
    // The next write waits, once it has started, until `release` is set or
    // until `hold_for_readings` readings of the clock have been taken.
    std::atomic<bool> hold_next{false};
    int hold_for_readings = 0;
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Bytes that each write takes (kRoomForAll: all) and whether it reports
    // success; the sizes asked and the moments the writes returned.
    DWORD room[kMostCalls];
    bool reports_success[kMostCalls];
    std::atomic<int> calls{0};
    DWORD asked[kMostCalls] = {};
    ULONGLONG returned_ms[kMostCalls] = {};

    Script() {
        std::fill(std::begin(room), std::end(room), kRoomForAll);
        std::fill(std::begin(reports_success), std::end(reports_success), true);
    }
    ~Script() {
        CloseHandle(entered);
        CloseHandle(release);
    }
};
Script* g_script = nullptr;

void CountingClock(LocalTime& now) {
    now = ThreadNow();
    ++g_script->readings;
}

bool WaitForReadings(int readings) {
    const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
    while (g_script->readings.load() < readings) {
        if (GetTickCount64() > deadline) return false;
        Sleep(1);
    }
    return true;
}

BOOL WINAPI ScriptedWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    if (g_script->hold_next.exchange(false)) {
        SetEvent(g_script->entered);
        if (g_script->hold_for_readings > 0) {
            WaitForReadings(g_script->hold_for_readings);
        } else {
            WaitForSingleObject(g_script->release, kDeadlineMs);
        }
    }
    const int call = g_script->calls++;
    if (call >= kMostCalls) return ::WriteFile(file, data, size, written, nullptr);
    g_script->asked[call] = size;
    const DWORD room = g_script->room[call];
    const BOOL wrote = ::WriteFile(file, data, size < room ? size : room, written, nullptr);
    g_script->returned_ms[call] = GetTickCount64();
    return g_script->reports_success[call] ? wrote : FALSE;
}

// A thread of the test's own, with a handle it can suspend or end.
class RecordThread {
public:
    explicit RecordThread(std::function<void()> body) : work(std::move(body)) {
        handle = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~RecordThread() {
        if (handle == nullptr) return;
        WaitForSingleObject(handle, kDeadlineMs);
        CloseHandle(handle);
    }
    RecordThread(const RecordThread&) = delete;
    RecordThread& operator=(const RecordThread&) = delete;

    HANDLE native() const { return handle; }
    bool Join(DWORD ms = kDeadlineMs) { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
    ULONGLONG back_ms = 0;  // when its record returned

private:
    static DWORD WINAPI Run(void* self) {
        auto* thread = static_cast<RecordThread*>(self);
        thread->work();
        thread->back_ms = GetTickCount64();
        return 0;
    }
    std::function<void()> work;
    HANDLE handle = nullptr;
};

class RecordQueue : public ::testing::Test {
protected:
    void SetUp() override {
        script = std::make_unique<Script>();
        g_script = script.get();
        // A channel left behind by a thread that never came back is not
        // destroyed under it.
        channel = new TestChannel;
        channel->SetSeams(Taquil::ChannelSeams{CountingClock, ScriptedWrite});
    }
    void TearDown() override {
        if (all_back) delete channel;
        g_script = nullptr;
    }

    // One case of a table: fresh seams' state, and the channel writing
    // "net.log" in `case_dir`.
    void StartCase(const TempDir& case_dir) {
        script = std::make_unique<Script>();
        g_script = script.get();
        channel->SetPrintOptions((case_dir / "net").c_str(), 4194304);
        channel->SetLevel(6);
    }

    // Starts a thread that writes one record of `size` bytes dated `when`,
    // and waits until its line has joined the queue.
    std::unique_ptr<RecordThread> StartRecord(const LocalTime& when, size_t size, std::string* line = nullptr) {
        const int readings = script->readings.load() + 1;
        auto thread = std::make_unique<RecordThread>([this, when, size, line] {
            const std::string made = channel->WriteLineOf(when, size);
            if (line != nullptr) *line = made;
        });
        EXPECT_TRUE(WaitForReadings(readings)) << "a record never joined the queue";
        return thread;
    }

    // Starts the record whose write is held, and waits until the write began.
    std::unique_ptr<RecordThread> StartHeldRecord(const LocalTime& when, size_t size, std::string* line) {
        script->hold_next = true;
        auto thread = StartRecord(when, size, line);
        EXPECT_EQ(WaitForSingleObject(script->entered, kDeadlineMs), WAIT_OBJECT_0);
        return thread;
    }

    // Whether every thread is back within the deadline, for all of them.
    bool JoinAll(const std::vector<RecordThread*>& threads) {
        const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
        for (RecordThread* thread : threads) {
            const ULONGLONG now = GetTickCount64();
            all_back = thread->Join(now < deadline ? static_cast<DWORD>(deadline - now) : 0) && all_back;
        }
        return all_back;
    }

    TempDir dir;
    std::unique_ptr<Script> script;
    TestChannel* channel = nullptr;
    bool all_back = true;
};

// Three records from three threads: the first one's write is held until the
// other two wait, so that they go out together as one batch, which must
// turn the file over between them when the size limit or the date says so.
TEST_F(RecordQueue, LinesWrittenTogetherTurnTheFileOverBetweenThem) {
    struct Case {
        const char* what;
        int32_t size_kb;
        LocalTime third_time;
        std::vector<std::string> files;  // the backup first, then net.log
        int writes;                      // after the first record's
    };
    const LocalTime day = Date(2024, 3, 5);
    const Case cases[] = {
        // The first record fills the file to 1024 bytes, at the limit: the
        // second goes on in it and takes it over, and the third turns it.
        {"over the size limit", 1, day, {"net.log", "net.log_2024-03-05_0"}, 3},
        {"a new day", 4194304, Date(2024, 3, 6), {"net.log", "net.log_2024-03-06_0"}, 3},
        {"neither: one write for both", 4194304, day, {"net.log"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        script = std::make_unique<Script>();
        g_script = script.get();
        script->hold_for_readings = 3;
        channel->SetPrintOptions((case_dir / "net").c_str(), c.size_kb);
        channel->SetLevel(6);
        std::string lines[3];
        auto first = StartHeldRecord(day, 1024, &lines[0]);
        auto second = StartRecord(day, 100, &lines[1]);
        auto third = StartRecord(c.third_time, 100, &lines[2]);
        ASSERT_TRUE(JoinAll({first.get(), second.get(), third.get()}));

        EXPECT_EQ(ListDirectory(case_dir.path()), c.files);
        EXPECT_EQ(script->calls.load(), c.writes);
        EXPECT_EQ(script->asked[1], c.writes == 2 ? 200u : 100u) << "the two lines waited together";
        if (c.files.size() == 2) {
            EXPECT_EQ(ReadFile(case_dir / c.files[1]), lines[0] + lines[1]);
            EXPECT_EQ(ReadFile(case_dir / "net.log"), lines[2]);
        } else {
            EXPECT_EQ(ReadFile(case_dir / "net.log"), lines[0] + lines[1] + lines[2]);
        }
        channel->CloseFileIfIdle();
    }
}

// A write of three waiting lines that writes less than asked: the lines it
// wrote whole stay, the one it cut is lost, the lines after it are written
// again; a write that ends exactly at a line's end keeps that line.
TEST_F(RecordQueue, AShortWriteCostsOnlyTheLineItCut) {
    struct Case {
        const char* what;
        DWORD room;  // bytes of the three lines' write that reach the file
        bool reports_success;
        std::vector<int> kept;  // of the three waiting lines
    };
    constexpr DWORD kLine = 100;
    const Case cases[] = {
        {"ends at the first line's end", kLine, true, {0, 1, 2}},
        {"ends at the second line's end", 2 * kLine, true, {0, 1, 2}},
        {"cuts the second line", kLine + 10, true, {0, 2}},
        {"cuts the first line", 10, true, {1, 2}},
        {"cuts the second line, failure reported", kLine + 10, false, {0, 2}},
        {"writes nothing, failure reported", 0, false, {1, 2}},
    };
    const LocalTime day = Date(2024, 3, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        script = std::make_unique<Script>();
        g_script = script.get();
        script->hold_for_readings = 4;
        script->room[1] = c.room;
        script->reports_success[1] = c.reports_success;
        channel->SetPrintOptions((case_dir / "net").c_str(), 4194304);
        channel->SetLevel(6);
        std::string held;
        std::string lines[3];
        auto first = StartHeldRecord(day, kLine, &held);
        std::vector<std::unique_ptr<RecordThread>> waiting;
        for (std::string& line : lines) waiting.push_back(StartRecord(day, kLine, &line));
        ASSERT_TRUE(JoinAll({first.get(), waiting[0].get(), waiting[1].get(), waiting[2].get()}));

        ASSERT_EQ(script->asked[1], 3 * kLine) << "the three lines waited together";
        std::string expected = held;
        for (int kept : c.kept) expected += lines[kept];
        EXPECT_EQ(ReadFile(case_dir / "net.log"), expected);
        // The size the channel counts is the file's: the next record follows
        // the last whole line.
        const std::string after = channel->WriteLineOf(day, kLine);
        EXPECT_EQ(ReadFile(case_dir / "net.log"), expected + after);
        channel->CloseFileIfIdle();
    }
}

// Six threads wait while the first record's write is held: each is back
// soon after the write that carried its line, asleep or not by then.
TEST_F(RecordQueue, EveryWaitingThreadIsBackSoonAfterItsWrite) {
    constexpr int kWaiting = 6;
    constexpr ULONGLONG kBackWithinMs = 150;
    // Both ways of sleeping: the system's, and the replacement that a
    // system without one uses.
    for (const bool system_wait : {true, false}) {
        SCOPED_TRACE(system_wait ? "system's sleep on an address" : "replacement sleep");
        if (system_wait && !Taquil::SystemAddressWaitInUse()) continue;
        Taquil::UseSystemAddressWait(system_wait);
        TempDir case_dir;
        StartCase(case_dir);
        const LocalTime day = Date(2024, 3, 5);
        std::string held;
        auto first = StartHeldRecord(day, 100, &held);
        std::vector<std::unique_ptr<RecordThread>> waiting;
        for (int i = 0; i < kWaiting; ++i) waiting.push_back(StartRecord(day, 100));
        // Long enough for every waiting thread to have gone to sleep.
        Sleep(200);
        SetEvent(script->release);
        std::vector<RecordThread*> all = {first.get()};
        for (auto& thread : waiting) all.push_back(thread.get());
        ASSERT_TRUE(JoinAll(all)) << "a waiting thread never came back";

        ASSERT_EQ(script->calls.load(), 2) << "the waiting lines went out in one write";
        EXPECT_EQ(script->asked[1], kWaiting * 100u);
        for (int i = 0; i < kWaiting; ++i) {
            EXPECT_LT(waiting[i]->back_ms - script->returned_ms[1], kBackWithinMs) << "thread " << i;
        }
        EXPECT_EQ(SplitLines(ReadFile(case_dir / "net.log")).size(), static_cast<size_t>(kWaiting + 1));
        channel->CloseFileIfIdle();
    }
    Taquil::UseSystemAddressWait(true);
}

// A thread whose line waits is suspended, or ended, while another writes:
// the others' records go on at once, and the stopped thread's line, which
// the channel holds, is written all the same.
TEST_F(RecordQueue, AStoppedWaitingThreadHoldsNoOneUp) {
    constexpr int kLaterRecords = 20;
    constexpr ULONGLONG kRecordWithinMs = 150;
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended" : "suspended");
        TempDir case_dir;
        StartCase(case_dir);
        const LocalTime day = Date(2024, 3, 5);
        std::string held;
        std::string stopped_line;
        auto first = StartHeldRecord(day, 100, &held);
        auto stopped = StartRecord(day, 100, &stopped_line);
        // Asleep by now, holding none of the channel's locks.
        Sleep(200);
        if (ended) {
            ASSERT_TRUE(TerminateThread(stopped->native(), 1));
        } else {
            ASSERT_NE(SuspendThread(stopped->native()), static_cast<DWORD>(-1));
        }
        SetEvent(script->release);
        ASSERT_TRUE(first->Join());

        ULONGLONG slowest = 0;
        std::string later;
        auto others = std::make_unique<RecordThread>([&] {
            for (int i = 0; i < kLaterRecords; ++i) {
                const ULONGLONG start = GetTickCount64();
                later += channel->WriteLineOf(day, 100);
                slowest = std::max(slowest, GetTickCount64() - start);
            }
        });
        ASSERT_TRUE(JoinAll({others.get()})) << "the other thread's records never came back";
        EXPECT_LT(slowest, kRecordWithinMs);
        const std::string content = ReadFile(case_dir / "net.log");
        EXPECT_EQ(content.substr(0, held.size()), held);
        EXPECT_EQ(content.substr(content.size() - later.size()), later);
        EXPECT_EQ(SplitLines(content).size(), static_cast<size_t>(kLaterRecords + 2));
        if (!ended) {
            ResumeThread(stopped->native());
            ASSERT_TRUE(JoinAll({stopped.get()}));
            EXPECT_NE(content.find(stopped_line), std::string::npos);
        }
        channel->CloseFileIfIdle();
    }
}

// The number of each record's line, or -1 in a layout that shows none.
long long SequenceOf(const std::string& line) {
    const size_t at = line.find("\"seq\":");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 6);
}

// Numbers count the records the channel tried to write, from 1, in the
// order of the file: none for a record the threshold or the concise filter
// drops, and a gap for one a failed write lost.
TEST_F(RecordQueue, SequenceNumbersCountTheRecordsTriedInFileOrder) {
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    ASSERT_TRUE(channel->SetOption(static_cast<int32_t>(Taquil::ChannelOption::kLayout),
                                   static_cast<int32_t>(Taquil::LineLayout::kJson)));
    channel->SetPrintOptions((dir / "net").c_str(), 4194304);
    channel->SetLevel(6);
    channel->SetConciseMode(1);
    const LocalTime day = Date(2024, 3, 5);
    channel->Write(day, "pHandle:AAAAAAAAAAAAAAAA first\n");
    const std::vector<std::string> first = SplitLines(ReadFile(dir / "net.log"));
    ASSERT_EQ(first.size(), 1u);
    if (SequenceOf(first[0]) < 0) GTEST_SKIP() << "this build's JSON layout shows no sequence numbers";

    channel->SetLevel(3);
    channel->Write(day, "below the threshold\n");
    channel->SetLevel(6);
    channel->Write(day, "pHandle:BBBBBBBBBBBBBBBB another handle\n");
    channel->Write(day, "pHandle:AAAAAAAAAAAAAAAA second\n");
    script->room[script->calls.load()] = 0;
    script->reports_success[script->calls.load()] = false;
    channel->Write(day, "pHandle:AAAAAAAAAAAAAAAA lost to the disk\n");
    channel->SetConciseMode(0);
    channel->Write(day, "after the gap\n");
    std::vector<long long> numbers;
    for (const std::string& line : SplitLines(ReadFile(dir / "net.log"))) numbers.push_back(SequenceOf(line));
    EXPECT_EQ(numbers, (std::vector<long long>{1, 2, 4}));

    std::vector<std::unique_ptr<RecordThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(std::make_unique<RecordThread>([this, day] {
            for (int i = 0; i < kRecords; ++i) channel->Write(day, "from a thread\n");
        }));
    }
    for (auto& thread : threads) ASSERT_TRUE(JoinAll({thread.get()}));
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "net.log"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(3 + kThreads * kRecords));
    int out_of_order = 0;
    for (size_t i = 3; i < lines.size(); ++i) out_of_order += SequenceOf(lines[i]) != static_cast<long long>(i + 2);
    EXPECT_EQ(out_of_order, 0);
}

// The C run-time heap's bytes in use.
size_t HeapBytesInUse() {
    _HEAPINFO entry = {};
    size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) used += entry._size;
    }
    return used;
}

// Lines wait in batches of about 10 KiB that the channels share: a channel
// whose lines are all written holds none, so that a host with thousands of
// channels does not pay a batch for each.
TEST(ChannelMemory, AChannelWhoseLinesAreWrittenHoldsNoBatch) {
    constexpr int kChannels = 200;
    constexpr size_t kMostBytesAChannel = 2048;
    TempDir dir;
    const LocalTime day = Date(2024, 3, 5);
    std::vector<std::unique_ptr<TestChannel>> channels;
    channels.reserve(kChannels + 1);
    std::vector<std::string> paths;
    for (int i = 0; i <= kChannels; ++i) paths.push_back(dir / ("c" + std::to_string(i)));
    // The first channel's path takes the batches every channel shares.
    channels.push_back(std::make_unique<TestChannel>());
    channels[0]->SetPrintOptions(paths[0].c_str(), 4096);
    channels[0]->SetLevel(6);
    channels[0]->Write(day, "first\n");

    const size_t before = HeapBytesInUse();
    for (int i = 1; i <= kChannels; ++i) {
        channels.push_back(std::make_unique<TestChannel>());
        channels[i]->SetPrintOptions(paths[i].c_str(), 4096);
        channels[i]->SetLevel(6);
        channels[i]->Write(day, "a record\n");
    }
    const size_t per_channel = (HeapBytesInUse() - before) / kChannels;
    EXPECT_LT(per_channel, kMostBytesAChannel);
    for (auto& channel : channels) channel->CloseFileIfIdle();
}

}  // namespace
}  // namespace TaquilTest
