// A lock over an SRWLOCK, not recursive. A lock let go goes to whichever
// thread takes it first, never to a particular sleeping one, so that a
// waiter that is slow to be scheduled holds no one up; a critical section
// hands itself to the thread it wakes, and under Wine every thread that
// finds one with a sleeper then sleeps too. Taking it neither allocates
// nor throws. lock(), unlock() and try_lock() let std::lock_guard and
// std::unique_lock hold it.
#pragma once

#include <windows.h>

namespace Taquil {

class ExclusiveLock {
public:
    ExclusiveLock() = default;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // A thread that finds the lock taken tries again for a while, since
    // the holder is usually about to let go, then sleeps.
    void lock() noexcept {
        for (int tries = 0; tries < kTries; ++tries) {
            // Only a lock that looks free is tried: a try takes the lock's
            // cache line from its holder, a look only shares it.
            if (!LooksTaken() && TryAcquireSRWLockExclusive(&srw)) return;
            YieldProcessor();
        }
        AcquireSRWLockExclusive(&srw);
    }
    void unlock() noexcept { ReleaseSRWLockExclusive(&srw); }
    bool try_lock() noexcept { return TryAcquireSRWLockExclusive(&srw) != 0; }

    // For a condition variable's wait, with the lock taken.
    SRWLOCK* native() noexcept { return &srw; }

private:
    // A free SRWLOCK is all zero, on Windows and under Wine.
    bool LooksTaken() const noexcept { return *static_cast<void* const volatile*>(&srw.Ptr) != nullptr; }

    static constexpr int kTries = 1000;
    SRWLOCK srw = SRWLOCK_INIT;
};

}  // namespace Taquil
