// Sleeping until a 32-bit word changes, and waking the threads that sleep on
// it. A woken thread takes no lock on its way back, so a thread that is slow
// to run again holds no other up, and no thread is handed anything.
#pragma once

#include <atomic>
#include <cstdint>

namespace Taquil {

// Sleeps while `word` holds `seen`: returns at once when it holds another
// value, and may return without a change.
void SleepWhileUnchanged(const std::atomic<uint32_t>& word, uint32_t seen);

// Wakes every thread asleep on `word`, or at least one, after the thread
// changed it.
void WakeAllSleepingOn(const std::atomic<uint32_t>& word);
void WakeOneSleepingOn(const std::atomic<uint32_t>& word);

// Whether the system's own sleep on an address is in use (Windows 8 and
// later, and Wine), rather than the replacement below.
bool SystemAddressWaitInUse();

// Uses the system's sleep where there is one, or the replacement, from now
// on: one process-wide lock and condition variable, which every woken
// thread takes in turn. For a test, while no thread sleeps.
void UseSystemAddressWait(bool use);

}  // namespace Taquil
