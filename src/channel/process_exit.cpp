#include "channel/process_exit.h"

#include <windows.h>

namespace Taquil {

namespace {

// ntdll's own answer, looked up when the library is loaded rather than
// imported: the library imports from kernel32 and msvcrt alone.
using ShutdownQuery = BOOLEAN(WINAPI*)();

ShutdownQuery FindShutdownQuery() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<ShutdownQuery>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
}

const ShutdownQuery g_shutdown_in_progress = FindShutdownQuery();

}  // namespace

bool ProcessIsExiting() {
    return g_shutdown_in_progress != nullptr && g_shutdown_in_progress() != 0;
}

}  // namespace Taquil
