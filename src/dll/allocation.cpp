// The DLL's own global allocation functions, over the C run-time's heap.
// The library allocates only with the forms that cannot throw
// (`new (std::nothrow)`); defining them here keeps out of the DLL the C++
// run-time's, which call the throwing form inside a try block, and with
// them the exception machinery, whose thread-local globals would take a TLS
// index at every load and never give it back. The throwing forms are not
// defined: code that used one would link the run-time's, and the check of
// the DLL's tables (tests/tables) would find the exception machinery.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
