#include "files/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace Taquil {
namespace {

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
    BuildBackupNeedle(name, "net");
    EXPECT_STREQ(name, "net.log_");
    BuildDatedBackupStart(name, "net", 2024, 3, 7);
    EXPECT_STREQ(name, "net.log_2024-03-07_");
}

TEST(FileNames, IndexOfABackupOfOneDate) {
    struct Case { const char* name; int32_t index; };
    const Case cases[] = {
        {"net.log_2024-03-07_0", 0},
        {"net.log_2024-03-07_5", 5},
        {"net.log_2024-03-07_63", 63},
        {"net.log_2024-03-07_123456789", 123456789},
        {"net.log_2024-03-07_1234567890", -1},  // more digits than a number holds
        {"net.log_2024-03-07_05", -1},  // not a name a backup is given
        {"net.log_2024-03-07_", -1},
        {"net.log_2024-03-07_1x", -1},
        {"net.log_2024-03-07_-1", -1},
        {"net.log_2024-03-08_1", -1},
        {"NET.LOG_2024-03-07_1", -1},
        {"net.log_2024-03-07", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DatedBackupIndex(c.name, "net.log_2024-03-07_"), c.index) << c.name;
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
    for (int32_t index = 0; index < kIndexSetSize; ++index) MarkIndexUsed(used, index);
    EXPECT_EQ(SmallestFreeIndex(used), kIndexSetSize);
}

TEST(FileNames, NamesAreCutToTheBuffer) {
    std::string long_path(kNameBufferSize, 'a');
    NameBuffer name;
    BuildBackupName(name, long_path.c_str(), 2024, 3, 7, 2);
    EXPECT_EQ(std::string(name).size(), kNameBufferSize - 1);
}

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

TEST(FileNames, IndexFromTheDigitsThatEndTheName) {
    struct Case { const char* name; int32_t index; };
    const Case cases[] = {
        {"C:\\logs\\net.log_2024-03-05_7", 7},
        {"C:\\logs\\net.log_2024-03-05_12", 12},
        {"C:\\logs\\net.log_2024-03-05_123", 123},
        {"C:\\logs\\net.log_2024-03-05_998", 998},
        {"C:\\logs\\net.log_old", 0},
        {"C:\\logs\\net.log_2024-03-05_0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IndexFromBackupName(c.name), c.index) << c.name;
}

TEST(FileNames, DatedNamesOfTheDirectScheme) {
    struct Case { const char* name; bool dated; int32_t date; int32_t index; };
    const Case cases[] = {
        {"net.log_2024-03-05_0", true, 20240305, 0},
        {"net.log_2024-03-05_10", true, 20240305, 10},
        {"net.log_2024-12-31_998", true, 20241231, 998},
        {"net.log_2024-03-05_", false, 0, 0},
        {"net.log_2024-03-05_01", false, 0, 0},
        {"net.log_2024-3-05_1", false, 0, 0},
        {"net.log_2024-13-05_1", false, 0, 0},
        {"net.log_2024-03-05_1x", false, 0, 0},
        {"NET.log_2024-03-05_1", false, 0, 0},
        {"net.log_old", false, 0, 0},
        {"net.log", false, 0, 0},
        {"net.logs_2024-03-05_1", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t date = 0;
        int32_t index = 0;
        EXPECT_EQ(ParseDatedName(c.name, "net.log_", date, index), c.dated) << c.name;
        if (!c.dated) continue;
        EXPECT_EQ(date, c.date) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST(FileNames, FallbackStems) {
    PathField field;
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", 0);
    EXPECT_STREQ(field, "C:\\logs\\net0");
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", 12);
    EXPECT_STREQ(field, "C:\\logs\\net12");
    BuildFallbackStem(field, sizeof field, "C:\\logs\\net", -3);
    EXPECT_STREQ(field, "C:\\logs\\net-3");

    std::string full(kPathFieldSize - 1, 'x');
    BuildFallbackStem(field, sizeof field, full.c_str(), 4);
    EXPECT_EQ(std::string(field), full);  // a path that fills its field falls back onto itself
}

}  // namespace
}  // namespace Taquil
