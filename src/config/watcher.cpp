// Each pass runs on a thread of its own that holds a reference to the
// library for the length of the pass. So:
//  - the library cannot unload while a pass runs (no pass ever meets a torn
//    down registry), and the unload waits for the reference, never for the
//    thread, so nothing waits under the loader lock;
//  - a thread is created while its creator holds a reference (the load
//    itself for the first thread, the previous pass for the others), and the
//    creator keeps it until the new thread runs: so the unload only ever ends
//    a thread that has started and is between passes, asleep or waiting to
//    take its reference, holding no lock of the heap, the C library or the
//    profile reader (ending a thread that has not started yet can bring the
//    whole process down);
//  - a sleeping thread never waits for a lock: when it wakes it does not
//    return from its routine (a thread's exit takes the loader's locks), and
//    it takes its reference only while it holds the loader lock, taken when
//    free and tried again after a short sleep otherwise. A thread ended while
//    waiting for a lock, or holding one, leaves that lock broken for the
//    whole process; holding the loader lock, no unload can begin;
//  - a pass's thread drops its reference with FreeLibraryAndExitThread,
//    which does not return into the library, so a thread that drops the last
//    reference runs no code that is being unmapped.
#include "config/watcher.h"

#include "config/config_file.h"

namespace Taquil {

namespace {

// A counted reference to the module holding this code, or null.
HMODULE PinLibrary() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&WatchLoop), &module)) {
        return nullptr;
    }
    return module;
}

constexpr ULONG kLoaderLockTryOnly = 2;
constexpr ULONG kLoaderLockAcquired = 1;
constexpr DWORD kPinRetryMs = 10;

// The reference of a thread that the unload may end at any moment. When the
// loader lock stays taken for a whole interval (a lock left broken by some
// other thread never frees), it waits for the lock like any caller.
HMODULE PinLibraryWhenLoaderFree(const ConfigWatcher& watcher) {
    if (watcher.lock_loader != nullptr && watcher.unlock_loader != nullptr) {
        for (DWORD waited = 0; waited < kWatchIntervalMs; waited += kPinRetryMs) {
            ULONG disposition = 0;
            ULONG_PTR cookie = 0;
            if (watcher.lock_loader(kLoaderLockTryOnly, &disposition, &cookie) < 0) break;
            if (disposition == kLoaderLockAcquired) {
                HMODULE module = PinLibrary();
                watcher.unlock_loader(0, cookie);
                return module;
            }
            Sleep(kPinRetryMs);
        }
    }
    return PinLibrary();
}

}  // namespace

ConfigWatcher::ConfigWatcher() {
    stop.store(false);
    // Resolved here, under the loader lock: a sleeping thread must not look
    // them up, since that waits for the lock.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        void* lock = reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock"));
        void* unlock = reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock"));
        lock_loader = reinterpret_cast<LockLoaderLockFn>(lock);
        unlock_loader = reinterpret_cast<UnlockLoaderLockFn>(unlock);
    }
    started_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Without a reference for it, the first thread could be ended before it
    // starts; the library then works on without the watcher.
    HMODULE pin = started_event != nullptr ? PinLibrary() : nullptr;
    if (pin == nullptr) return;
    first_pin.store(pin);
    thread.Start(WatchLoop, this);
    if (!thread.IsStarted()) FreeLibrary(first_pin.exchange(nullptr));
}

ConfigWatcher::~ConfigWatcher() {
    stop.exchange(true);
    // The unload can run on a watcher thread that dropped the last
    // reference; it exits by itself right after.
    if (!thread.IsCurrentThread()) thread.Terminate();
    if (started_event != nullptr) CloseHandle(started_event);
}

DWORD WINAPI WatchLoop(void* parameter) {
    auto* watcher = static_cast<ConfigWatcher*>(parameter);
    if (watcher == nullptr) return 0;

    // The first thread runs its pass at once with the load's reference;
    // every later one tells its creator it runs, then sleeps holding nothing.
    // Once stopped, it is ended where it sleeps.
    HMODULE module = watcher->first_pin.exchange(nullptr);
    if (module == nullptr) {
        SetEvent(watcher->started_event);
        do {
            Sleep(kWatchIntervalMs);
            module = PinLibraryWhenLoaderFree(*watcher);
        } while (module == nullptr);
    }

    if (!watcher->stop.load()) {
        if (ConfigFileExists()) ApplyConfig();
        watcher->thread.Release();
        watcher->thread.Start(WatchLoop, watcher);
        if (watcher->thread.IsStarted()) WaitForSingleObject(watcher->started_event, INFINITE);
    }
    FreeLibraryAndExitThread(module, 0);
}

}  // namespace Taquil
