#include "line/line_format.h"
#include "line/message_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/crt_formatter_model.h"

namespace Taquil {
namespace {

std::string Header(const LocalTime& t, int32_t severity, const char* name, const char* base, int32_t line,
                   size_t capacity = kLineCapacity) {
    char out[kLineBufferSize];
    size_t n = FormatHeader(out, capacity, t, severity, name, base, line);
    return std::string(out, n);
}

// The same header through the C library's formatter.
std::string ReferenceHeader(const LocalTime& t, int32_t severity, const char* name, const char* base,
                            int32_t line) {
    static char out[1 << 16];
    int n = std::snprintf(out, sizeof out, "[%04d-%02d-%02dT%02d:%02d:%02d:%03d %s %s %s:%d] ", t.year,
                          t.month, t.day, t.hour, t.minute, t.second, t.millisecond, LevelName(severity),
                          name ? name : "", base, line);
    return std::string(out, n);
}

TEST(LineFormat, HeaderMatchesPrintfOverATable) {
    const std::string long_name(3000, 'n');
    struct Case { LocalTime time; int32_t severity; const char* name; const char* base; int32_t line; };
    const Case cases[] = {
        {{2024, 3, 5, 9, 7, 2, 45}, 3, "net", "socket", 120},
        {{1601, 1, 1, 0, 0, 0, 0}, 1, "", "", 0},
        {{30827, 12, 31, 23, 59, 59, 999}, 6, "a", "b.c", INT_MAX},
        {{2024, 3, 5, 9, 7, 2, 45}, 4, "x", "f.cpp", -1},
        {{2024, 3, 5, 9, 7, 2, 45}, 2, "x", "f.cpp", INT_MIN},
        {{5, 1, 2, 3, 4, 5, 6}, 5, "x", "f", 7},
        {{-5, -1, 2, 3, 4, 5, 6}, 0, "x", "f", 7},
        {{2024, 3, 5, 9, 7, 2, 45}, 7, nullptr, "f", 7},
        {{2024, 3, 5, 9, 7, 2, 45}, 4, long_name.c_str(), "f", 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Header(c.time, c.severity, c.name, c.base, c.line),
                  ReferenceHeader(c.time, c.severity, c.name, c.base, c.line));
    }
    for (int32_t severity = 0; severity <= 7; ++severity) {
        LocalTime t{2024, 3, 5, 9, 7, 2, 45};
        EXPECT_EQ(Header(t, severity, "net", "s", 1), ReferenceHeader(t, severity, "net", "s", 1));
    }
}

TEST(LineFormat, TheKnownLine) {
    LocalTime t{2024, 3, 5, 9, 7, 2, 45};
    char out[kLineBufferSize];
    size_t n = FormatHeader(out, kLineCapacity, t, 3, "net", SourceBaseName("C:\\src\\io/socket"), 120);
    n += FormatThreadPart(out + n, kLineCapacity - n, 4242);
    EXPECT_EQ(std::string(out, n), "[2024-03-05T09:07:02:045 warn  net socket:120] tid:4242, ");
}

// Names thousands of characters long are cut so that the header leaves
// its line room for the thread part and a line end; the rest of the header
// stays whole.
TEST(LineFormat, LongNamesAreCutToLeaveTheLineItsEnd) {
    LocalTime t{2024, 3, 5, 9, 7, 2, 45};
    const std::string huge(10000, 'n');
    const std::string other(10000, 's');
    const size_t header_room = kLineCapacity - kHeaderReserve;
    const std::string stamp = "[2024-03-05T09:07:02:045 info  ";
    const size_t names_room = header_room - stamp.size() - std::string(" :-2147483648] ").size();
    const std::string short_of_half = huge.substr(0, names_room / 2 - 5);
    const std::string fitting = huge.substr(0, names_room - 10);
    struct Case { const char* name; const char* source; size_t name_kept; size_t source_kept; };
    const Case cases[] = {
        {huge.c_str(), "f", names_room - 1, 1},
        {"net", other.c_str(), 3, names_room - 3},
        {huge.c_str(), other.c_str(), names_room - names_room / 2, names_room / 2},
        {short_of_half.c_str(), other.c_str(), short_of_half.size(), names_room - short_of_half.size()},
        {fitting.c_str(), "f", fitting.size(), 1},  // fits: nothing cut
    };
    for (const Case& c : cases) {
        const std::string header = Header(t, 4, c.name, c.source, INT_MIN);
        const std::string expected = stamp + std::string(c.name).substr(0, c.name_kept) + " " +
                                     std::string(c.source).substr(0, c.source_kept) + ":-2147483648] ";
        EXPECT_EQ(header, expected) << c.name_kept << " " << c.source_kept;
        EXPECT_LE(header.size(), header_room);
    }
    // Too small a capacity for the rest of the header: cut where it ends.
    EXPECT_EQ(Header(t, 4, "net", "f", 1, 5), "[2024");
    EXPECT_EQ(Header(t, 4, "net", "f", 1, 40), "[2024-03-05T09:07:02:045 info   :1] ");
}

TEST(LineFormat, ThreadPartOnlyForPositiveIdentifiers) {
    char out[64];
    EXPECT_EQ(std::string(out, FormatThreadPart(out, sizeof out, 4242)), "tid:4242, ");
    EXPECT_EQ(FormatThreadPart(out, sizeof out, 0), 0u);
    EXPECT_EQ(FormatThreadPart(out, sizeof out, -7), 0u);
    EXPECT_EQ(std::string(out, FormatThreadPart(out, 6, 4242)), "tid:42");
}

TEST(LineFormat, SourceBaseName) {
    struct Case { const char* path; const char* base; };
    const Case cases[] = {
        {"C:\\src\\io/socket", "socket"}, {"socket.cpp", "socket.cpp"}, {"C:\\src\\", ""},
        {"a/b/c.cpp", "c.cpp"},           {"", ""},                     {nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(SourceBaseName(c.path), c.base);
}

size_t MessageWith(const CrtFormatter& crt, char* out, size_t room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatMessageText(out, room, format, args, crt);
    va_end(args);
    return n;
}

template <typename... Args>
size_t Message(char* out, size_t room, const char* format, Args... args) {
    return MessageWith(TaquilTest::kCrtModel, out, room, format, args...);
}

TEST(LineFormat, MessageKeptToTheRoom) {
    char out[kLineBufferSize];
    EXPECT_EQ(Message(out, 10, "%s", "0123456789"), 10u);
    EXPECT_STREQ(out, "0123456789");
    EXPECT_EQ(Message(out, 10, "%s!", "0123456789"), 10u);
    EXPECT_STREQ(out, "0123456789");
    EXPECT_EQ(Message(out, 0, "abc"), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Message(out, 100, "%lld %I64d %zu %%", 1234567890123LL, -5LL, static_cast<size_t>(7)), 20u);
    EXPECT_STREQ(out, "1234567890123 -5 7 %");
    EXPECT_EQ(Message(out, 100, "[%s]", static_cast<const char*>(nullptr)), 8u);
}

// A cut message ends with the line end its full text ends with, from the
// format or from an argument.
TEST(LineFormat, ACutMessageKeepsItsFinalLineEnd) {
    const std::string long_text(50, 'x');
    const std::string with_end = long_text + "\n";
    const std::string with_crlf = long_text + "\r\n";
    const std::string inside = long_text + "\nmore";
    struct Case {
        const char* format;
        const char* argument;
        size_t room;
        const char* kept;
    };
    const Case cases[] = {
        {"%s\n", long_text.c_str(), 10, "xxxxxxxxx\n"},  // cut: the line end replaces the last character kept
        {"%s\r\n", long_text.c_str(), 10, "xxxxxxxx\r\n"},
        {"%s", long_text.c_str(), 10, "xxxxxxxxxx"},        // no line end of its own: cut as it falls
        {"%s\nmore", long_text.c_str(), 10, "xxxxxxxxxx"},  // a line end inside, not at the end
        {"%s\n", long_text.c_str(), 1, "\n"},
        {"%s\r\n", long_text.c_str(), 1, "\n"},
        {"%s\n", long_text.c_str(), 0, ""},
        {"%.9s\n", long_text.c_str(), 10, "xxxxxxxxx\n"},  // fits exactly: nothing cut
        {"%.8s\n", long_text.c_str(), 10, "xxxxxxxx\n"},
        {"%s", with_end.c_str(), 10, "xxxxxxxxx\n"},      // the line end of an argument
        {"%s", with_crlf.c_str(), 10, "xxxxxxxx\r\n"},
        {"<%s", with_crlf.c_str(), 2, "\r\n"},
        {"%s", inside.c_str(), 10, "xxxxxxxxxx"},
        {"%s%c", long_text.c_str(), 10, "xxxxxxxxx\n"},    // %c of '\n'
        {"%s\r%c", long_text.c_str(), 10, "xxxxxxxx\r\n"},
    };
    for (const Case& c : cases) {
        char out[kLineBufferSize];
        const size_t n = Message(out, c.room, c.format, c.argument, '\n');
        EXPECT_EQ(std::string(out, n), c.kept) << c.format << " in " << c.room;
        EXPECT_EQ(out[n], '\0');
    }
}

// What the C run-time's formatter wrote before the conversion failed (a
// wide text, which the library leaves to it), and the line end of the
// format, so that the next record starts a line of its own.
TEST(LineFormat, AFailedConversionKeepsWhatWasWrittenAndItsLineEnd) {
    struct Case { const char* format; size_t room; const char* kept; };
    const Case cases[] = {
        {"%ls\n", 100, "abc\n"},
        {"%ls\r\n", 100, "abc\r\n"},
        {"%ls", 100, "abc"},        // no line end of its own
        {"%ls\r\n", 4, "ab\r\n"},  // the line end takes the last of the room
    };
    for (const Case& c : cases) {
        char out[kLineBufferSize];
        std::memset(out, '#', sizeof out);
        const size_t n = MessageWith(TaquilTest::kFailingModel, out, c.room, c.format, L"abcdef");
        EXPECT_EQ(std::string(out, n), c.kept) << c.format << " in " << c.room;
        EXPECT_EQ(out[n], '\0');
    }
}

}  // namespace
}  // namespace Taquil
