// The configuration watcher: applies the configuration file beside the host
// executable right after the load and then once an interval, each pass on a
// thread of its own. The library's entry drives it, under the loader lock.
#pragma once

#include <windows.h>

namespace Taquil {

// The interval of Taquil.dll between the end of one pass and the next.
constexpr DWORD kWatchIntervalMs = 5000;

// At the load: starts the first pass, which runs once the load has
// finished. Without a thread for it the library works on without the
// watcher.
void StartConfigWatcher(DWORD interval_ms);

// At every thread's detach: when the ending thread is the watcher's own,
// starts the watcher's next one.
void OnThreadDetach();

}  // namespace Taquil
