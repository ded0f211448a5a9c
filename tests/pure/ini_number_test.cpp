/*
 * Checks that ParseIniNumber reads text by atoi's rules but gives a defined result for numbers out
 * of range.
 */
#include "config/ini_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Taquil {
namespace {

// One sign may stand directly before the digits, and reading stops at the first other character,
// so "0x10" gives 0. 2147483648 is held at INT32_MAX.
TEST(IniNumber, ReadsLikeAtoiAndSaturates) {
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        {"4", 4},
        {" 3", 3},
        {"\t 12", 12},
        {"\n\r\v\f5", 5},
        {"3abc", 3},
        {"12 34", 12},
        {"007", 7},
        {"abc", 0},
        {"0x10", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"-5", -5},
        {"+7", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"99999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIniNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace Taquil
