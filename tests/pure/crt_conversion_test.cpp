#include "line/crt_conversion.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace Taquil {
namespace {

std::string SafeCopy(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t size = SafeCrtFormatSize(format, args);
    std::string copy = format;
    if (size != 0) {
        std::vector<char> out(size, '#');
        WriteSafeCrtFormat(format, args, out.data());
        EXPECT_EQ(out.back(), '\0') << format;
        copy = out.data();
    }
    va_end(args);
    return copy;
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
    for (const Case& c : cases) EXPECT_EQ(SafeCopy(c.format), c.copy) << c.format;
    EXPECT_EQ(SafeCopy("no count %d %s %%n"), "no count %d %s %%n");
}

// A negative '*' precision is none: the copy takes its arguments unread and
// writes the width it was given; the arguments before it are read by the
// types of their conversions, as far as the library can size them. Every
// argument here is an int, a 64-bit number, a pointer or a double.
TEST(CrtConversion, NegativeStarPrecisionsAreDropped) {
    const char* text = "text";
    int count = 0;
    EXPECT_EQ(SafeCopy("% +28.*I32x|", -2147483647, 5), "%.0s% +28I32x|");
    EXPECT_EQ(SafeCopy("%.*d %.*d", 3, 1, -1, 2), "%.*d %.0s%d");
    EXPECT_EQ(SafeCopy("%-*.*s|", 7, -3, text), "%.0s%.0s%-7s|");
    EXPECT_EQ(SafeCopy("%*.*d|", -7, -3, 1), "%.0s%.0s%-7d|");
    EXPECT_EQ(SafeCopy("%0*.*lf", 12, -1, 2.5), "%.0s%.0s%012lf");
    EXPECT_EQ(SafeCopy("%f %I64d %p %s %c %.*e", 1.5, 1LL << 40, &count, text, 'c', -9, 2.0),
              "%f %I64d %p %s %c %.0s%e");
    EXPECT_EQ(SafeCopy("%hd %lld %.*hs %n", 1, 2LL, -5, text, &count), "%hd %lld %.0s%hs %.0s");
    EXPECT_EQ(SafeCopy("%.*f %.*x", 0, 1.0, 4, 255), "%.*f %.*x") << "non-negative precisions stay";
    EXPECT_EQ(SafeCopy("%Lf %.*d", 1.0, -1, 2), "%Lf %.0s%d") << "an MSVC host's long double is a double";
    // Past a conversion the library cannot size, precisions stay as written.
    EXPECT_EQ(SafeCopy("%hf %.*d", 1.0, -1, 2), "%hf %.*d");
    EXPECT_EQ(SafeCopy("%a %.*d", 1.0, -1, 2), "%a %.*d");
    // Text in the type's place takes no argument but those of its '*'.
    EXPECT_EQ(SafeCopy("%q %*.*% %.*d", 3, -4, -1, 2), "%q %*.*% %.0s%d");
    EXPECT_EQ(SafeCopy("%.*d %jd %.*d", -1, 1, 2LL, -1, 3), "%.0s%d %jd %.*d");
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
