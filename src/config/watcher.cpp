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

}  // namespace

ConfigWatcher::ConfigWatcher() {
    stop.store(false);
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
    HMODULE module = watcher->first_pin.exchange(nullptr);
    if (module == nullptr) {
        SetEvent(watcher->started_event);
        if (watcher->stop.load()) return 0;
        Sleep(kWatchIntervalMs);
        module = PinLibrary();
        if (module == nullptr) return 0;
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
