// Between passes the watcher waits on threads whose routine is the system's
// own Sleep, one step each. They run no code of the library, so the unload
// may come at any moment of the wait and has no thread to end: a waiting
// thread outlives it by one step at most and then ends by itself, its stack
// with it. (A thread ended with TerminateThread keeps its stack reserved
// under Wine, and one ended while it waits for a lock or holds one leaves
// that lock broken for the whole process.) A step lasts as long as the
// library has been loaded, 200 ms at the least, and ends when the next pass
// is due at the latest: a host that loads the library for short jobs and
// frees it leaves waiting threads that go within moments, and a library
// that stays loaded starts two threads an interval.
//
// A watcher thread that ends while the library is loaded passes through the
// library's DLL_THREAD_DETACH, under the loader lock, and there the next
// thread is started: another step of the wait, or, once the interval has
// passed since the last pass ended, the pass. A pass runs library code, so
// its thread holds a reference to the library, taken for it under the
// loader lock, where no unload can be under way; the unload waits for that
// reference, never for a thread. The pass drops it with
// FreeLibraryAndExitThread, which does not return into the library.
//
// The state below is read and written under the loader lock only: at the
// load and at the detach of the watcher's threads.
#include "config/watcher.h"

#include <algorithm>

#include "config/config_file.h"

namespace Taquil {

namespace {

// The shortest step of the wait.
constexpr DWORD kShortestStepMs = 200;

DWORD g_interval_ms = kWatchIntervalMs;
// GetTickCount at the load.
DWORD g_loaded_at = 0;
// The watcher's current thread, 0 once the watcher has stopped.
DWORD g_thread_id = 0;
bool g_thread_runs_pass = false;
// GetTickCount when the last pass ended.
DWORD g_pass_ended = 0;

DWORD WINAPI RunPass(void* reference) {
    if (ConfigFileExists()) ApplyConfig();
    FreeLibraryAndExitThread(static_cast<HMODULE>(reference), 0);
}

// A counted reference to the module holding this code, or null.
HMODULE PinLibrary() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&RunPass), &module)) {
        return nullptr;
    }
    return module;
}

// Starts the watcher's next thread with the host's default stack: besides
// its routine, every thread runs the thread attach and detach of each DLL
// the process has loaded, which may need all of what the host gives its
// own threads.
bool StartThread(LPTHREAD_START_ROUTINE routine, void* parameter, bool runs_pass) {
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, &id);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    g_thread_id = id;
    g_thread_runs_pass = runs_pass;
    return true;
}

// The reference is taken while the library is loaded, under the loader
// lock; dropped again when no thread takes it, it is never the last one.
bool StartPass() {
    HMODULE reference = PinLibrary();
    if (reference == nullptr) return false;
    if (StartThread(RunPass, reference, true)) return true;
    FreeLibrary(reference);
    return false;
}

// Sleep takes one DWORD, a thread routine one pointer: both are called with
// one argument slot, which the callee clears on x86. The thread's exit code
// is whatever Sleep leaves; nobody reads it. The address is Sleep's own in
// the system's DLL, read from the import table, not a stub of this library.
bool StartStep(DWORD step_ms) {
    const auto sleep = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(&Sleep));
    return StartThread(sleep, reinterpret_cast<void*>(static_cast<ULONG_PTR>(step_ms)), false);
}

}  // namespace

void StartConfigWatcher(DWORD interval_ms) {
    g_interval_ms = interval_ms;
    g_loaded_at = GetTickCount();
    g_pass_ended = g_loaded_at;
    if (!StartPass()) StartStep(std::min(kShortestStepMs, g_interval_ms));
}

void OnThreadDetach() {
    if (g_thread_id == 0 || GetCurrentThreadId() != g_thread_id) return;
    g_thread_id = 0;
    const DWORD now = GetTickCount();
    if (g_thread_runs_pass) g_pass_ended = now;
    const DWORD waited = now - g_pass_ended;
    const DWORD step = std::max(kShortestStepMs, now - g_loaded_at);
    if (waited < g_interval_ms) {
        StartStep(std::min(step, g_interval_ms - waited));
    } else if (!StartPass()) {
        StartStep(std::min(step, g_interval_ms));
    }
}

}  // namespace Taquil
