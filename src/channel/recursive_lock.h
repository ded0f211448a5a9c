// A recursive lock over a CRITICAL_SECTION. Taking it neither allocates
// nor throws, also with no memory left, where std::recursive_mutex may
// throw std::system_error. lock(), unlock() and try_lock() let
// std::lock_guard and std::unique_lock hold it.
#pragma once

#include <windows.h>

namespace Taquil {

class RecursiveLock {
public:
    // A thread that finds the lock taken tries again up to `spin_count`
    // times before it waits in the kernel; on one processor it never spins.
    // No debug information: the system would take a block of the heap for
    // each lock, three a channel.
    explicit RecursiveLock(DWORD spin_count = 0) noexcept {
        InitializeCriticalSectionEx(&section, spin_count, CRITICAL_SECTION_NO_DEBUG_INFO);
    }
    ~RecursiveLock() { DeleteCriticalSection(&section); }
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() noexcept { EnterCriticalSection(&section); }
    void unlock() noexcept { LeaveCriticalSection(&section); }
    bool try_lock() noexcept { return TryEnterCriticalSection(&section) != 0; }

private:
    CRITICAL_SECTION section;
};

}  // namespace Taquil
