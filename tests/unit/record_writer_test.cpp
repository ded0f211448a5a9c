// The record writer with a clock of the test's own: change of day, the size
// limit at its edge, the concise filter's drops.
#include <gtest/gtest.h>

#include <string>

#include "channel/log_channel.h"
#include "support/test_channel.h"
#include "support/test_files.h"

namespace Taquil {
namespace {

using TaquilTest::ListDirectory;
using TaquilTest::ReadFile;
using TaquilTest::SplitLines;
using TaquilTest::TempDir;

LocalTime g_now;
void TestClock(LocalTime& now) { now = g_now; }

class RecordWriter : public ::testing::Test {
protected:
    void SetUp() override { g_now = {2024, 3, 4, 23, 59, 59, 900}; }

    void Setup(int size_kb) {
        channel.SetSeams(ChannelSeams{TestClock});
        channel.SetPrintOptions((dir / "net").c_str(), size_kb);
        channel.SetLevel(6);
    }
    void Write(const char* format, ...) {
        va_list args;
        va_start(args, format);
        channel.WriteRecord(4, "C:\\src\\w.cpp", 7, "net", format, args);
        va_end(args);
    }
    std::string Current() const { return ReadFile(dir / "net.log"); }

    TempDir dir;
    TaquilTest::TestChannel channel;
};

TEST_F(RecordWriter, WithoutALimitTheFirstRecordOfANewDayReopens) {
    Setup(4194304);  // 4194304 KiB is 2^32 bytes: no size limit
    Write("before midnight\n");
    Write("still the 4th\n");
    g_now = {2024, 3, 5, 0, 0, 0, 100};
    Write("after midnight\n");

    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log", "net.log_2024-03-05_0"}));
    const auto old_day = SplitLines(ReadFile(dir / "net.log_2024-03-05_0"));
    ASSERT_EQ(old_day.size(), 2u);
    EXPECT_NE(old_day[0].find("[2024-03-04T23:59:59:900 info  net w.cpp:7] "), std::string::npos);
    EXPECT_NE(old_day[1].find("still the 4th\n"), std::string::npos);
    const auto new_day = SplitLines(Current());
    ASSERT_EQ(new_day.size(), 1u);
    EXPECT_NE(new_day[0].find("[2024-03-05T00:00:00:100 info  net w.cpp:7] "), std::string::npos);

    // The new file is the 5th's: the rest of that day goes on in it.
    g_now = {2024, 3, 5, 23, 59, 59, 999};
    Write("still the 5th\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);
    EXPECT_EQ(SplitLines(Current()).size(), 2u);
}

TEST_F(RecordWriter, WithALimitTheSameFileGoesOnAcrossDays) {
    Setup(0);
    Write("before midnight\n");
    g_now = {2024, 3, 5, 0, 0, 0, 100};
    Write("after midnight\n");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log"}));
    EXPECT_EQ(SplitLines(Current()).size(), 2u);
}

TEST_F(RecordWriter, RotatesOnlyOnceTheFileIsOverTheLimit) {
    Setup(1);  // 1024 bytes
    Write("x");
    const size_t header = Current().size() - 1;
    Write("%s", std::string(1024 - Current().size() - header, 'f').c_str());
    ASSERT_EQ(Current().size(), 1024u);

    Write("at the limit: still this file\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 1u);
    EXPECT_GT(Current().size(), 1024u);

    Write("over the limit: a fresh file\n");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log", "net.log_2024-03-04_0"}));
    EXPECT_EQ(Current().substr(header), "over the limit: a fresh file\n");
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-04_0").size(), 1024u + header + 30);
}

TEST_F(RecordWriter, ADroppedRecordNeitherRotatesNorWrites) {
    Setup(1);
    Write("%s pHandle:AAAAAAAAAAAAAAAA\n", std::string(2000, 'a').c_str());
    channel.SetConciseMode(1);
    Write("pHandle:AAAAAAAAAAAAAAAA ok\n");  // the reference: passes, rotates
    ASSERT_EQ(ListDirectory(dir.path()).size(), 2u);
    Write("%s\n", std::string(1100, 'b').c_str());  // grows the new file over the limit
    const std::string before = Current();

    Write("pHandle:BBBBBBBBBBBBBBBB dropped\n");
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u) << "a dropped record does not rotate";
    // But its handle is latched: a record naming none is dropped after it.
    Write("no handle\n");
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);

    Write("pHandle:AAAAAAAAAAAAAAAA back\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 3u);
    EXPECT_NE(Current().find("back\n"), std::string::npos);
}

// A disk that fills up: WriteFile writes only the first g_room bytes of
// the next write, and reports success or failure as g_reports_success
// says; the writes after it are whole again.
constexpr DWORD kRoomForAll = MAXDWORD;
DWORD g_room = kRoomForAll;
bool g_reports_success = true;
BOOL WINAPI FullDiskWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    if (g_room == kRoomForAll) return ::WriteFile(file, data, size, written, nullptr);
    const BOOL wrote = ::WriteFile(file, data, size < g_room ? size : g_room, written, nullptr);
    g_room = kRoomForAll;
    return g_reports_success ? wrote : FALSE;
}

TEST_F(RecordWriter, AShortOrFailedWriteLeavesNoPartOfTheLine) {
    struct Case { const char* what; DWORD room; bool reports_success; };
    const Case cases[] = {
        {"part written, success reported", 96, true},
        {"part written, failure reported", 96, false},
        {"nothing written, failure reported", 0, false},
    };
    for (const Case& c : cases) {
        TempDir case_dir;
        TaquilTest::TestChannel case_channel;
        case_channel.SetSeams(ChannelSeams{TestClock, FullDiskWrite});
        case_channel.SetPrintOptions((case_dir / "net").c_str(), 1);
        case_channel.SetLevel(6);
        auto write = [&case_channel](const char* message) {
            auto call = [&](const char* format, ...) {
                va_list args;
                va_start(args, format);
                case_channel.WriteRecord(4, "w.cpp", 7, "net", format, args);
                va_end(args);
            };
            call("%s", message);
        };
        const std::string first = "first " + std::string(150, 'a') + "\n";
        const std::string lost = "lost " + std::string(150, 'b') + "\n";
        const std::string after = "after " + std::string(150, 'c') + "\n";
        write(first.c_str());
        const std::string before = ReadFile(case_dir / "net.log");
        g_room = c.room;
        g_reports_success = c.reports_success;
        write(lost.c_str());
        EXPECT_EQ(ReadFile(case_dir / "net.log"), before) << c.what;

        // Space is back: the next record is a line of its own.
        write(after.c_str());
        const auto lines = SplitLines(ReadFile(case_dir / "net.log"));
        ASSERT_EQ(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[0].substr(lines[0].size() - first.size()), first) << c.what;
        EXPECT_EQ(lines[1].substr(lines[1].size() - after.size()), after) << c.what;
        EXPECT_EQ(lines[0].size() + lines[1].size(), TaquilTest::FileSizeLow(case_dir / "net.log")) << c.what;

        // The size the channel counts is the file's: filled to the limit
        // exactly, the file takes one more record, and turns over after it.
        const size_t size = ReadFile(case_dir / "net.log").size();
        case_channel.WriteLineOf(g_now, 1024 - size);
        ASSERT_EQ(ReadFile(case_dir / "net.log").size(), 1024u) << c.what;
        write("at the limit\n");
        EXPECT_EQ(ListDirectory(case_dir.path()).size(), 1u) << c.what;
        write("over the limit\n");
        EXPECT_EQ(ListDirectory(case_dir.path()).size(), 2u) << c.what;
    }
}

// A channel as the registry creates it writes nothing until it has both a
// path and a threshold that lets records through, and then filters nothing.
TEST_F(RecordWriter, ANewChannelWritesNothingUntilItHasAPathAndAThreshold) {
    const TaquilTest::CurrentDirectory inside(dir.path());
    Write("no path, threshold 0\n");
    channel.SetLevel(6);
    Write("no path\n");
    EXPECT_TRUE(ListDirectory(dir.path()).empty()) << "no file is created without a path";

    channel.SetPrintOptions((dir / "net").c_str(), 0);
    channel.SetLevel(0);
    Write("threshold 0\n");
    EXPECT_TRUE(ListDirectory(dir.path()).empty()) << "no file is created below the threshold";

    channel.SetLevel(6);
    Write("pHandle:AAAAAAAAAAAAAAAA\n");
    Write("pHandle:BBBBBBBBBBBBBBBB\n");
    const auto lines = SplitLines(Current());
    ASSERT_EQ(lines.size(), 2u) << "both handles are written: concise mode starts off";
    EXPECT_NE(lines[1].find("pHandle:BBBBBBBBBBBBBBBB"), std::string::npos);
}

}  // namespace
}  // namespace Taquil
