// The DLL that most of the watcher's tests load: built as Taquil.dll is,
// from the same objects and entry, but for its watcher's interval, which is
// kQuickWatchIntervalMs (quick_watch_interval.cpp) instead of 5 seconds, so
// that the tests need not wait on the clock. One test loads Taquil.dll
// itself and times its 5 seconds.
#pragma once

#include <windows.h>

namespace TaquilTest {

constexpr char kQuickWatchDll[] = "TaquilQuickWatch.dll";
constexpr DWORD kQuickWatchIntervalMs = 300;

}  // namespace TaquilTest
