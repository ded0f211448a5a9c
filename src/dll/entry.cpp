// The library's entry. The C run-time's own entry runs the static
// initialisers at attach and the exit-time callbacks at detach, both under
// the loader lock; the watcher below is the last object constructed.
#include <windows.h>

#include "api/channel_registry.h"
#include "channel/file_system.h"
#include "config/watcher.h"

namespace {

Taquil::ConfigWatcher watcher;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Before any call can scan a path: which bytes of the ANSI code page
    // lead two-byte characters.
    if (reason == DLL_PROCESS_ATTACH) Taquil::LoadAnsiLeadBytes();
    // The channels outlive the detach, for a host DLL that logs from its own
    // detach after ours; only their files are closed, and a record written
    // after this opens its file again.
    if (reason == DLL_PROCESS_DETACH) {
        if (Taquil::ChannelRegistry* registry = Taquil::ChannelRegistry::Created()) registry->CloseFiles();
    }
    return TRUE;
}
