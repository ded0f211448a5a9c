// The library's entry, called under the loader lock. The C run-time's own
// entry runs the static initialisers before the attach and the exit-time
// callbacks after the detach.
#include <windows.h>

#include "api/channel_registry.h"
#include "files/file_system.h"
#include "config/watcher.h"
#include "dll/ansi_code_page.h"
#include "dll/watch_interval.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Before any call can scan a path: which bytes of the ANSI code
        // page lead two-byte characters.
        Taquil::LoadAnsiLeadBytes();
        // Before any record in the JSON layout: the code page's characters.
        Taquil::LoadAnsiCodePage();
        Taquil::StartConfigWatcher(Taquil::WatchIntervalMs());
        break;
    case DLL_THREAD_DETACH:
        Taquil::OnThreadDetach();
        break;
    case DLL_PROCESS_DETACH:
        // Freed by FreeLibrary (`reserved` null), nothing of this load may
        // stay behind: the channels go with the library. At process exit
        // they outlive the detach, for a host DLL that logs from its own
        // detach after ours: only their files are closed, and a record
        // written after this opens its file again.
        if (reserved == nullptr) {
            Taquil::ChannelRegistry::Release();
        } else if (Taquil::ChannelRegistry* registry = Taquil::ChannelRegistry::Created()) {
            registry->CloseFiles();
        }
        break;
    default:
        break;
    }
    return TRUE;
}
