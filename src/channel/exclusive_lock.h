// A lock of one word, not recursive. A lock let go goes to whichever thread
// takes it first, never to a particular sleeping one, so that a waiter that
// is slow to be scheduled holds no one up; a critical section hands itself
// to the thread it wakes, and under Wine every thread that finds one with a
// sleeper then sleeps too. Taking and letting go of a free lock are one
// atomic instruction each (an SRW lock costs three times as much under
// Wine). Taking it neither allocates nor throws. lock(), unlock() and
// try_lock() let std::lock_guard and std::unique_lock hold it.
#pragma once

#include <atomic>
#include <cstdint>

namespace Taquil {

class ExclusiveLock {
public:
    ExclusiveLock() = default;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    void lock() noexcept {
        if (!try_lock()) LockTaken();
    }
    bool try_lock() noexcept {
        uint32_t expected = kFree;
        return state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire);
    }
    void unlock() noexcept {
        if (state.exchange(kFree, std::memory_order_release) == kTakenWithSleepers) WakeSleeper();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kTaken = 1;
    static constexpr uint32_t kTakenWithSleepers = 2;

    // Tries again for a while, since the holder is usually about to let go,
    // then sleeps until the lock is let go.
    void LockTaken() noexcept;
    void WakeSleeper() noexcept;

    std::atomic<uint32_t> state{kFree};
};

}  // namespace Taquil
