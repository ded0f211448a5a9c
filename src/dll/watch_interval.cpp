/*
 * Gives the watcher header's 5000 ms constant to whoever links it.
 */
#include "dll/watch_interval.h"

#include "config/watcher.h"

namespace Taquil {

DWORD WatchIntervalMs() { return kWatchIntervalMs; }

}  // namespace Taquil
