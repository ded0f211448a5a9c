#include "channel/local_clock.h"

#include <windows.h>

namespace Taquil {

namespace {

// A 64-bit load and store that is one instruction on i686: readers never
// see half of a refresh.
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the cache word must be lock-free");

constexpr uint64_t kMinuteMask = (uint64_t{1} << 48) - 1;

// The precise clock where the system has one (Windows 8 and later, and
// Wine): it tells the millisecond, where the other moves in steps of the
// timer's tick on Windows, and under Wine it costs less than half.
using UtcClock = void(WINAPI*)(LPFILETIME);

UtcClock FindUtcClock() {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) return GetSystemTimeAsFileTime;
    void* precise = reinterpret_cast<void*>(GetProcAddress(kernel32, "GetSystemTimePreciseAsFileTime"));
    return precise != nullptr ? reinterpret_cast<UtcClock>(precise) : GetSystemTimeAsFileTime;
}

const UtcClock g_utc_clock = FindUtcClock();

uint64_t SystemUtcTicks() {
    FILETIME ft;
    g_utc_clock(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void SystemLocalTime(LocalTime& now) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    now.year = st.wYear;
    now.month = st.wMonth;
    now.day = st.wDay;
    now.hour = st.wHour;
    now.minute = st.wMinute;
    now.second = st.wSecond;
    now.millisecond = st.wMilliseconds;
}

// GetLocalTime converts through the time-zone settings at every call,
// about 300 ns under Wine; the UTC clock it reads costs less than half.
LocalTimeCache g_system_clock(SystemUtcTicks, SystemLocalTime);

}  // namespace

void ReadSystemLocalTime(LocalTime& now) { g_system_clock.Read(now); }

void LocalTimeCache::Read(LocalTime& now) {
    for (;;) {
        const uint64_t utc = read_utc();
        const uint64_t known = minute_and_offset.load(std::memory_order_acquire);
        const uint64_t minute = known & kMinuteMask;
        const uint64_t minute_start = minute * kTicksPerMinute;
        if (known != 0 && utc >= minute_start && utc - minute_start < kTicksPerMinute) {
            const int64_t offset = static_cast<int16_t>(known >> 48);
            LocalTimeFromMinute(static_cast<uint32_t>(static_cast<int64_t>(minute) + offset),
                                static_cast<uint32_t>(utc - minute_start), now);
            now.utc_offset_minutes = static_cast<int32_t>(offset);
            return;
        }
        Refresh();
    }
}

// Reads the offset for the present UTC minute. Threads that refresh at
// the same time store the same word.
void LocalTimeCache::Refresh() {
    for (;;) {
        const uint64_t before = read_utc();
        LocalTime local;
        read_local(local);
        const uint64_t after = read_utc();
        const uint64_t minute = before / kTicksPerMinute;
        // Across a minute's end the offset may have changed in between.
        if (after / kTicksPerMinute != minute) continue;
        // The local reading, cut to milliseconds, lies between `before` and
        // `after` plus a whole number of minutes: round to that number.
        const int64_t difference = static_cast<int64_t>(TicksFromLocalTime(local)) - static_cast<int64_t>(before);
        const int64_t half = static_cast<int64_t>(kTicksPerMinute / 2);
        const int64_t offset =
            (difference >= 0 ? difference + half : difference - half) / static_cast<int64_t>(kTicksPerMinute);
        minute_and_offset.store((static_cast<uint64_t>(static_cast<uint16_t>(offset)) << 48) | minute,
                                 std::memory_order_release);
        return;
    }
}

}  // namespace Taquil
