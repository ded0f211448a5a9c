// The configuration watcher: applies the configuration file beside the host
// executable every 5 seconds, from a thread of its own.
#pragma once

#include <windows.h>

#include <atomic>

#include "config/csf_thread.h"

namespace Taquil {

constexpr DWORD kWatchIntervalMs = 5000;

// The loader lock's own functions, exported by ntdll.
using LockLoaderLockFn = LONG(NTAPI*)(ULONG flags, ULONG* disposition, ULONG_PTR* cookie);
using UnlockLoaderLockFn = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);

class ConfigWatcher {
public:
    // Starts the thread of the first pass.
    ConfigWatcher();
    // Stops the watcher: ends its thread, which is then between passes.
    ~ConfigWatcher();
    ConfigWatcher(const ConfigWatcher&) = delete;
    ConfigWatcher& operator=(const ConfigWatcher&) = delete;

    CSFThread thread;
    std::atomic<bool> stop;
    // The reference to the library taken at load for the first thread.
    std::atomic<HMODULE> first_pin{nullptr};
    // An auto-reset event, set by a new watcher thread once it runs; its
    // creator holds the library until then.
    HANDLE started_event = nullptr;
    LockLoaderLockFn lock_loader = nullptr;
    UnlockLoaderLockFn unlock_loader = nullptr;
};

// The routine of a watcher thread; `parameter` is the ConfigWatcher.
DWORD WINAPI WatchLoop(void* parameter);

}  // namespace Taquil
