// Loading and freeing the DLL again and again while it logs and its
// watcher reads the configuration file: the host must neither crash nor
// hang, and its heap, C library, profile reader and loader lock must work
// afterwards. The DLL is TaquilQuickWatch.dll, whose passes come every
// 300 ms: the unloads meet the watcher at every point of its cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"
#include "watcher/quick_watch.h"

namespace TaquilTest {
namespace {

// Ends the process when the test has not finished in time: a hang is a
// failure, not a test that never returns.
class Watchdog {
public:
    explicit Watchdog(DWORD timeout_ms) : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread = std::thread([this, timeout_ms] {
            if (WaitForSingleObject(done, timeout_ms) == WAIT_TIMEOUT) {
                std::fprintf(stderr, "watchdog: hang after %lu ms\n", timeout_ms);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 99);
            }
        });
    }
    ~Watchdog() {
        SetEvent(done);
        thread.join();
        CloseHandle(done);
    }

private:
    HANDLE done;
    std::thread thread;
};

bool LibraryIsLoaded() {
    return GetModuleHandleA(kQuickWatchDll) != nullptr;
}

// A pass under way keeps the library until it ends; then it goes.
void WaitUntilUnloaded() {
    const DWORD start = GetTickCount();
    while (LibraryIsLoaded() && GetTickCount() - start < 5000) Sleep(1);
}

TEST(LoadUnload, AHundredTimesWhileLoggingWithTheConfigurationFile) {
    const int kRounds = 100;
    const std::string ini = ExecutableDirectory() + "OrvaneConfig.ini";
    WriteFile(ini, "[DEBUG]\r\nloglevel=6\r\nenableconcisemode=0\r\n");
    TempDir dir;
    Watchdog watchdog(150000);

    int written = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            TaquilDll dll(kQuickWatchDll);
            ASSERT_TRUE(dll.ok()) << dll.error();
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([&dll, &dir, round, t] {
                    const std::string name = "ch" + std::to_string(t);
                    dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 100000);
                    dll.SetLogLevel(name.c_str(), 6);
                    for (int i = 0; i < 20; ++i) dll.Write(4, name.c_str(), "u.cpp", i, "round %d record %d\n", round, i);
                });
            }
            for (std::thread& thread : threads) thread.join();
            written += 4 * 20;
            // Free it at varying points of the watcher's first pass and of
            // its wait, and now and then about when the next pass starts.
            Sleep(round % 10 == 9 ? kQuickWatchIntervalMs + round % 40 : round % 7);
        }
        WaitUntilUnloaded();
        ASSERT_FALSE(LibraryIsLoaded()) << "round " << round;
    }
    DeleteFileA(ini.c_str());

    // The host's heap, C library and profile reader still work.
    for (int i = 0; i < 1000; ++i) std::free(std::malloc(64 + i));
    FILE* file = std::fopen((dir / "after.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[DEBUG]\nkey=value\n", file);
    std::fclose(file);
    char value[16] = {};
    EXPECT_EQ(GetPrivateProfileStringA("DEBUG", "key", "", value, sizeof value, (dir / "after.txt").c_str()), 5u);
    EXPECT_STREQ(value, "value");

    // Each load moves the last one's file aside into a backup and five
    // backups are kept: every record of the last six rounds is in the
    // files, and nothing else. Each reload could open them again.
    const int kRoundsKept = 6;
    int found = 0;
    for (const std::string& name : ListDirectory(dir.path())) {
        if (name.rfind("ch", 0) != 0) continue;
        const std::string text = ReadFile(dir / name);
        found += static_cast<int>(SplitLines(text).size());
        EXPECT_EQ(text.find("round " + std::to_string(kRounds - kRoundsKept - 1) + " "), std::string::npos) << name;
    }
    EXPECT_EQ(found, kRoundsKept * 4 * 20);
    std::printf("load/unload: %d rounds, %d records written, %d found, 0 hangs, 0 crashes\n", kRounds, written, found);
}

