// A host's own DLL that logs while the process ends with worker threads
// inside records. It is loaded after Taquil.dll, so that at process exit its
// detach runs first, while Taquil's files are open and the ended workers
// may hold a channel's locks. Its detach logs twice to each busy channel
// ("busy0", "busy1", ...) and writes "<stem>.done": a line for each record,
// the call's result and the microseconds it took. A detach cut short leaves
// fewer lines.
#include <windows.h>

#include <cstdio>

#include "support/taquil_dll.h"

namespace {

constexpr int kRecordsAtExit = 2;

TaquilTest::TaquilDll* g_dll = nullptr;
char g_stem[MAX_PATH];
int g_channels = 0;

void LogFromTheDetach() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    char results[1024];
    int used = 0;
    for (int c = 0; c < g_channels; ++c) {
        char channel[16];
        std::snprintf(channel, sizeof channel, "busy%d", c);
        for (int r = 0; r < kRecordsAtExit; ++r) {
            LARGE_INTEGER start;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            const int result = g_dll->Write(4, channel, "exit_logger.cpp", r, "from the detach %d\n", r);
            QueryPerformanceCounter(&end);
            const long long us = (end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
            used += std::snprintf(results + used, sizeof results - used, "%d %lld\n", result, us);
        }
    }
    char done[MAX_PATH + 8];
    std::snprintf(done, sizeof done, "%s.done", g_stem);
    HANDLE marker = CreateFileA(done, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(marker, results, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(marker);
}

}  // namespace

extern "C" __declspec(dllexport) int StartLogging(const char* stem, int channels) {
    g_dll = new TaquilTest::TaquilDll;  // held to the end of the process
    if (!g_dll->ok()) return 1;
    std::snprintf(g_stem, sizeof g_stem, "%s", stem);
    g_channels = channels;
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // A non-null `reserved` at detach: the process is ending.
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr && g_dll != nullptr && g_dll->ok()) LogFromTheDetach();
    return TRUE;
}
