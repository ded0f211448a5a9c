#include "line/message_text.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "support/crt_formatter_model.h"

namespace Taquil {
namespace {

// The formats the C run-time's formatter is given, and its text of each.
std::vector<std::string> given;

int RecordingFormatter(char* out, size_t count, const char* format, va_list args) {
    given.push_back(format);
    return TaquilTest::CrtFormatterModel(out, count, format, args);
}

int RecordingLength(const char* format, va_list args) {
    given.push_back(std::string("length of ") + format);
    return TaquilTest::CrtLengthModel(format, args);
}

constexpr CrtFormatter kRecording = {RecordingFormatter, RecordingLength};

// A message and the formats the C run-time's formatter was given for it.
struct Made {
    std::string text;
    std::vector<std::string> given;
};

Made Message(size_t room, const char* format, ...) {
    given.clear();
    std::vector<char> out(room + 1, '#');
    va_list args;
    va_start(args, format);
    const size_t n = FormatMessageText(out.data(), room, format, args, kRecording);
    va_end(args);
    EXPECT_EQ(out[n], '\0') << format;
    return {std::string(out.data(), n), given};
}

// The library makes the message up to the first conversion it leaves to
// the C run-time, which is given the rest once, with the arguments where
// the library left them, in its safe copy where the rest needs one: no
// conversion of type 'n', no negative '*' precision.
TEST(MessageText, TheCrtMakesOnlyTheRestOnce) {
    int count = 0x5eed;
    struct Case {
        Made made;
        std::string kept;
        std::vector<std::string> given;
    };
    const Case cases[] = {
        {Message(100, "req %d from %s in %.2f ms\n", 7, "peer", 0.5), "req 7 from peer in 0.50 ms\n",
         {"%.2f ms\n"}},
        {Message(100, "%*d|%.*s|%e %d\n", 3, 1, 2, "abc", 1.5, 9), "  1|ab|1.500000e+00 9\n", {"%e %d\n"}},
        {Message(100, "%d%n %f%n|%s\n", 1, &count, 2.5, &count, "x"), "1 2.500000|x\n", {"%f%.0s|%s\n"}},
        {Message(100, "%d %f %.*d|%*.*s\n", 1, 2.0, -1, 3, -4, -2, "ab"), "1 2.000000 3|ab  \n",
         {"%f %.0s%d|%.0s%.0s%-4s\n"}},
        {Message(100, "%s\n", "all the library's"), "all the library's\n", {}},
        // A rest that does not fit: its length, then its whole text for
        // the line end it ends with.
        {Message(12, "%s %f\n", "abcdefgh", 1.0), "abcdefgh 1.\n",
         {"%f\n", "length of %f\n", "%f\n"}},
        {Message(5, "%s %f\n", "abcdefgh", 1.0), "abcd\n", {"%f\n", "length of %f\n", "%f\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made.text, c.kept);
        EXPECT_EQ(c.made.given, c.given) << c.kept;
    }
    EXPECT_EQ(count, 0x5eed);
}

}  // namespace
}  // namespace Taquil