// The loader lock, taken and released through ntdll's own functions as a
// host's DLL entry or a debugger would hold it.
class LoaderLock {
public:
    LoaderLock() {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        void* lock_address = reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock"));
        void* unlock_address = reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock"));
        lock = reinterpret_cast<LockFn>(lock_address);
        unlock = reinterpret_cast<UnlockFn>(unlock_address);
    }
    bool ok() const { return lock != nullptr && unlock != nullptr; }
    void Lock() {
        ULONG disposition = 0;
        lock(0, &disposition, &cookie);
    }
    // True when the lock was free and is now held.
    bool TryLock() {
        ULONG disposition = 0;
        return lock(kTryOnly, &disposition, &cookie) >= 0 && disposition == kAcquired;
    }
    // Tries for a second: a thread that ends takes the lock for a moment (a
    // watcher thread that outlived the unload, for one), but a lock left
    // counting a waiter that never comes can never be taken by a try again.
    bool TryLockForASecond() {
        for (int tries = 0; tries < 100; ++tries) {
            if (TryLock()) return true;
            Sleep(10);
        }
        return false;
    }
    void Unlock() { unlock(0, cookie); }

private:
    using LockFn = LONG(NTAPI*)(ULONG, ULONG*, ULONG_PTR*);
    using UnlockFn = LONG(NTAPI*)(ULONG, ULONG_PTR);
    static constexpr ULONG kTryOnly = 2;
    static constexpr ULONG kAcquired = 1;
    LockFn lock = nullptr;
    UnlockFn unlock = nullptr;
    ULONG_PTR cookie = 0;
};

// Freed at once after the load: the watcher's first thread has not even
// started. It holds the load's reference, so the library goes only once
// that thread has run its pass, when it drops the reference on its way out.
TEST(LoadUnload, FreedRightAfterTheLoad) {
    const int kRounds = 300;
    const std::string ini = ExecutableDirectory() + "OrvaneConfig.ini";
    WriteFile(ini, "[DEBUG]\r\nloglevel=6\r\n");
    Watchdog watchdog(100000);
    for (int round = 0; round < kRounds; ++round) {
        HMODULE module = LoadLibraryA(kQuickWatchDll);
        ASSERT_NE(module, nullptr);
        FreeLibrary(module);
        WaitUntilUnloaded();
        ASSERT_FALSE(LibraryIsLoaded()) << "round " << round;
    }
    DeleteFileA(ini.c_str());
    std::free(std::malloc(100));
    LoaderLock loader;
    ASSERT_TRUE(loader.ok());
    ASSERT_TRUE(loader.TryLockForASecond());
    loader.Unlock();
    std::printf("load/unload at once: %d rounds, 0 hangs, 0 crashes\n", kRounds);
}

// The host holds the loader lock for longer than an interval, so the
// watcher's waiting thread ends meanwhile and waits in its exit for the
// lock, with a pass due; the host frees the library before it lets go. That
// thread then ends without the library (or, when a pass held the library,
// the pass ends and unloads it), and the lock stays usable: it can be
// taken, and the library loads and unloads again. The hold begins at a
// different point of the watcher's cycle each round.
TEST(LoadUnload, UnloadedWhileTheWatcherWaitsForTheLoaderLock) {
    const int kRounds = 6;
    // Past the point where a pass is due, and past the end of the waiting
    // thread's step that follows it.
    const DWORD kHoldMs = kQuickWatchIntervalMs + 250;
    LoaderLock loader;
    ASSERT_TRUE(loader.ok());
    Watchdog watchdog(60000);
    for (int round = 0; round < kRounds; ++round) {
        HMODULE module = LoadLibraryA(kQuickWatchDll);
        ASSERT_NE(module, nullptr);
        Sleep(kQuickWatchIntervalMs * round / kRounds);
        loader.Lock();
        Sleep(kHoldMs);
        FreeLibrary(module);
        loader.Unlock();
        WaitUntilUnloaded();
        EXPECT_FALSE(LibraryIsLoaded()) << "round " << round;
        ASSERT_TRUE(loader.TryLockForASecond()) << "round " << round;
        loader.Unlock();
    }
    HMODULE module = LoadLibraryA(kQuickWatchDll);
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    WaitUntilUnloaded();
    EXPECT_FALSE(LibraryIsLoaded());
}

}  // namespace
}  // namespace TaquilTest
