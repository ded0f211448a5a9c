// The number in a configuration value, by the rules of atoi. Free of
// Windows headers.
#pragma once

#include <cstdint>

namespace Taquil {

// Skips leading white space, takes an optional sign and the decimal digits
// up to the first other character. No digits give 0; a number outside the
// 32-bit range gives INT32_MAX or INT32_MIN.
int32_t ParseIniNumber(const char* text);

}  // namespace Taquil
