// The size limit of a channel's files, as plain functions. A limit of 0
// means no size limit: a new file each day instead.
#pragma once

#include <cstdint>

namespace Taquil {

constexpr uint32_t kDefaultMaxFileBytes = 20480;

// The largest size limit: 4 GiB less 1 KiB.
constexpr uint32_t kLargestLimitBytes = 0xFFFFFC00u;
// The size in KiB whose bytes are 2^32: no size limit.
constexpr int32_t kNoLimitKb = 4194304;

// The limit in bytes once print options with `size_kb` are set over the
// limit `current_bytes`: size_kb x 1024 above 0, saturated to the largest
// limit when it does not fit 32 bits, except kNoLimitKb, which means no
// limit; a negative size_kb kept as its 32-bit pattern; for 0 the present
// limit cut to whole KiB (a present limit below 1 KiB stays as it is).
uint32_t NextLimitBytes(int32_t size_kb, uint32_t current_bytes);

// Whether a file of `file_size` bytes is over `limit_bytes` and must be
// rotated before the next record. The whole size counts, so that a file past
// 4 GiB is never taken for a small one; a limit of 0 is never reached.
bool IsOverLimit(uint64_t file_size, uint32_t limit_bytes);

}  // namespace Taquil
