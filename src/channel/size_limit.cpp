#include "channel/size_limit.h"

namespace Taquil {

int32_t LimitKbFor(int32_t size_kb, uint32_t current_bytes) {
    return size_kb != 0 ? size_kb : static_cast<int32_t>(current_bytes >> 10);
}

uint32_t LimitBytesBeforeSetup(int32_t size_kb, uint32_t current_bytes) {
    return size_kb < 0 ? static_cast<uint32_t>(size_kb) : current_bytes;
}

uint32_t LimitBytesFor(int32_t limit_kb, uint32_t current_bytes) {
    return limit_kb > 0 ? static_cast<uint32_t>(limit_kb) * 1024u : current_bytes;
}

}  // namespace Taquil
