// A host's own DLL that logs while the process ends. It loads Taquil.dll
// when the host calls StartLogging, after its own load, so that at process
// exit Taquil.dll is detached first; its own detach then logs again: to the
// channel whose file Taquil closed at its detach, and to a channel made
// there. "<path>.done" holds the results of those calls and shows that the
// rest of the detach ran.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "support/taquil_dll.h"

namespace {

TaquilTest::TaquilDll* g_dll = nullptr;
// Set by the first thread that starts in the process after this DLL's load:
// Taquil's watcher thread.
HANDLE g_thread_started = nullptr;
char g_channel[64];
char g_path[MAX_PATH];

void LogFromTheDetach() {
    char other[MAX_PATH + 8];
    std::snprintf(other, sizeof other, "%s-new", g_path);
    const int logged = g_dll->Write(4, g_channel, "shutdown_logger.cpp", 2, "from the detach\n");
    const int set_path = g_dll->SetPrintOptions("made-at-detach", other, 0);
    const int set_level = g_dll->SetLogLevel("made-at-detach", 6);
    const int logged_new = g_dll->Write(4, "made-at-detach", "shutdown_logger.cpp", 3, "new channel\n");

    char done[MAX_PATH + 8];
    std::snprintf(done, sizeof done, "%s.done", g_path);
    char results[64];
    const int length = std::snprintf(results, sizeof results, "%d %d %d %d", logged, set_path, set_level, logged_new);
    HANDLE marker = CreateFileA(done, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(marker, results, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(marker);
}

}  // namespace

extern "C" __declspec(dllexport) int StartLogging(const char* channel, const char* path) {
    g_dll = new TaquilTest::TaquilDll;  // held to the end of the process
    if (!g_dll->ok()) return 1;
    std::snprintf(g_channel, sizeof g_channel, "%s", channel);
    std::snprintf(g_path, sizeof g_path, "%s", path);
    g_dll->SetPrintOptions(g_channel, g_path, 0);
    g_dll->SetLogLevel(g_channel, 6);
    // The host ends as soon as this returns. Wine 8's loader can die of a
    // signal when a process ends while one of its threads is still starting,
    // and then no detach runs at all: wait until Taquil's watcher thread has
    // started.
    if (WaitForSingleObject(g_thread_started, 10000) != WAIT_OBJECT_0) return 2;
    return g_dll->Write(4, g_channel, "shutdown_logger.cpp", 1, "before the exit\n");
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) g_thread_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (reason == DLL_THREAD_ATTACH) SetEvent(g_thread_started);
    // A non-null `reserved` at detach: the process is ending.
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr && g_dll != nullptr && g_dll->ok()) LogFromTheDetach();
    return TRUE;
}
