#include "api/name_cache.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define TAQUIL_HAS_SSE2_CODE 1
#endif

namespace Taquil {

bool NameMatchesBytes(const char* name, const char* stored) {
    for (size_t i = 0;; ++i) {
        if (name[i] != stored[i]) return false;
        if (name[i] == '\0') return true;
    }
}

#if defined(TAQUIL_HAS_SSE2_CODE)

// Reads the caller's name in aligned blocks of 16, as an optimised strlen
// does: the last block read holds the name's NUL or its first differing
// byte, so no read reaches a page the name does not touch. Such a block may
// hold bytes past the NUL, which AddressSanitizer would report; they never
// decide the result. `stored` is read at the same offsets, within its slack.
__attribute__((target("sse2"), no_sanitize_address))
bool NameMatchesBlocks(const char* name, const char* stored) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(name);
    const size_t offset = address & 15;
    const __m128i* block = reinterpret_cast<const __m128i*>(address - offset);
    const char* mirror = stored - offset;
    const __m128i zero = _mm_setzero_si128();
    // The bytes of the first block that belong to the name.
    unsigned live = 0xFFFFu << offset;
    for (;; ++block, mirror += 16) {
        const __m128i ours = _mm_load_si128(block);
        const __m128i theirs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mirror));
        // A byte becomes 0 where the two differ (the 0 of the compare) or
        // where the name ends (min of its own 0 and 0xFF): either stops.
        const __m128i same = _mm_cmpeq_epi8(ours, theirs);
        const unsigned stop =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(ours, same), zero))) & live;
        if (stop != 0) {
            const size_t at = static_cast<size_t>(__builtin_ctz(stop));
            // Equal names stop at the NUL that both have there.
            return reinterpret_cast<const char*>(block)[at] == '\0' && mirror[at] == '\0';
        }
        live = 0xFFFFu;
    }
}

bool CpuHasSse2() {
#if defined(__SSE2__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
#endif
}

#else

bool NameMatchesBlocks(const char* name, const char* stored) { return NameMatchesBytes(name, stored); }

bool CpuHasSse2() { return false; }

#endif

NameCache::NameCache() : blocks_(CpuHasSse2()) {
    for (std::atomic<const NamedChannel*>& slot : slots_) slot.store(nullptr, std::memory_order_relaxed);
}

// Fibonacci hashing of the address: names at neighbouring addresses (the
// string literals of one host) land in different slots.
size_t NameCache::SlotOf(const char* name) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
    return (address * 0x9E3779B1u) >> (32 - kSlotBits);
}

LogChannel* NameCache::Find(const char* name) const {
    const NamedChannel* named = slots_[SlotOf(name)].load(std::memory_order_acquire);
    if (named == nullptr) return nullptr;
    const bool same = blocks_ ? NameMatchesBlocks(name, named->name) : NameMatchesBytes(name, named->name);
    return same ? named->channel : nullptr;
}

void NameCache::Remember(const char* name, const NamedChannel* named) {
    std::atomic<const NamedChannel*>& slot = slots_[SlotOf(name)];
    // Only a change is written, so that threads sharing a name never make
    // the slot's cache line bounce between them.
    if (slot.load(std::memory_order_relaxed) != named) slot.store(named, std::memory_order_release);
}

}  // namespace Taquil
