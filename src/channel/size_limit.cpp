/*
 * Turns a size option into a byte limit and tests file sizes against it, with 0 as no limit.
 */
#include "channel/size_limit.h"

namespace Taquil {

uint32_t NextLimitBytes(int32_t size_kb, uint32_t current_bytes) {
    if (size_kb == kNoLimitKb) return 0;
    if (size_kb > kNoLimitKb) return kLargestLimitBytes;
    // At most 4194303 gets here, and its product, 0xFFFFFC00, still fits 32 bits.
    if (size_kb > 0) return static_cast<uint32_t>(size_kb) * 1024u;
    if (size_kb < 0) return static_cast<uint32_t>(size_kb);
    return current_bytes >= 1024u ? current_bytes & ~1023u : current_bytes;
}

bool IsOverLimit(uint64_t file_size, uint32_t limit_bytes) {
    return limit_bytes != 0 && file_size > limit_bytes;
}

}  // namespace Taquil
