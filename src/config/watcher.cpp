// Each pass runs on a thread of its own that holds a reference to the
// library for the length of the pass. So:
//  - the library cannot unload while a pass runs (no pass ever meets a torn
//    down registry), and the unload waits for the reference, never for the
//    thread, so nothing waits under the loader lock;
//  - when the unload ends a watcher thread, that thread is between passes:
//    asleep or waiting to take its reference, holding no lock of the heap,
//    the run-time library or the profile reader;
//  - the pass's thread starts its successor, then drops its reference with
//    FreeLibraryAndExitThread, which does not return into the library, so
//    a thread that drops the last reference runs no code that is unmapped.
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

}  // namespace

ConfigWatcher::ConfigWatcher() {
    stop.store(false);
    thread.Start(WatchLoop, this);
}

ConfigWatcher::~ConfigWatcher() {
    stop.exchange(true);
    // The unload can run on a watcher thread that dropped the last
    // reference; it exits by itself right after.
    if (!thread.IsCurrentThread()) thread.Terminate();
}

DWORD WINAPI WatchLoop(void* parameter) {
    auto* watcher = static_cast<ConfigWatcher*>(parameter);
    if (watcher == nullptr || watcher->stop.load()) return 0;

    // Between passes: no lock and no reference held.
    if (watcher->passes.load() != 0) Sleep(kWatchIntervalMs);

    HMODULE module = PinLibrary();
    if (module == nullptr) return 0;
    if (!watcher->stop.load()) {
        if (ConfigFileExists()) ApplyConfig();
        ++watcher->passes;
        watcher->thread.Release();
        watcher->thread.Start(WatchLoop, watcher);
    }
    FreeLibraryAndExitThread(module, 0);
}

}  // namespace Taquil
