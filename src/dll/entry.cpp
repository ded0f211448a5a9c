// The library's entry. The C run-time's own entry runs the static
// initialisers at attach and the exit-time callbacks at detach, both under
// the loader lock; the watcher below is the last object constructed.
#include <windows.h>

#include "config/watcher.h"

namespace {

Taquil::ConfigWatcher watcher;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
