// One pass of the configuration watcher, run directly: the keys' parsing
// and their application to every existing channel.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>

#include "api/channel_registry.h"
#include "support/test_files.h"
#include "taquil.h"

namespace Taquil {
namespace {

using TaquilTest::TempDir;
using TaquilTest::WriteFile;

// Gives an ANSI path the UTF-16 form that the functions under test take. The buffer has one wide
// character per byte plus the terminator. A source length of -1 makes the call convert the
// terminator too and count it, so one is taken off: "c.ini" needs a buffer of 6, returns 6 and
// ends up 5 long. A failed conversion returns 0 and yields an empty string.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

struct Applied {
    int32_t level;
    uint8_t concise;
};

// Applies `ini` to a channel that starts at level 1, concise 1.
Applied Apply(const std::string& ini, const char* channel_name) {
    TempDir dir;
    const std::string path = dir / "OrvaneConfig.ini";
    WriteFile(path, ini);
    // The channel has to exist before the pass, since a pass reaches only channels already in the
    // registry.
    LogChannel* channel = ChannelRegistry::Instance().GetChannel(channel_name);
    // Both start at 1, while a new channel has 0, so a key that was left alone (1) can be told
    // from one that was read as zero.
    channel->SetLevel(1);
    channel->SetConciseMode(1);
    ApplyConfigFrom(Wide(path).c_str());
    return {channel->Level(), channel->ConciseMode()};
}

// The value is read as a leading decimal number: blanks before it are skipped and reading stops at
// the first character that doesn't fit, so "3abc" gives 3, "0x10" gives 0 and "abc" gives 0.
// Numbers too large for 32 bits stop at the nearest limit, and negative levels are stored as they
// are. A key with nothing after the "=" counts as absent and keeps the starting 1.
TEST(ApplyConfig, LogLevelValues) {
    struct Case { const char* value; int32_t level; };
    const Case cases[] = {
        {"4", 4}, {" 3", 3}, {"3abc", 3}, {"abc", 0}, {"0x10", 0}, {"", 1},
        {"99999999999", 2147483647}, {"-5", -5}, {"-99999999999", -2147483647 - 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A name of its own for each case, so that no case works on a channel another one has
        // used.
        const std::string name = "level" + std::to_string(n++);
        Applied a = Apply(std::string("[DEBUG]\r\nloglevel=") + c.value + "\r\n", name.c_str());
        EXPECT_EQ(a.level, c.level) << '"' << c.value << '"';
        EXPECT_EQ(a.concise, 1) << "no concise key, no change";
    }
}

// Only a value that reads as the number 1 turns the mode on; 2 and words such as "true" or "yes"
// turn it off. The channel starts at 1, so each 0 here shows that the value was applied, while the
// empty value keeps the 1.
TEST(ApplyConfig, ConciseModeValues) {
    struct Case { const char* value; uint8_t concise; };
    const Case cases[] = {{"1", 1}, {"2", 0}, {"true", 0}, {"yes", 0}, {"0", 0}, {" 1", 1}, {"", 1}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "concise" + std::to_string(n++);
        Applied a = Apply(std::string("[DEBUG]\r\nenableconcisemode=") + c.value + "\r\n", name.c_str());
        EXPECT_EQ(a.concise, c.concise) << '"' << c.value << '"';
        EXPECT_EQ(a.level, 1) << "no loglevel key, no change";
    }
}

TEST(ApplyConfig, OtherSectionsAndMissingFilesChangeNothing) {
    Applied a = Apply("[OTHER]\r\nloglevel=6\r\nenableconcisemode=0\r\n", "other");
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.concise, 1);

    LogChannel* channel = ChannelRegistry::Instance().GetChannel("missing");
    // Level 2 is neither a new channel's 0 nor the 1 that Apply sets, so a pass that fell back to
    // some default would show.
    channel->SetLevel(2);
    ApplyConfigFrom(L"C:\\no such folder\\OrvaneConfig.ini");
    EXPECT_EQ(channel->Level(), 2);
}

TEST(ApplyConfig, ReachesEveryExistingChannel) {
    LogChannel* a = ChannelRegistry::Instance().GetChannel("a");
    LogChannel* b = ChannelRegistry::Instance().GetChannel("b");
    TempDir dir;
    WriteFile(dir / "c.ini", "[DEBUG]\r\nloglevel=5\r\nenableconcisemode=1\r\n");
    ApplyConfigFrom(Wide(dir / "c.ini").c_str());
    // Created only after the pass: it must still have a new channel's zeros, so a pass leaves
    // nothing behind for channels to come.
    LogChannel* later = ChannelRegistry::Instance().GetChannel("later");
    EXPECT_EQ(a->Level(), 5);
    EXPECT_EQ(b->Level(), 5);
    EXPECT_EQ(b->ConciseMode(), 1);
    EXPECT_EQ(later->Level(), 0);
    EXPECT_EQ(later->ConciseMode(), 0);
}

// Found by its attributes, without opening it: also while another program
// holds it with no sharing at all, which an open for reading would not get
// past. A folder of that name is not the file.
// The file keys reach every existing channel; a value out of range, or a
// key left out, keeps what the channel has.
TEST(ApplyConfig, FileKeysValues) {
    // The limits are tried from both sides: 1 and 999 backups are taken, 0 and 1000 are not;
    // naming 1 and 2 are taken, 0 and 3 are not. Each key is judged alone, so in the third case
    // the naming changes while the backups stay at 7.
    struct Case { const char* ini; int32_t backups; FileNaming naming; };
    const Case cases[] = {
        {"[DEBUG]\nmaxbackups=12\n", 12, FileNaming::kRenamed},
        {"[DEBUG]\nmaxbackups=999\nfilenaming=2\n", 999, FileNaming::kDirect},
        {"[DEBUG]\nfilenaming=2\n", 7, FileNaming::kDirect},
        {"[DEBUG]\nmaxbackups=0\nfilenaming=0\n", 7, FileNaming::kRenamed},
        {"[DEBUG]\nmaxbackups=1000\nfilenaming=3\n", 7, FileNaming::kRenamed},
        {"[DEBUG]\nmaxbackups=-5\nfilenaming=-1\n", 7, FileNaming::kRenamed},
        {"[DEBUG]\nmaxbackups=1\nfilenaming=1\n", 1, FileNaming::kRenamed},
        {"[OTHER]\nmaxbackups=3\nfilenaming=2\n", 7, FileNaming::kRenamed},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "OrvaneConfig.ini";
        WriteFile(path, c.ini);
        LogChannel* first = ChannelRegistry::Instance().GetChannel("file keys 1");
        LogChannel* second = ChannelRegistry::Instance().GetChannel("file keys 2");
        // The same two channels serve all cases, so they are put back to 7 backups and the
        // renaming scheme before each pass.
        for (LogChannel* channel : {first, second}) channel->SetFileOptions(7, 1);
        ApplyConfigFrom(Wide(path).c_str());
        for (LogChannel* channel : {first, second}) {
            EXPECT_EQ(channel->MaxBackups(), c.backups) << c.ini;
            EXPECT_EQ(channel->Naming(), c.naming) << c.ini;
        }
    }
}

// The option keys reach every existing channel, each its own option; 0, a
// value out of range or a key left out keeps what the channel has. The
// channels start at layout 2, stamps 3, age 9 and daily turnover as the
// case says.
TEST(ApplyConfig, OptionKeysValues) {
    struct Options { int32_t layout; int32_t stamps; int32_t daily; int32_t age; };
    struct Case { const char* ini; int32_t daily_before; Options after; };
    // SetOption accepts 0 for daily turnover and for age, but in the file 0 means no change:
    // "dailyturnover=0" on a channel that has it on leaves it on, and "maxagedays=0" leaves 9. The
    // file can therefore turn daily turnover on but not off. Numbers are read as for the level, so
    // "7 days" gives 7.
    const Case cases[] = {
        {"[DEBUG]\nlayout=1\n", 0, {1, 3, 0, 9}},
        {"[DEBUG]\ntimestamps=2\n", 0, {2, 2, 0, 9}},
        {"[DEBUG]\ntimestamps=1\n", 1, {2, 1, 1, 9}},
        {"[DEBUG]\ndailyturnover=1\n", 0, {2, 3, 1, 9}},
        {"[DEBUG]\ndailyturnover=0\n", 1, {2, 3, 1, 9}},
        {"[DEBUG]\nmaxagedays=14\n", 0, {2, 3, 0, 14}},
        {"[DEBUG]\nmaxagedays=0\n", 0, {2, 3, 0, 9}},
        {"[DEBUG]\nlayout=1\ntimestamps=1\ndailyturnover=1\nmaxagedays=36500\n", 0, {1, 1, 1, 36500}},
        {"[DEBUG]\nlayout=3\ntimestamps=4\ndailyturnover=2\nmaxagedays=36501\n", 0, {2, 3, 0, 9}},
        {"[DEBUG]\nlayout=-1\ntimestamps=-3\ndailyturnover=-1\nmaxagedays=-14\n", 1, {2, 3, 1, 9}},
        {"[DEBUG]\nlayout=0\ntimestamps=0\nmaxbackups=3\n", 1, {2, 3, 1, 9}},
        {"[DEBUG]\nlayout= 1\nmaxagedays=7 days\n", 0, {1, 3, 0, 7}},
        {"[OTHER]\nlayout=1\ntimestamps=1\ndailyturnover=1\nmaxagedays=1\n", 0, {2, 3, 0, 9}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "OrvaneConfig.ini";
        WriteFile(path, c.ini);
        LogChannel* first = ChannelRegistry::Instance().GetChannel("option keys 1");
        LogChannel* second = ChannelRegistry::Instance().GetChannel("option keys 2");
        // None of the fixed values is a new channel's (layout 1, stamps 1, age 0), so an option
        // that was reset rather than kept would be noticed. Daily turnover has only two values, so
        // each case picks the one that makes its result telling.
        for (LogChannel* channel : {first, second}) {
            channel->SetOption(TAQUIL_OPTION_LAYOUT, 2);
            channel->SetOption(TAQUIL_OPTION_TIME_STAMPS, 3);
            channel->SetOption(TAQUIL_OPTION_DAILY_WITH_LIMIT, c.daily_before);
            channel->SetOption(TAQUIL_OPTION_MAX_AGE_DAYS, 9);
        }
        ApplyConfigFrom(Wide(path).c_str());
        for (LogChannel* channel : {first, second}) {
            EXPECT_EQ(static_cast<int32_t>(channel->Layout()), c.after.layout) << c.ini;
            EXPECT_EQ(static_cast<int32_t>(channel->Stamps()), c.after.stamps) << c.ini;
            EXPECT_EQ(channel->DailyWithLimit() ? 1 : 0, c.after.daily) << c.ini;
            EXPECT_EQ(channel->MaxAgeDays(), c.after.age) << c.ini;
        }
    }
}

TEST(ConfigFileExists, FileFoundWithoutOpeningIt) {
    TempDir dir;
    const std::string path = dir / "OrvaneConfig.ini";
    EXPECT_FALSE(ConfigFileExistsAt(Wide(path).c_str()));

    WriteFile(path, "[DEBUG]\r\nloglevel=4\r\n");
    EXPECT_TRUE(ConfigFileExistsAt(Wide(path).c_str()));

    // A share mode of 0 makes every later open for reading or writing fail until the handle is
    // closed, yet the file must still be reported as there.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ConfigFileExistsAt(Wide(path).c_str()));
    CloseHandle(held);

    // A folder of its own is needed because the name is already taken by the real file in the
    // outer one. CreateDirectoryA makes one level per call, so the parent comes first.
    const std::string folder = dir / "sub";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\OrvaneConfig.ini").c_str(), nullptr));
    EXPECT_FALSE(ConfigFileExistsAt(Wide(folder + "\\OrvaneConfig.ini").c_str()));
}

TEST(HostDirectory, IsTheExecutablesFolder) {
    wchar_t directory[kHostDirectorySize];
    GetHostDirectory(directory);
    // The whole strings are compared, so both sides must agree on letter case and on whether a
    // separator ends the path.
    EXPECT_EQ(std::wstring(directory), Wide(TaquilTest::ExecutableDirectory()));
}

}  // namespace
}  // namespace Taquil
