// The message's memory over the C run-time's heap: no exception machinery,
// and a file of its own, so that a test program that defines these two
// functions links its own in place of them.
#include <cstdlib>

#include "line/message_text.h"

namespace Taquil {

void* TakeMessageMemory(size_t size) { return std::malloc(size); }

void GiveBackMessageMemory(void* block) { std::free(block); }

}  // namespace Taquil
