// TAQUIL_SetChannelOption as a host calls it: the header's options and
// values, what is refused with TAQUIL_BAD_OPTION, and that a refused call
// makes and changes nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"
#include "taquil.h"

namespace TaquilTest {
namespace {

class ChannelOption : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }
    std::string Channel(const std::string& suffix = "") const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
    }
    TempDir dir;
    TaquilDll dll;
};

struct OptionCase {
    int option;
    int value;
    int result;
};

// Every option at the ends of its range and just past them, and options
// this DLL does not know.
const OptionCase kCases[] = {
    {TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_CLASSIC, TAQUIL_OK},
    {TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_JSON, TAQUIL_OK},
    {TAQUIL_OPTION_LAYOUT, 0, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_LAYOUT, 3, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_LAYOUT, -1, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL, TAQUIL_OK},
    {TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL_WITH_OFFSET, TAQUIL_OK},
    {TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_UTC, TAQUIL_OK},
    {TAQUIL_OPTION_TIME_STAMPS, 0, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_TIME_STAMPS, 4, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, 0, TAQUIL_OK},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, 1, TAQUIL_OK},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, 2, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, -1, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 0, TAQUIL_OK},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 1, TAQUIL_OK},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 36500, TAQUIL_OK},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 36501, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_MAX_AGE_DAYS, -1, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_MAX_AGE_DAYS, INT_MAX, TAQUIL_BAD_OPTION},
    {TAQUIL_OPTION_MAX_AGE_DAYS, INT_MIN, TAQUIL_BAD_OPTION},
    {0, 0, TAQUIL_BAD_OPTION},
    {0, 1, TAQUIL_BAD_OPTION},
    {5, 0, TAQUIL_BAD_OPTION},
    {5, 1, TAQUIL_BAD_OPTION},
    {-1, 1, TAQUIL_BAD_OPTION},
    {INT_MAX, 1, TAQUIL_BAD_OPTION},
    {INT_MIN, 1, TAQUIL_BAD_OPTION},
};

std::string Describe(const OptionCase& c) {
    return "option " + std::to_string(c.option) + " value " + std::to_string(c.value);
}

// The same answer for one channel and for every channel, with channels or
// without any yet.
TEST_F(ChannelOption, ResultsForEachOptionAndValue) {
    for (const OptionCase& c : kCases) {
        EXPECT_EQ(dll.SetChannelOption(nullptr, c.option, c.value), c.result) << Describe(c) << ", no channel yet";
    }
    int n = 0;
    for (const OptionCase& c : kCases) {
        const std::string name = Channel(std::to_string(n++));
        EXPECT_EQ(dll.SetChannelOption(name.c_str(), c.option, c.value), c.result) << Describe(c);
        EXPECT_EQ(dll.SetChannelOption(nullptr, c.option, c.value), c.result) << Describe(c) << ", null name";
    }
}

// A refused call makes no channel: a threshold set for every channel right
// after it does not reach the name, which then writes nothing. An accepted
// call makes it, and the threshold reaches it.
TEST_F(ChannelOption, ARefusedCallMakesNoChannel) {
    int n = 0;
    for (const OptionCase& c : kCases) {
        const std::string name = Channel(std::to_string(n++));
        const std::string stem = dir / name;
        ASSERT_EQ(dll.SetChannelOption(name.c_str(), c.option, c.value), c.result) << Describe(c);
        ASSERT_EQ(dll.SetLogLevel(nullptr, TAQUIL_LEVEL_INFO), TAQUIL_OK);
        ASSERT_EQ(dll.SetPrintOptions(name.c_str(), stem.c_str(), 0), TAQUIL_OK);
        ASSERT_EQ(dll.Write(TAQUIL_LEVEL_INFO, name.c_str(), "f.cpp", 1, "made\n"), TAQUIL_OK);
        EXPECT_EQ(FileExists(stem + ".log"), c.result == TAQUIL_OK) << Describe(c);
    }
}

// The classic line stays as it is, byte for byte, on a channel whose
// options were all set, by name or for every channel, to values that show
// in no file without a turnover: the layout and stamps of a new channel,
// daily turnover and an age limit.
TEST_F(ChannelOption, OptionsThatDoNotShowLeaveTheLineAsItIs) {
    const std::string plain = Channel("Plain");
    const std::string named = Channel("Named");
    const std::string every = Channel("Every");
    for (const std::string& name : {plain, named, every}) {
        ASSERT_EQ(dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 0), TAQUIL_OK);
        ASSERT_EQ(dll.SetLogLevel(name.c_str(), TAQUIL_LEVEL_DEBUG), TAQUIL_OK);
    }
    const OptionCase settings[] = {
        {TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_CLASSIC, TAQUIL_OK},
        {TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL, TAQUIL_OK},
        {TAQUIL_OPTION_DAILY_WITH_LIMIT, 1, TAQUIL_OK},
        {TAQUIL_OPTION_MAX_AGE_DAYS, 30, TAQUIL_OK},
    };
    for (const OptionCase& s : settings) {
        EXPECT_EQ(dll.SetChannelOption(named.c_str(), s.option, s.value), TAQUIL_OK) << Describe(s);
    }
    // The null-name calls also reach `named` and `plain`: `plain` is read
    // before them.
    ASSERT_EQ(dll.Write(TAQUIL_LEVEL_WARN, plain.c_str(), "C:\\src\\option.cpp", 42, "value %d\n", 7), TAQUIL_OK);
    for (const OptionCase& s : settings) {
        EXPECT_EQ(dll.SetChannelOption(nullptr, s.option, s.value), TAQUIL_OK) << Describe(s);
    }
    for (const std::string& name : {named, every}) {
        ASSERT_EQ(dll.Write(TAQUIL_LEVEL_WARN, name.c_str(), "C:\\src\\option.cpp", 42, "value %d\n", 7), TAQUIL_OK);
    }
    // "[YYYY-MM-DDTHH:MM:SS:mmm " is followed by the same text in each file
    // but for the channel's name.
    const std::string tail = "warn  @ option.cpp:42] tid:" + std::to_string(GetCurrentThreadId()) + ", value 7\n";
    for (const std::string& name : {plain, named, every}) {
        const std::string line = ReadFile(dir / name + ".log");
        ASSERT_EQ(line.size(), 25 + tail.size() - 1 + name.size()) << name << ": " << line;
        std::string expected = tail;
        expected.replace(expected.find('@'), 1, name);
        EXPECT_EQ(line.substr(0, 1) + line.substr(25), "[" + expected) << name;
    }
}

}  // namespace
}  // namespace TaquilTest
