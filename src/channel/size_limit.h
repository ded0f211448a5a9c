// The size-limit arithmetic of a channel's print options, as plain
// functions. A limit of 0 means no size limit: a new file each day instead.
#pragma once

#include <cstdint>

namespace Taquil {

constexpr uint32_t kDefaultMaxFileBytes = 20480;

// The limit in KiB that the output path is set up with: `size_kb` itself,
// or for 0 the present limit in whole KiB.
int32_t LimitKbFor(int32_t size_kb, uint32_t current_bytes);

// The limit in bytes before the output path is set up: a negative
// `size_kb` is kept as its 32-bit pattern.
uint32_t LimitBytesBeforeSetup(int32_t size_kb, uint32_t current_bytes);

// The limit once the output path takes `limit_kb`: limit_kb x 1024 modulo
// 2^32 when it is above 0, else unchanged.
uint32_t LimitBytesFor(int32_t limit_kb, uint32_t current_bytes);

}  // namespace Taquil
