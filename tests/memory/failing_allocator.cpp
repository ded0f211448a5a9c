/*
 * Replaces the global operator new and delete of the program it is linked into, so that a test can
 * count allocations and make them fail. Every form of new, and the message memory, ends in
 * Allocate or AllocateAligned, which ask Fails before they touch the heap. The switch, the
 * threshold and the two counters are atomics shared by all threads. A test arms the failure, runs
 * the code, reads the counts and disarms; releasing memory is neither counted nor made to fail.
 */
#include "failing_allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace TaquilTest {

namespace {

std::atomic<bool> g_failing{false};
std::atomic<long> g_first_failing{0};
std::atomic<long> g_count{0};
std::atomic<long> g_throwing_calls{0};

// Counts the call even when nothing is to fail. The index is the count before this call, so it
// starts at 0: after FailAllocationsFrom(2), calls 0 and 1 succeed and call 2 and later ones fail.
bool Fails(bool throwing) {
    const long index = g_count.fetch_add(1);
    if (!g_failing.load()) return false;
    // Counted before the threshold is looked at, so throwing calls that still succeed are
    // included.
    if (throwing) g_throwing_calls.fetch_add(1);
    return index >= g_first_failing.load();
}

void* Allocate(std::size_t size, bool throwing) {
    if (Fails(throwing)) {
        if (throwing) throw std::bad_alloc();
        return nullptr;
    }
    // malloc(0) may return null, but operator new must give a non-null pointer for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr && throwing) throw std::bad_alloc();
    return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment, bool throwing) {
    if (Fails(throwing)) {
        if (throwing) throw std::bad_alloc();
        return nullptr;
    }
    void* block = _aligned_malloc(size == 0 ? 1 : size, static_cast<std::size_t>(alignment));
    if (block == nullptr && throwing) throw std::bad_alloc();
    return block;
}

}  // namespace

// The switch goes on last: a thread that sees it on also sees the new threshold and the counters
// reset.
void FailAllocationsFrom(long first) {
    g_first_failing.store(first);
    g_throwing_calls.store(0);
    g_count.store(0);
    g_failing.store(true);
}

// Leaves the counters as they are, but g_count goes on rising with later allocations, so a test
// reads it before it allocates again.
void StopFailingAllocations() { g_failing.store(false); }
long AllocationCount() { return g_count.load(); }
void ResetAllocationCount() { g_count.store(0); }
long ThrowingAllocationCalls() { return g_throwing_calls.load(); }

}  // namespace TaquilTest

using TaquilTest::Allocate;
using TaquilTest::AllocateAligned;

// The library's memory for long messages, in place of its own malloc and
// free, counted and failing with the rest.
namespace Taquil {
void* TakeMessageMemory(std::size_t size) { return Allocate(size, false); }
// Must stay the counterpart of Allocate, whose blocks come from malloc.
void GiveBackMessageMemory(void* block) { std::free(block); }
}  // namespace Taquil

void* operator new(std::size_t size) { return Allocate(size, true); }
void* operator new[](std::size_t size) { return Allocate(size, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a, true); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a, true); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a, false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a, false);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// Blocks of the aligned forms come from _aligned_malloc, and only _aligned_free may release them;
// free would corrupt the heap.
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
