#include "channel/exclusive_lock.h"

#include <windows.h>

#include "channel/address_wait.h"

namespace Taquil {

namespace {

// Looks at a taken lock before the thread sleeps: some microseconds.
constexpr int kTries = 1000;

}  // namespace

void ExclusiveLock::LockTaken() noexcept {
    for (int tries = 0; tries < kTries; ++tries) {
        // Only a lock that looks free is tried: a try takes the lock's
        // cache line from its holder, a look only shares it.
        if (state.load(std::memory_order_relaxed) == kFree && try_lock()) return;
        YieldProcessor();
    }
    // A sleeper marks the lock, so that whoever lets it go wakes one; a
    // thread woken takes it marked, since others may still sleep.
    while (state.exchange(kTakenWithSleepers, std::memory_order_acquire) != kFree) {
        SleepWhileUnchanged(state, kTakenWithSleepers);
    }
}

void ExclusiveLock::WakeSleeper() noexcept { WakeOneSleepingOn(state); }

}  // namespace Taquil
