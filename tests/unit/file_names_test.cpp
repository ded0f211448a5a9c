#include "channel/file_names.h"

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
    EXPECT_EQ(BackupNeedle("C:\\logs\\net"), "C:\\logs\\net.log_");
}

TEST(FileNames, NamesAreCutToTheBuffer) {
    std::string long_path(1200, 'a');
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
        // The prefix runs through the last separator of either kind and keeps it, so a file name
        // can be appended directly.
        BuildDirectoryPrefix(prefix, c.base);
        EXPECT_STREQ(prefix, c.prefix) << c.base;
    }
}

TEST(FileNames, IndexFromTheLastTwoCharacters) {
    struct Case { const char* name; int32_t index; };
    const Case cases[] = {
        {"C:\\logs\\net.log_2024-03-05_7", 7},
        {"C:\\logs\\net.log_2024-03-05_12", 12},
        {"C:\\logs\\net.log_2024-03-05_123", 23},
        {"C:\\logs\\net.log_old", 652},
        {"C:\\logs\\net.log_2024-03-05_0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IndexFromBackupName(c.name), c.index) << c.name;
}

TEST(FileNames, FallbackStems) {
    EXPECT_EQ(FallbackStem("C:\\logs\\net", 0), "C:\\logs\\net0");
    EXPECT_EQ(FallbackStem("C:\\logs\\net", 12), "C:\\logs\\net12");
    EXPECT_EQ(FallbackStem("C:\\logs\\net", -3), "C:\\logs\\net-3");

    char field[kPathFieldSize];
    std::string full(999, 'x');
    CopyToPathField(field, FallbackStem(full.c_str(), 4).c_str());
    EXPECT_EQ(std::string(field), full);  // a 999-character path falls back onto itself
}

}  // namespace
}  // namespace Taquil
