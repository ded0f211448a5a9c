// The interval the DLL's entry starts the configuration watcher with. Taquil.dll
// links watch_interval.cpp, the product's 5 seconds; a test build of the DLL
// links a shorter one of its own, so that the watcher's tests need not wait
// on the clock.
#pragma once

#include <windows.h>

namespace Taquil {

DWORD WatchIntervalMs();

}  // namespace Taquil
