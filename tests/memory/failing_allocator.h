// The test program's own operator new and new[], in every form, and the
// library's message memory, over malloc: they work as usual until told to
// fail, and then fail every allocation from the n-th on (the throwing forms
// throw std::bad_alloc, the others return null). They count the
// allocations and, while failing, the calls of the throwing forms.
#pragma once

namespace TaquilTest {

// Fails allocations from the `first`-th one from now on (0: all of them).
void FailAllocationsFrom(long first);
// Allocations work again.
void StopFailingAllocations();
// Allocations since the last FailAllocationsFrom or ResetAllocationCount.
long AllocationCount();
void ResetAllocationCount();
// Calls of the throwing forms since the last FailAllocationsFrom.
long ThrowingAllocationCalls();

}  // namespace TaquilTest
