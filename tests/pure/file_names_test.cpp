/*
 * Checks the functions that build, recognise and parse the names of log files and their backups.
 * The builders write into fixed-size buffers, which are compared as C strings, so each result must
 * also be terminated. The parsing tests run the other way, from a full name and the stem "net" to
 * a packed date and a 64-bit number. The rest covers the set of used indexes, the directory part
 * of a path, day counts and the numbered fallback stems.
 */
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace Taquil {
namespace {

// Month and day are padded to two digits but the number is not, so 2024, 3, 7, 2 gives
// "2024-03-07_2". One buffer serves all the calls, so each must start again at its beginning.
TEST(FileNames, CurrentPatternAndBackupNames) {
    NameBuffer name;
    BuildCurrentName(name, "C:\\logs\\net");
    EXPECT_STREQ(name, "C:\\logs\\net.log");
    BuildSearchPattern(name, "C:\\logs\\net");
    EXPECT_STREQ(name, "C:\\logs\\net.log*");
    BuildBackupName(name, "C:\\logs\\net", 2024, 3, 7, 2);
    EXPECT_STREQ(name, "C:\\logs\\net.log_2024-03-07_2");
    BuildBackupName(name, "C:\\logs\\net", 2024, 12, 9, 12);
    EXPECT_STREQ(name, "C:\\logs\\net.log_2024-12-09_12");
    BuildBackupName(name, "net", 2024, 3, 7, UINT64_MAX);
    EXPECT_STREQ(name, "net.log_2024-03-07_18446744073709551615");
}

// Only the stem and ".log_" directly after it are compared, case included. What follows does not
// matter, so "net.log_old" and even a bare "net.log_" count.
TEST(FileNames, NamesThatStartAsBackups) {
    struct Case { const char* name; bool backup; };
    const Case cases[] = {
        {"net.log_2024-03-07_0", true}, {"net.log_old", true},  {"net.log_", true},
        {"net.log", false},             {"net.logs", false},    {"NET.LOG_2024-03-07_1", false},
        {"xnet.log_1", false},          {"ne.log_1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasBackupStart(c.name, "net"), c.backup) << c.name;
}

// A number has exactly one spelling: "0" is taken and "05" is refused. One more than UINT64_MAX
// must be refused, not wrapped round to 0, or it would pass for a low number.
TEST(FileNames, NumbersOfAnyLengthThat64BitsHold) {
    struct Case { const char* name; bool numbered; uint64_t number; };
    const Case cases[] = {
        {"net.log_2024-03-07_0", true, 0},
        {"net.log_2024-03-07_5", true, 5},
        {"net.log_2024-03-07_63", true, 63},
        {"net.log_2024-03-07_123456789", true, 123456789},
        {"net.log_2024-03-07_999999999", true, 999999999},
        {"net.log_2024-03-07_1000000000", true, 1000000000},
        {"net.log_2024-03-07_18446744073709551615", true, UINT64_MAX},
        {"net.log_2024-03-07_18446744073709551616", false, 0},  // more than 64 bits hold
        {"net.log_2024-03-07_99999999999999999999", false, 0},
        {"net.log_2024-03-07_05", false, 0},  // not a name a backup is given
        {"net.log_2024-03-07_", false, 0},
        {"net.log_2024-03-07_1x", false, 0},
        {"net.log_2024-03-07_-1", false, 0},
        {"NET.LOG_2024-03-07_1", false, 0},
        {"net.log_2024-03-07", false, 0},
    };
    for (const Case& c : cases) {
        NumberedName parsed;
        EXPECT_EQ(ParseNumberedName(c.name, "net", parsed), c.numbered) << c.name;
        // The fields of a refused name are not checked, so nothing may be read from them after a
        // false result.
        if (!c.numbered) continue;
        // The date is packed as year * 10000 + month * 100 + day, here 20240000 + 300 + 7, so
        // packed dates compare in calendar order.
        EXPECT_EQ(parsed.date, 20240307) << c.name;
        EXPECT_EQ(parsed.number, c.number) << c.name;
    }
}

TEST(FileNames, SmallestFreeIndex) {
    IndexSet used = 0;
    EXPECT_EQ(SmallestFreeIndex(used), 0);
    for (int32_t index : {0, 1, 2, 4}) MarkIndexUsed(used, index);
    EXPECT_EQ(SmallestFreeIndex(used), 3);
    MarkIndexUsed(used, -1);  // outside the set: no effect
    MarkIndexUsed(used, kIndexSetSize);
    EXPECT_FALSE(IndexIsUsed(used, kIndexSetSize));
    EXPECT_EQ(SmallestFreeIndex(used), 3);
    // This marks 0, 1, 2 and 4 a second time, which must leave them used. With the set full the
    // result is kIndexSetSize, one past the last index, so it must be compared with that before it
    // serves as an index.
    for (int32_t index = 0; index < kIndexSetSize; ++index) MarkIndexUsed(used, index);
    EXPECT_EQ(SmallestFreeIndex(used), kIndexSetSize);
}

// The stem alone is one character too long to fit beside the terminator. Only the length of the
// cut name is checked, not which characters stay.
TEST(FileNames, NamesAreCutToTheBuffer) {
    std::string long_path(kNameBufferSize, 'a');
    NameBuffer name;
    BuildBackupName(name, long_path.c_str(), 2024, 3, 7, 2);
    EXPECT_EQ(std::string(name).size(), kNameBufferSize - 1);
}

// The prefix runs up to and including the last separator, be it '/' or '\\', so a file name can be
// appended directly. A base without a separator gives an empty prefix.
TEST(FileNames, DirectoryPrefix) {
    struct Case { const char* base; const char* prefix; };
    const Case cases[] = {
        {"C:\\logs\\net", "C:\\logs\\"},
        {"C:/logs\\app/net", "C:/logs\\app/"},
        {"net", ""},
        {"C:\\logs\\", "C:\\logs\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        NameBuffer prefix;
        BuildDirectoryPrefix(prefix, c.base);
        EXPECT_STREQ(prefix, c.prefix) << c.base;
    }
}

// The date's fields have fixed widths and limits: "2024-3-05", month 13 and day 00 are all
// refused.
TEST(FileNames, DatedNames) {
    struct Case { const char* name; bool dated; int32_t date; uint64_t number; };
    const Case cases[] = {
        {"net.log_2024-03-05_0", true, 20240305, 0},
        {"net.log_2024-03-05_10", true, 20240305, 10},
        {"net.log_2024-12-31_998", true, 20241231, 998},
        {"net.log_2024-03-05_", false, 0, 0},
        {"net.log_2024-03-05_01", false, 0, 0},
        {"net.log_2024-3-05_1", false, 0, 0},
        {"net.log_2024-13-05_1", false, 0, 0},
        {"net.log_2024-03-00_1", false, 0, 0},
        {"net.log_2024-03-05_1x", false, 0, 0},
        {"NET.log_2024-03-05_1", false, 0, 0},
        {"net.log_old", false, 0, 0},
        {"net.log", false, 0, 0},
        {"net.logs_2024-03-05_1", false, 0, 0},
    };
    for (const Case& c : cases) {
        NumberedName parsed;
        EXPECT_EQ(ParseNumberedName(c.name, "net", parsed), c.dated) << c.name;
        if (!c.dated) continue;
        EXPECT_EQ(parsed.date, c.date) << c.name;
        EXPECT_EQ(parsed.number, c.number) << c.name;
    }
}

// Packed dates cannot be subtracted directly: 20240301 - 20240228 is 73, though the days are 2
// apart across 29 February. 1900 was no leap year, so the same step there is 1 day.
TEST(FileNames, DaysBetweenDates) {
    struct Case { int32_t from; int32_t to; int32_t days; };
    const Case cases[] = {
        {19700101, 19700101, 0},   {19700101, 19700102, 1},   {20240228, 20240301, 2},
        {20230228, 20230301, 1},   {20001231, 20010101, 1},   {19000228, 19000301, 1},
        {20241231, 20250101, 1},   {20240301, 20240401, 31},  {20240101, 20250101, 366},
    };
    for (const Case& c : cases) EXPECT_EQ(DayCount(c.to) - DayCount(c.from), c.days) << c.from << " " << c.to;
    EXPECT_EQ(DayCount(19700101), 0);
    // Days before 1970 count as negative: 369 years with 89 leap days make 369 * 365 + 89 =
    // 134774.
    EXPECT_EQ(DayCount(16010101), -134774);
}

TEST(FileNames, FallbackStems) {
    PathField field;
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", 0);
    EXPECT_STREQ(field, "C:\\logs\\net0");
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", 12);
    EXPECT_STREQ(field, "C:\\logs\\net12");
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", -3);
    EXPECT_STREQ(field, "C:\\logs\\net-3");

    // These characters and the terminator fill the field, leaving no room for the digit 4.
    std::string full(kPathFieldSize - 1, 'x');
    BuildFallbackStem(field, sizeof field, full.c_str(), 4);
    EXPECT_EQ(std::string(field), full);  // a path that fills its field falls back onto itself
}

}  // namespace
}  // namespace Taquil
