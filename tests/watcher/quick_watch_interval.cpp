// The watcher's interval of TaquilQuickWatch.dll.
#include "dll/watch_interval.h"
#include "watcher/quick_watch.h"

namespace Taquil {

DWORD WatchIntervalMs() { return TaquilTest::kQuickWatchIntervalMs; }

}  // namespace Taquil
