// The platform-free parts at the edges of their buffers. Every output goes
// into a heap block of exactly the size the contract allows, so that
// AddressSanitizer stops at the first byte written or read beyond it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "channel/concise_filter.h"
#include "files/file_names.h"
#include "line/line_format.h"
#include "line/message_text.h"
#include "files/path_root.h"
#include "channel/size_limit.h"
#include "config/ini_number.h"
#include "support/crt_formatter_model.h"

namespace Taquil {
namespace {

// A heap block of exactly `size` bytes, filled with a marker.
std::unique_ptr<char[]> Block(size_t size) {
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    std::memset(block.get(), '#', size == 0 ? 1 : size);
    return block;
}

// A NUL-terminated copy of `text` in a block that ends at its NUL.
std::unique_ptr<char[]> Exact(const std::string& text) {
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

size_t Message(char* out, size_t room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t kept = FormatMessageText(out, room, format, args, TaquilTest::kCrtModel);
    va_end(args);
    return kept;
}

// Builds the expected text without any size limit, so that cut results can be compared with a
// prefix of it. An id of 0 leaves the thread part out, which is how the header test gets a header
// alone.
std::string ReferenceLine(const LocalTime& t, int32_t severity, const std::string& name,
                          const std::string& base, int32_t line, int32_t thread_id,
                          const std::string& message) {
    char head[64];
    std::snprintf(head, sizeof head, "[%04d-%02d-%02dT%02d:%02d:%02d:%03d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    std::string text = head;
    text += std::string(LevelName(severity)) + " " + name + " " + base + ":" + std::to_string(line) + "] ";
    if (thread_id > 0) text += "tid:" + std::to_string(thread_id) + ", ";
    return text + message;
}

TEST(PureLine, HeaderIsCutAtEveryCapacity) {
    const LocalTime t{2024, 3, 5, 9, 7, 2, 45};
    const std::string reference = ReferenceLine(t, 3, "net", "socket", -120, 0, "");
    const size_t stamp = std::string("[2024-03-05T09:07:02:045 warn  ").size();
    for (size_t capacity = 0; capacity <= reference.size() + kHeaderReserve + 2; ++capacity) {
        auto out = Block(capacity);
        size_t used = FormatHeader(out.get(), capacity, t, 3, "net", "socket", -120);
        ASSERT_LE(used, capacity);
        // The header has to be complete once kHeaderReserve bytes stay free behind it. Below that,
        // how the names and the line number are cut is left open, and only the first 31
        // characters, time and level, are compared, or fewer if fewer were written.
        if (capacity >= reference.size() + kHeaderReserve) {
            EXPECT_EQ(std::string(out.get(), used), reference) << "capacity " << capacity;
        } else {
            const size_t same = std::min(used, stamp);
            EXPECT_EQ(std::string(out.get(), same), reference.substr(0, same)) << "capacity " << capacity;
        }
    }
}

TEST(PureLine, ThreadPartIsCutAtEveryCapacity) {
    for (int32_t id : {1, 4242, INT_MAX}) {
        const std::string reference = "tid:" + std::to_string(id) + ", ";
        for (size_t capacity = 0; capacity <= reference.size() + 1; ++capacity) {
            auto out = Block(capacity);
            size_t used = FormatThreadPart(out.get(), capacity, id);
            // The thread part is cut at any byte and gets no NUL, as the block ends at the
            // capacity: for 4242 the whole is the 10 characters "tid:4242, ", and a capacity of 4
            // gives "tid:".
            ASSERT_EQ(used, std::min(capacity, reference.size()));
            EXPECT_EQ(std::string(out.get(), used), reference.substr(0, used));
        }
    }
    auto out = Block(0);
    EXPECT_EQ(FormatThreadPart(out.get(), 0, 0), 0u);
    EXPECT_EQ(FormatThreadPart(out.get(), 0, INT_MIN), 0u);
}

TEST(PureLine, MessageKeepsAtMostTheRoom) {
    const std::string text(5000, 'm');
    for (size_t room : {size_t{0}, size_t{1}, size_t{2}, size_t{100}, size_t{4092}, size_t{4093}}) {
        // The lengths lie one below, at and one above the room, with 0 and 5000 as the extremes.
        // The conditional keeps 0 - 1 from wrapping round to the largest size_t.
        for (size_t length : {size_t{0}, room - (room > 0 ? 1 : 0), room, room + 1, size_t{5000}}) {
            auto out = Block(room + 1);
            const std::string message = text.substr(0, length);
            size_t kept = Message(out.get(), room, "%s", message.c_str());
            ASSERT_EQ(kept, std::min(room, length)) << "room " << room << " length " << length;
            EXPECT_EQ(out[kept], '\0');
            EXPECT_EQ(std::string(out.get(), kept), message.substr(0, kept));
        }
    }
}

TEST(PureLine, ConversionsOfTheBadInputTable) {
    struct Case {
        const char* what;
        std::string (*format)(char* out, size_t room);
        const char* expected;
    };
    // 1LL << 40 has only zeros in its low 32 bits, so reading the argument as a 32-bit value would
    // print 0. The last case ignores the room it is given and uses 3, which leaves "-12" of
    // "-1234567".
    const Case cases[] = {
        {"%lld", [](char* o, size_t r) { return std::string(o, Message(o, r, "%lld", 1LL << 40)); },
         "1099511627776"},
        {"%zu", [](char* o, size_t r) { return std::string(o, Message(o, r, "%zu", size_t{4093})); },
         "4093"},
        {"%%", [](char* o, size_t r) { return std::string(o, Message(o, r, "100%% %d%%", 5)); },
         "100% 5%"},
        {"cut inside a conversion",
         [](char* o, size_t) { return std::string(o, Message(o, 3, "%lld", -1234567LL)); }, "-12"},
    };
    for (const Case& c : cases) {
        auto out = Block(kLineBufferSize);
        EXPECT_EQ(c.format(out.get(), kLineCapacity), c.expected) << c.what;
    }
}

TEST(PureLine, WholeLineStaysInsideTheLineBuffer) {
    const LocalTime t{30827, 12, 31, 23, 59, 59, 999};
    const std::string message(1 << 20, 'x');
    for (size_t name_length : {size_t{0}, size_t{300}, size_t{4000}, size_t{4093}, size_t{32768}}) {
        for (const char* format : {"%s", "%s\r\n"}) {
            const std::string name(name_length, 'n');
            auto text = Block(kLineBufferSize);
            size_t used = FormatHeader(text.get(), kLineCapacity, t, 6, name.c_str(), "f.cpp", INT_MIN);
            used += FormatThreadPart(text.get() + used, kLineCapacity - used, INT_MAX);
            used += Message(text.get() + used, kLineCapacity - used, format, message.c_str());
            ASSERT_EQ(used, kLineCapacity) << "name of " << name_length;
            EXPECT_EQ(text[used], '\0');
            const std::string line(text.get(), used);
            // Even a name of 32768 characters may not push out the source, line number and thread
            // id: it is the name that gets shortened.
            EXPECT_NE(line.find(" f.cpp:-2147483648] tid:2147483647, "), std::string::npos) << name_length;
            // format[2] is the NUL of "%s" or the \r of "%s\r\n". In the second case the cut line
            // must still end with \n, though the message before it is far longer than the line.
            EXPECT_EQ(line.back(), format[2] == '\0' ? 'x' : '\n') << name_length;
        }
    }
}

TEST(PureLine, SourceBaseNameAtTheEndOfItsText) {
    for (const char* path : {"", "/", "\\", "a", "dir\\", "C:\\src\\io/socket"}) {
        auto exact = Exact(path);
        const char* base = SourceBaseName(exact.get());
        EXPECT_LE(base, exact.get() + std::strlen(path));
    }
    EXPECT_STREQ(SourceBaseName(nullptr), "");
}

TEST(PureConcise, KeywordsAtTheVeryEndOfAMessage) {
    const char* const messages[] = {
        "pHandle:", "Port:", "port:", "pHandle", "Por", "ModuleVersion", "ModuleVersio",
        "pHandle:0123456789ABCDEFGHIJ", "Port:123456789012345678901234567890",
        "port:99999999999999999999pHandle:", "", "P", "p",
    };
    for (const char* text : messages) {
        ConciseState state;
        auto exact = Exact(text);
        PassesConciseFilter(state, exact.get());
        EXPECT_LT(std::strlen(state.first_value), size_t{kConciseValueSize}) << text;
        EXPECT_LT(std::strlen(state.latest_value), size_t{kConciseValueSize}) << text;
    }
}

TEST(PureConcise, LongValuesAreLatchedCut) {
    ConciseState state;
    auto first = Exact("Port:" + std::string(40, '7'));
    EXPECT_TRUE(PassesConciseFilter(state, first.get()));
    EXPECT_EQ(std::string(state.first_value), std::string(19, '7'));
    auto second = Exact("pHandle:" + std::string(40, 'h'));
    // The first message passed as the reference. This one differs from it and is dropped, yet its
    // cut value is still latched as the latest.
    EXPECT_FALSE(PassesConciseFilter(state, second.get()));
    EXPECT_EQ(std::string(state.latest_value), std::string(kHandleValueLength, 'h'));
}

TEST(PureNames, NamesFromTheLongestPathsFitTheirBuffers) {
    const std::string longest(kPathFieldSize - 1, 'p');
    auto name = Block(kNameBufferSize);
    // The functions take a reference to an array of fixed size. Viewing the heap block as that
    // array keeps the sanitizer's guard right behind its last byte.
    NameBuffer& out = *reinterpret_cast<NameBuffer*>(name.get());
    BuildCurrentName(out, longest.c_str());
    EXPECT_EQ(std::string(out), longest + ".log");
    BuildSearchPattern(out, longest.c_str());
    EXPECT_EQ(std::string(out), longest + ".log*");
    BuildBackupName(out, longest.c_str(), INT_MIN, INT_MIN, INT_MIN, 0);
    EXPECT_EQ(std::strlen(out), kNameBufferSize - 1);
    const std::string over(5000, 'q');
    const std::string deep = std::string(500, 'd') + "\\" + std::string(kNameBufferSize, 'e') + "\\" + over;
    BuildDirectoryPrefix(out, deep.c_str());
    // The second directory alone is too long for the buffer, so the prefix falls back to the
    // separator before it: 500 times d and one backslash make 501 characters.
    EXPECT_EQ(std::string(out), deep.substr(0, 501));
    // The buffer still holds the last prefix, so an empty path has to clear it.
    BuildDirectoryPrefix(out, "");
    EXPECT_STREQ(out, "");

    auto field = Block(kPathFieldSize);
    char(&path)[kPathFieldSize] = *reinterpret_cast<char(*)[kPathFieldSize]>(field.get());
    CopyToPathField(path, over.c_str());
    EXPECT_EQ(std::strlen(path), kPathFieldSize - 1);
    BuildFallbackStem(path, sizeof path, "net", INT_MIN);
    EXPECT_STREQ(path, "net-2147483648");
    BuildFallbackStem(path, sizeof path, over.c_str(), INT_MIN);
    EXPECT_EQ(std::strlen(path), kPathFieldSize - 1);

    BuildBackupName(out, over.c_str(), INT_MIN, INT_MIN, INT_MIN, UINT64_MAX);
    EXPECT_EQ(std::strlen(out), kNameBufferSize - 1);
}

// Names read to their NUL and no further: a numbered name, and the root of
// paths cut anywhere inside their prefixes.
TEST(PureNames, DatedIndexAndPathRootStopAtTheNul) {
    const char* const names[] = {"", "n", "net.log_2024-03-07_", "net.log_2024-03-07_9",
                                 "net.log_2024-03-07_999999999999", "net.log_2024-03-0", "net.log_",
                                 "net.log_2024-03-07_184467440737095516159"};
    for (const char* name : names) {
        auto exact = Exact(name);
        NumberedName parsed;
        // The results are left unread: the point is that neither call reads past the NUL. Some
        // names stop within the date or before the index, and the last index has 21 digits, one
        // more than UINT64_MAX.
        ParseNumberedName(exact.get(), "net", parsed);
        HasBackupStart(exact.get(), "net");
    }
    const std::string paths[] = {R"(\\?\UNC\server\share\x)", R"(\\.\C:\x)", R"(\\server\share\x)", R"(C:\x)"};
    for (const std::string& path : paths) {
        // Cutting at every length, 0 and the full path included, leaves prefixes such as \\?\UN
        // unfinished. The root can never be longer than the text that is there.
        for (size_t cut = 0; cut <= path.size(); ++cut) {
            auto exact = Exact(path.substr(0, cut));
            EXPECT_LE(PathRootLength(exact.get()), cut) << path.substr(0, cut);
        }
    }
}

TEST(PureNames, StemsOfShortAndOddPaths) {
    struct Case { const char* path; size_t offset; };
    const Case cases[] = {{"", 0}, {"7", 0}, {"\\", 1}, {"a\\b", 2}, {"\xff\xff", 0}, {"x/net", 2}};
    for (const Case& c : cases) {
        auto exact = Exact(c.path);
        EXPECT_EQ(StemOffset(exact.get()), c.offset) << c.path;
    }
}

TEST(PureNumbers, IniNumbersAndSizeLimitsAtTheirRanges) {
    struct Case { std::string text; int32_t value; };
    // Numbers beyond the range stop at its ends, and a sign without digits or an empty text gives
    // 0. White space before the digits is skipped and the text after them ignored, so the last
    // case is 42.
    const Case cases[] = {
        {std::string(200, '9'), INT32_MAX}, {"-" + std::string(200, '9'), INT32_MIN},
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483649", INT32_MIN},
        {"+", 0}, {"-", 0}, {"", 0}, {" \t\n\v\f\r42x", 42},
    };
    for (const Case& c : cases) {
        auto exact = Exact(c.text);
        EXPECT_EQ(ParseIniNumber(exact.get()), c.value) << c.text;
    }
    EXPECT_EQ(NextLimitBytes(INT32_MIN, 20480), 0x80000000u);
    EXPECT_EQ(NextLimitBytes(INT32_MAX, 0), 0xFFFFFC00u);
    // A first argument of 0 keeps the second, but no higher than 0xFFFFFC00, the largest multiple
    // of 1024 in 32 bits; 1023 is kept as it is.
    EXPECT_EQ(NextLimitBytes(0, 0xFFFFFFFFu), 0xFFFFFC00u);
    EXPECT_EQ(NextLimitBytes(0, 1023), 1023u);
    EXPECT_FALSE(IsOverLimit(0xFFFFFFFFull, 0)) << "no limit";
    // The low 32 bits of 0x100000400 are 1024, equal to the limit, so comparing only those would
    // find the size within it.
    EXPECT_TRUE(IsOverLimit(0x100000400ull, 1024)) << "the whole size counts";
    EXPECT_TRUE(IsOverLimit(0x100000000ull, 0xFFFFFC00u)) << "past 4 GiB";
    // 4194304 times 1024 is exactly 2^32, whose low 32 bits are 0, the value that means no limit.
    // One more goes to the ceiling and does not wrap to 1024.
    EXPECT_EQ(NextLimitBytes(4194304, 20480), 0u) << "no limit";
    EXPECT_EQ(NextLimitBytes(4194305, 20480), 0xFFFFFC00u) << "saturated";
    EXPECT_TRUE(IsOverLimit(0xFFFFFFFFull, 0xFFFFFFFEu));
}

}  // namespace
}  // namespace Taquil
