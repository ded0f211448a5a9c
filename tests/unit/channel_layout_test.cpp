// The channel's layout and time stamps, set through SetOption, as the
// record writer makes the lines: JSON lines numbered in the channel's
// order, the stamps of the clock's reading, and the concise filter reading
// the host's message beside its escaped form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/log_channel.h"
#include "support/json_checker.h"
#include "support/test_channel.h"
#include "support/test_files.h"

namespace Taquil {
namespace {

using TaquilTest::JsonMember;
using TaquilTest::JsonValue;
using TaquilTest::ReadFile;
using TaquilTest::SplitLines;
using TaquilTest::TempDir;

LocalTime g_now;
void TestClock(LocalTime& now) { now = g_now; }

class ChannelLayout : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = {2026, 12, 31, 21, 42, 9, 123, 330};
        channel.SetSeams(Taquil::ChannelSeams{TestClock});
        channel.SetPrintOptions((dir / "net").c_str(), 1024);
        channel.SetLevel(6);
    }
    void Write(const char* format, ...) {
        va_list args;
        va_start(args, format);
        channel.WriteRecord(4, "C:\\src\\w.cpp", 7, "net", format, args);
        va_end(args);
    }
    std::vector<std::string> Lines() const { return SplitLines(ReadFile(dir / "net.log")); }

    static std::vector<JsonMember> Members(const std::string& line) {
        std::string error;
        std::vector<JsonMember> members = TaquilTest::ReadJsonObject(line, error);
        EXPECT_TRUE(error.empty()) << error << " in " << line;
        return members;
    }

    TempDir dir;
    TaquilTest::TestChannel channel;
};

TEST_F(ChannelLayout, JsonLinesAreNumberedAndStampedWithTheClocksOffset) {
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kLayout), 2));
    Write("first\n");
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kTimeStamps), 3));
    Write("second \"quoted\"\r\n");
    Write("%s\n", std::string(5000, 'x').c_str());
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const char* const times[] = {"2026-12-31T21:42:09.123+05:30", "2026-12-31T16:12:09.123Z",
                                 "2026-12-31T16:12:09.123Z"};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<JsonMember> members = Members(lines[i]);
        EXPECT_EQ(JsonValue(members, "seq"), std::to_string(i + 1));
        EXPECT_EQ(JsonValue(members, "time"), times[i]);
        EXPECT_EQ(JsonValue(members, "source"), "w.cpp");
        EXPECT_EQ(JsonValue(members, "tid"), std::to_string(GetCurrentThreadId()));
        EXPECT_LE(lines[i].size(), kLineCapacity);
    }
    EXPECT_EQ(JsonValue(Members(lines[1]), "msg"), "second \"quoted\"");
    EXPECT_EQ(JsonValue(Members(lines[2]), "cut"), "true");
}

// The sequence counts every record the channel tries to write, in either
// layout; the classic layout does not show it.
TEST_F(ChannelLayout, TheSequenceRunsOnAcrossAChangeOfLayout) {
    Write("classic\n");
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kLayout), 2));
    Write("json\n");
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kLayout), 1));
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kTimeStamps), 2));
    Write("classic again\n");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 34), "[2026-12-31T21:42:09:123 info  net");
    EXPECT_EQ(JsonValue(Members(lines[1]), "seq"), "2");
    EXPECT_EQ(lines[2].substr(0, 40), "[2026-12-31T21:42:09:123+05:30 info  net");
}

// Two handles that differ only in their last character, a quote and a
// backslash, read the same once escaped: the filter tells them apart, as
// it reads the message the host made.
TEST_F(ChannelLayout, TheConciseFilterReadsTheHostsMessage) {
    ASSERT_TRUE(channel.SetOption(static_cast<int32_t>(ChannelOption::kLayout), 2));
    channel.SetConciseMode(1);
    Write("pHandle:abcdefghijklmno\" first\n");
    Write("pHandle:abcdefghijklmno\" same\n");
    Write("pHandle:abcdefghijklmno\\ other\n");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(JsonValue(Members(lines[1]), "msg"), "pHandle:abcdefghijklmno\" same");
}

}  // namespace
}  // namespace Taquil
