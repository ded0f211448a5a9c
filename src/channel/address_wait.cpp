#include "channel/address_wait.h"

#include <windows.h>

namespace Taquil {

namespace {

// ntdll's sleep on an address, looked up when the library is loaded rather
// than imported: the library imports from kernel32 and msvcrt alone, and
// Windows 7 has none.
using WaitOnAddressFunction = LONG(WINAPI*)(const volatile void*, const void*, SIZE_T, const LARGE_INTEGER*);
using WakeAddressFunction = void(WINAPI*)(const void*);

template <typename Function>
Function FindInNtdll(const char* name) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

WaitOnAddressFunction g_wait = FindInNtdll<WaitOnAddressFunction>("RtlWaitOnAddress");
WakeAddressFunction g_wake_all = FindInNtdll<WakeAddressFunction>("RtlWakeAddressAll");
WakeAddressFunction g_wake_one = FindInNtdll<WakeAddressFunction>("RtlWakeAddressSingle");

// The replacement: a word is checked under the lock, and a waker takes the
// lock once after its change, so no sleeper misses it.
SRWLOCK g_replacement_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_replacement_changed = CONDITION_VARIABLE_INIT;

}  // namespace

bool SystemAddressWaitInUse() { return g_wait != nullptr && g_wake_all != nullptr && g_wake_one != nullptr; }

void UseSystemAddressWait(bool use) {
    g_wait = use ? FindInNtdll<WaitOnAddressFunction>("RtlWaitOnAddress") : nullptr;
    g_wake_all = use ? FindInNtdll<WakeAddressFunction>("RtlWakeAddressAll") : nullptr;
    g_wake_one = use ? FindInNtdll<WakeAddressFunction>("RtlWakeAddressSingle") : nullptr;
}

void SleepWhileUnchanged(const std::atomic<uint32_t>& word, uint32_t seen) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the word is compared as 4 bytes");
    if (SystemAddressWaitInUse()) {
        g_wait(&word, &seen, sizeof seen, nullptr);
        return;
    }
    AcquireSRWLockExclusive(&g_replacement_lock);
    if (word.load(std::memory_order_acquire) == seen) {
        SleepConditionVariableSRW(&g_replacement_changed, &g_replacement_lock, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&g_replacement_lock);
}

void WakeOneSleepingOn(const std::atomic<uint32_t>& word) {
    if (SystemAddressWaitInUse()) {
        g_wake_one(&word);
        return;
    }
    // The replacement's sleepers share one condition variable, whichever
    // word they watch: one woken might watch another.
    WakeAllSleepingOn(word);
}

void WakeAllSleepingOn(const std::atomic<uint32_t>& word) {
    if (SystemAddressWaitInUse()) {
        g_wake_all(&word);
        return;
    }
    AcquireSRWLockExclusive(&g_replacement_lock);
    ReleaseSRWLockExclusive(&g_replacement_lock);
    WakeAllConditionVariable(&g_replacement_changed);
}

}  // namespace Taquil
