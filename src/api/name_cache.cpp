#include "api/name_cache.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define TAQUIL_HAS_SSE2_CODE 1
#endif

namespace Taquil {

bool NameMatchesBytes(const char* name, const char* stored, size_t length) {
    // The caller's byte i is read only once bytes 0 to i-1 have matched
    // bytes of the stored name, none of which is a NUL.
    for (size_t i = 0; i <= length; ++i) {
        if (name[i] != stored[i]) return false;
    }
    return true;
}

#if defined(TAQUIL_HAS_SSE2_CODE)

namespace {

// The positions of the 16 bytes at `base + at` that equal those at
// `mirror + at`, one bit each.
__attribute__((target("sse2"), no_sanitize_address, always_inline)) inline unsigned EqualBytes(
    const char* base, const char* mirror, size_t at) {
    const __m128i ours = _mm_load_si128(reinterpret_cast<const __m128i*>(base + at));
    const __m128i theirs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mirror + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(ours, theirs)));
}

}  // namespace

// Reads the caller's name in aligned blocks of 16, as an optimised strlen
// does. A block is read only once every byte of the name before it has
// matched a byte of the stored name, none of which is a NUL: so the name
// goes on into that block, and no read reaches a page the name does not
// touch. The block that holds the name's NUL may hold bytes beyond it,
// which AddressSanitizer would report; they are masked out. The stored
// name is read at the same offsets, within its slack.
__attribute__((target("sse2"), no_sanitize_address))
bool NameMatchesBlocks(const char* name, const char* stored, size_t length) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(name);
    const size_t offset = address & 15;
    const char* base = reinterpret_cast<const char*>(address - offset);
    const char* mirror = stored - offset;
    // Positions from `base`: the stored NUL's, and the start of its block.
    const size_t end = offset + length;
    const size_t last = end & ~size_t{15};
    // The bytes of the block that belong to the name and must be equal.
    unsigned wanted = (0xFFFFu << offset) & 0xFFFFu;
    for (size_t at = 0; at < last; at += 16) {
        if ((EqualBytes(base, mirror, at) & wanted) != wanted) return false;
        wanted = 0xFFFFu;
    }
    // Up to and including the NUL.
    wanted &= (2u << (end & 15)) - 1;
    return (EqualBytes(base, mirror, last) & wanted) == wanted;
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

bool NameMatchesBlocks(const char* name, const char* stored, size_t length) {
    return NameMatchesBytes(name, stored, length);
}

bool CpuHasSse2() { return false; }

#endif

NameCache::NameCache() : blocks(CpuHasSse2()) {
    for (std::atomic<const NamedChannel*>& slot : slots) slot.store(nullptr, std::memory_order_relaxed);
}

void NameCache::Remember(const char* name, const NamedChannel* named) {
    std::atomic<const NamedChannel*>& slot = slots[SlotOf(name)];
    // Only a change is written, so that threads sharing a name never make
    // the slot's cache line bounce between them.
    if (slot.load(std::memory_order_relaxed) != named) slot.store(named, std::memory_order_release);
}

}  // namespace Taquil
