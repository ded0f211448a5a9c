#include "line/crt_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Taquil {
namespace {

std::string CountFree(const char* format) {
    const size_t size = CountFreeFormatSize(format);
    if (size == 0) return format;
    std::vector<char> out(size, '#');
    WriteCountFreeFormat(format, out.data());
    EXPECT_EQ(out.back(), '\0') << format;
    return std::string(out.data());
}

// Each conversion of type 'n', in every form msvcrt reads as one, becomes
// "%.0s" once for each argument it takes; everything else stays as it is,
// also what only looks like one.
TEST(CrtConversion, CountConversionsTakeTheirArgumentsUnread) {
    struct Case { const char* format; const char* copy; };
    const Case cases[] = {
        {"abc%n def", "abc%.0s def"},
        {"%hn%ln%lln%I64n%I32n%jn%Ln%wn%hhn%FNn", "%.0s%.0s%.0s%.0s%.0s%.0s%.0s%.0s%.0s%.0s"},
        {"%-+ #012.5n|", "%.0s|"},
        {"%*n|%.*n|%*.*n|%-*.3n", "%.0s%.0s|%.0s%.0s|%.0s%.0s%.0s|%.0s%.0s"},
        {"%%n %%%n", "%%n %%%.0s"},
        {"%-%n", "%-%.0s"},          // a '%' in the type's place starts a conversion
        {"%5%%n", "%5%%n"},          // ... which here is "%%"
        {"%In %zn %tn %qn", "%In %zn %tn %qn"},  // 'I', 'z', 't' are sizes only before an integer type
        {"%d %s %p %f %ls", "%d %s %p %f %ls"},
        {"trailing %", "trailing %"},
        {"%n", "%.0s"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CountFree(c.format), c.copy) << c.format;
    EXPECT_EQ(CountFreeFormatSize("no count %d %s %%n"), 0u);
    EXPECT_EQ(CountFreeFormatSize("%n"), 5u);
}

TEST(CrtConversion, ReadsFlagsWidthPrecisionSizeAndType) {
    const CrtConversion c = ReadCrtConversion("-+ 0#12.34I64x rest");
    EXPECT_TRUE(c.left && c.plus && c.space && c.zero && c.alternate);
    EXPECT_EQ(c.width, 12u);
    EXPECT_TRUE(c.precision_given);
    EXPECT_EQ(c.precision, 34u);
    EXPECT_EQ(std::string(c.size, c.size_length), "I64");
    EXPECT_EQ(c.type, 'x');
    EXPECT_STREQ(c.next, " rest");

    const CrtConversion stars = ReadCrtConversion("*.*d");
    EXPECT_TRUE(stars.width_argument && stars.precision_argument);
    EXPECT_EQ(ReadCrtConversion("99999999999999999999d").width, kCrtNumberLimit);
    EXPECT_EQ(ReadCrtConversion(".d").precision, 0u);
    EXPECT_TRUE(ReadCrtConversion(".d").precision_given);
    const CrtConversion text = ReadCrtConversion("Ihd");
    EXPECT_EQ(text.type, 'I');
    EXPECT_STREQ(text.next, "hd") << "an unknown type stands as text after itself";
    EXPECT_STREQ(ReadCrtConversion("5%d").next, "%d");
    EXPECT_STREQ(ReadCrtConversion("-").next, "");
}

}  // namespace
}  // namespace Taquil
