/*
 * Gathers the digits in a 64-bit magnitude and clamps it after each one, so that no length of
 * input overflows.
 */
#include "config/ini_number.h"

namespace Taquil {

int32_t ParseIniNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // The negative side reaches one further: "-2147483648" stays exact, "2147483648" becomes
    // 2147483647.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) magnitude = limit;  // saturate; later digits cannot lower it
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace Taquil
