// A plug-in host that loads the DLL for each job, logs and frees it again:
// nothing of a load may stay behind once it is freed. A TLS index or a
// thread's stack left at each unload ends such a host after a thousand
// jobs or so (a process has 1,088 TLS indexes, a 32-bit one 2 GiB of
// address space).
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

// The index TlsAlloc hands out now: the lowest free one.
DWORD LowestFreeTlsIndex() {
    const DWORD index = TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    return index;
}

int ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

struct FreeSpace {
    uint64_t total = 0;
    uint64_t largest = 0;
};

// The free regions of the process's address space.
FreeSpace MeasureFreeSpace() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    FreeSpace space;
    const char* at = static_cast<const char*>(info.lpMinimumApplicationAddress);
    const char* end = static_cast<const char*>(info.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < end && VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_FREE) {
            space.total += region.RegionSize;
            if (region.RegionSize > space.largest) space.largest = region.RegionSize;
        }
        at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return space;
}

// A thread of the watcher may outlive the unload by a moment, asleep in
// the system's own code; it ends by itself, and its stack goes with it.
bool WaitForThreadCount(int count) {
    for (int waited = 0; waited < 2000; waited += 10) {
        if (ThreadCount() <= count) return true;
        Sleep(10);
    }
    return false;
}

// The free space once the threads of the last job have ended: the most
// seen over half a second, since a thread that is still on its way out
// holds its stack, wherever it lies, for a moment more; on a loaded
// machine, over up to five seconds until it is `enough`.
FreeSpace SettledFreeSpace(int threads, uint64_t enough = 0) {
    constexpr int kSamples = 10;
    constexpr int kMostSamples = 100;
    WaitForThreadCount(threads);
    FreeSpace most;
    for (int sample = 0; sample < kSamples || (most.total < enough && sample < kMostSamples); ++sample) {
        const FreeSpace now = MeasureFreeSpace();
        most.total = std::max(most.total, now.total);
        most.largest = std::max(most.largest, now.largest);
        Sleep(50);
    }
    return most;
}

// One job: load, give a channel its file, log one record, free.
void RunJob(const std::string& stem, int job) {
    TaquilDll dll;
    ASSERT_TRUE(dll.ok()) << dll.error();
    ASSERT_EQ(dll.SetPrintOptions("job", stem.c_str(), 0), 0);
    ASSERT_EQ(dll.SetLogLevel("job", 4), 0);
    ASSERT_EQ(dll.Write(4, "job", "reload_test.cpp", __LINE__, "job %d\n", job), 0);
}

TEST(Reload, TheTlsIndexIsTheSameAfterAHundredReloads) {
    TempDir dir;
    const int threads = ThreadCount();
    const DWORD before = LowestFreeTlsIndex();
    ASSERT_NE(before, TLS_OUT_OF_INDEXES);
    for (int job = 0; job < 100; ++job) {
        RunJob(dir / "tls", job);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(WaitForThreadCount(threads));
    EXPECT_EQ(LowestFreeTlsIndex(), before);
}

// The first jobs settle the host's own heap (it grows once by a region of
// some megabytes); over the 2,000 jobs after them the free address space
// must stay where it is. Its largest free region is no measure of a leak: a
// block of the same size placed elsewhere (a region of the heap, a stack)
// can split it anywhere. It must not fall below half, as it does long
// before the space runs out.
TEST(Reload, TwoThousandJobsLeaveTheAddressSpaceFlat) {
    constexpr int kSettlingJobs = 500;
    constexpr int kJobs = kSettlingJobs + 2000;
    // 1.5 KiB a job; a thread's stack is 64 KiB at the least, the channels
    // of a load some 3 KiB.
    constexpr uint64_t kAllowedBytes = 3u << 20;
    TempDir dir;
    const std::string stem = dir / "job";
    const int threads = ThreadCount();
    FreeSpace settled;
    for (int job = 0; job < kJobs; ++job) {
        RunJob(stem, job);
        if (HasFatalFailure()) return;
        if (job + 1 == kSettlingJobs) settled = SettledFreeSpace(threads);
    }
    const FreeSpace after = SettledFreeSpace(threads, settled.total - kAllowedBytes);
    const double per_job =
        (static_cast<double>(settled.total) - static_cast<double>(after.total)) / (kJobs - kSettlingJobs);
    std::printf("reload: %d jobs; free address space after %d jobs %llu KiB (largest %llu KiB), "
                "after %d %llu KiB (largest %llu KiB): %.1f bytes a job\n",
                kJobs, kSettlingJobs, static_cast<unsigned long long>(settled.total >> 10),
                static_cast<unsigned long long>(settled.largest >> 10), kJobs,
                static_cast<unsigned long long>(after.total >> 10),
                static_cast<unsigned long long>(after.largest >> 10), per_job);
    EXPECT_LE(settled.total, after.total + kAllowedBytes);
    EXPECT_GE(after.largest, settled.largest / 2);
    EXPECT_NE(ReadFile(stem + ".log").find("job " + std::to_string(kJobs - 1) + "\n"), std::string::npos);
}

}  // namespace
}  // namespace TaquilTest
