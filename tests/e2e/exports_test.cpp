// The DLL as a host uses it: exports by name and ordinal, result codes,
// records written through the stdcall Log functions.
#include <gtest/gtest.h>

#include <string>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

// Loads the DLL for each test, since gtest builds a new fixture object per test. Tests then use
// `dll` and `dir` without checks of their own.
class Exports : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a DLL that
    // did not load.
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }
    // A channel name of this test's own.
    std::string Channel(const char* suffix = "") const {
        // The running test's name keeps channels of different tests apart. The suffix separates
        // several channels within one test.
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
    }
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
};

// Only a null name given to SetPrintOptions yields 1. A null path, a negative level and a null
// name for the other two setters all yield 0.
TEST_F(Exports, ResultCodesOfTheSettingsFunctions) {
    const std::string name = Channel();
    EXPECT_EQ(dll.SetPrintOptions(nullptr, (dir / "x").c_str(), 1), 1);
    EXPECT_EQ(dll.SetPrintOptions(name.c_str(), nullptr, 100), 0);
    EXPECT_EQ(dll.SetPrintOptions(name.c_str(), (dir / "x").c_str(), 0), 0);
    EXPECT_EQ(dll.SetLogLevel(nullptr, 3), 0);
    EXPECT_EQ(dll.SetLogLevel(name.c_str(), -1), 0);
    EXPECT_EQ(dll.EnableConciseMode(nullptr, 1), 0);
    EXPECT_EQ(dll.EnableConciseMode(name.c_str(), 0), 0);
    EXPECT_EQ(dll.EnableConciseMode(nullptr, 0), 0);
}

TEST_F(Exports, NullNameOrFormatReturnsOneAndWritesNothing) {
    const std::string name = Channel();
    for (int severity = 1; severity <= 6; ++severity) {
        EXPECT_EQ(dll.Write(severity, nullptr, "f.cpp", 1, "x"), 1);
        EXPECT_EQ(dll.Write(severity, name.c_str(), "f.cpp", 1, nullptr), 1);
    }
    // The null format created no channel: a broadcast does not reach it,
    // so once the channel is made it still has threshold 0.
    dll.SetLogLevel(nullptr, 6);
    // The channel first comes into being here, after the broadcast of level 6. Had the null-format
    // calls created it earlier, the broadcast would have raised its threshold and the record below
    // would make net.log.
    dll.SetPrintOptions(name.c_str(), (dir / "net").c_str(), 0);
    EXPECT_EQ(dll.Write(4, name.c_str(), "f.cpp", 1, "x\n"), 0);
    EXPECT_FALSE(FileExists(dir / "net.log"));
}

TEST_F(Exports, SeverityAgainstThreshold) {
    // Runs one step past the severities' neighbours at both ends, from -1 to 7. Adding 1 turns
    // that into the suffixes 0 to 8, so each threshold gets its own channel and file.
    for (int threshold = -1; threshold <= 7; ++threshold) {
        const std::string name = Channel(std::to_string(threshold + 1).c_str());
        const std::string stem = dir / name;
        dll.SetPrintOptions(name.c_str(), stem.c_str(), 0);
        dll.SetLogLevel(name.c_str(), threshold);
        std::string expected;
        for (int severity = 1; severity <= 6; ++severity) {
            // A record above the threshold is dropped but still returns 0, so the result code
            // cannot tell a host whether it was written.
            EXPECT_EQ(dll.Write(severity, name.c_str(), "f.cpp", severity, "s%d\n", severity), 0);
            // Threshold 3 expects s1, s2 and s3; -1 and 0 expect nothing; 6 and 7 expect all six.
            if (severity <= threshold) expected += "s" + std::to_string(severity) + "\n";
        }
        std::string messages;
        for (const std::string& line : SplitLines(ReadFile(stem + ".log"))) {
            // The first ", " ends the thread part, so the comparison leaves out the time, which
            // differs from run to run.
            messages += line.substr(line.find(", ") + 2);
        }
        EXPECT_EQ(messages, expected) << "threshold " << threshold;
        // The file appears with the first record written, not when the options are set.
        EXPECT_EQ(FileExists(stem + ".log"), threshold >= 1);
    }
}

TEST_F(Exports, LineFormat) {
    const std::string name = Channel();
    dll.SetPrintOptions(name.c_str(), (dir / "net").c_str(), 0);
    dll.SetLogLevel(name.c_str(), 6);
    // The base name starts after the last separator of either kind, so this mixed path gives
    // "socket".
    dll.Write(3, name.c_str(), "C:\\src\\io/socket", 120, "connection %s\n", "lost");
    dll.Write(4, name.c_str(), "C:\\src\\", 7, "no base");
    dll.Write(4, name.c_str(), nullptr, 8, " and on\n");
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "net.log"));
    ASSERT_EQ(lines.size(), 2u);

    const std::string tid = "tid:" + std::to_string(GetCurrentThreadId()) + ", ";
    // [YYYY-MM-DDTHH:MM:SS:mmm warn  <name> socket:120] tid:N, connection lost
    const std::string& first = lines[0];
    // The opening bracket and the 23-character time fill indexes 0 to 23, so the text after them
    // starts at 24. This check keeps the substr calls below in range.
    ASSERT_GT(first.size(), 25u);
    EXPECT_EQ(first[0], '[');
    EXPECT_EQ(first.substr(5, 1) + first.substr(8, 1) + first.substr(11, 1), "--T");
    EXPECT_EQ(first.substr(14, 1) + first.substr(17, 1) + first.substr(20, 1), ":::");
    EXPECT_EQ(first.substr(24), " warn  " + name + " socket:120] " + tid + "connection lost\n");
    // Two records without line ends share a line; an empty base name and a
    // null source file leave only ":<line>".
    EXPECT_NE(lines[1].find(" info  " + name + " :7] " + tid + "no base["), std::string::npos);
    EXPECT_NE(lines[1].find(" info  " + name + " :8] " + tid + " and on\n"), std::string::npos);
}

TEST_F(Exports, MessageFillsTheLineExactlyOrIsCut) {
    const std::string name = Channel();
    dll.SetPrintOptions(name.c_str(), (dir / "net").c_str(), 0);
    dll.SetLogLevel(name.c_str(), 6);
    dll.Write(4, name.c_str(), "f.cpp", 1, "probe");
    // Takes off the 5 bytes of "probe" to get the header's length. The later records must keep the
    // same channel, source, line number and thread, or their headers would differ in length.
    const size_t prefix = ReadFile(dir / "net.log").size() - 5;
    const size_t room = 4093 - prefix;
    const std::string exact(room, 'e');
    const std::string longer(room + 1, 'l');
    dll.SetPrintOptions(name.c_str(), (dir / "exact").c_str(), 0);
    dll.Write(4, name.c_str(), "f.cpp", 1, "%s", exact.c_str());
    // A new path sends the channel's next record to a new file, so each file holds one record and
    // its size is that line's length.
    dll.SetPrintOptions(name.c_str(), (dir / "longer").c_str(), 0);
    dll.Write(4, name.c_str(), "f.cpp", 1, "%s", longer.c_str());
    const std::string a = ReadFile(dir / "exact.log");
    const std::string b = ReadFile(dir / "longer.log");
    EXPECT_EQ(a.size(), 4093u);
    EXPECT_EQ(a.substr(prefix), exact);
    EXPECT_EQ(b.size(), 4093u);
    EXPECT_EQ(b.substr(prefix), longer.substr(0, room));
}

TEST_F(Exports, RotatesOnlyOnceTheFileIsOverTheLimit) {
    const std::string name = Channel();
    dll.SetPrintOptions(name.c_str(), (dir / "net").c_str(), 1);  // 1024 bytes
    dll.SetLogLevel(name.c_str(), 6);
    dll.Write(4, name.c_str(), "f.cpp", 1, "x");
    const size_t header = ReadFile(dir / "net.log").size() - 1;
    // Two headers, the "x" and this filler add up to 1024. With a header of 60 bytes the filler is
    // 903: 60 + 1 + 60 + 903.
    dll.Write(4, name.c_str(), "f.cpp", 1, "%s", std::string(1024 - 1 - 2 * header, 'f').c_str());
    ASSERT_EQ(ReadFile(dir / "net.log").size(), 1024u);

    // The size is checked before the write, so this record is appended and takes the file past the
    // limit. The next one finds it over and rotates.
    dll.Write(4, name.c_str(), "f.cpp", 1, "at the limit\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 1u) << "a file of exactly the limit is not rotated";
    dll.Write(4, name.c_str(), "f.cpp", 1, "over the limit\n");
    const std::vector<std::string> files = ListDirectory(dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(ReadFile(dir / "net.log").substr(header), "over the limit\n");
    // The rotated file keeps the 1024 bytes plus one header and the 13 bytes of "at the limit\n".
    // Reading it as files[1] relies on net.log being listed first.
    EXPECT_EQ(ReadFile(dir / files[1]).size(), 1024u + header + 13);
}

TEST_F(Exports, ADroppedRecordNeitherRotatesNorWrites) {
    const std::string name = Channel();
    dll.SetPrintOptions(name.c_str(), (dir / "net").c_str(), 1);
    dll.SetLogLevel(name.c_str(), 6);
    dll.EnableConciseMode(name.c_str(), 1);
    // Sets the handle that concise mode follows from here on, and its 1100 letters put the file
    // over 1024 bytes, so the next record written must rotate.
    dll.Write(4, name.c_str(), "f.cpp", 1, "pHandle:AAAAAAAAAAAAAAAA %s\n", std::string(1100, 'a').c_str());
    const std::string before = ReadFile(dir / "net.log");
    ASSERT_GT(before.size(), 1024u);

    EXPECT_EQ(dll.Write(4, name.c_str(), "f.cpp", 1, "pHandle:BBBBBBBBBBBBBBBB\n"), 0);
    EXPECT_EQ(dll.Write(4, name.c_str(), "f.cpp", 1, "no handle, still dropped\n"), 0);
    EXPECT_EQ(ReadFile(dir / "net.log"), before);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 1u) << "dropped records do not rotate";

    // Names the followed handle again, so it is written and does rotate. This shows that the two
    // records before it left the file unrotated because they were dropped, not because the limit
    // was not reached.
    dll.Write(4, name.c_str(), "f.cpp", 1, "pHandle:AAAAAAAAAAAAAAAA again\n");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);
    EXPECT_NE(ReadFile(dir / "net.log").find("again\n"), std::string::npos);
}

// Only the low byte of `enable` counts: 256 switches concise mode off.
// Seen by its effect: in concise mode a record naming a second handle is
// dropped, with concise mode off it is written.
TEST_F(Exports, OnlyTheLowByteOfEnableCounts) {
    // 256, 512 and -256 end in a zero byte and count as off; 257 ends in 01 and -1 in FF, so both
    // count as on.
    const struct {
        int enable;
        bool concise;
    } cases[] = {{0, false}, {1, true}, {2, true}, {255, true}, {256, false},
                 {257, true}, {512, false}, {-256, false}, {-1, true}};
    for (const auto& c : cases) {
        // A channel per value, so that no handle followed in an earlier case decides which records
        // pass in this one.
        const std::string name = Channel(std::to_string(c.enable).c_str());
        const std::string stem = dir / name;
        dll.SetPrintOptions(name.c_str(), stem.c_str(), 0);
        dll.SetLogLevel(name.c_str(), 6);
        EXPECT_EQ(dll.EnableConciseMode(name.c_str(), c.enable), 0);
        dll.Write(4, name.c_str(), "f.cpp", 1, "pHandle:AAAAAAAAAAAAAAAA first\n");
        dll.Write(4, name.c_str(), "f.cpp", 1, "pHandle:BBBBBBBBBBBBBBBB second\n");
        const bool second_written = ReadFile(stem + ".log").find("second") != std::string::npos;
        EXPECT_EQ(second_written, !c.concise) << "enable " << c.enable;
    }
}

TEST_F(Exports, ChannelWithoutAFileStillReturnsZero) {
    const std::string name = Channel();
    // Directories occupy both names, and neither can be opened as a log file.
    CreateDirectoryA((dir / "taken.log").c_str(), nullptr);
    CreateDirectoryA((dir / "taken0.log").c_str(), nullptr);
    dll.SetPrintOptions(name.c_str(), (dir / "taken").c_str(), 0);
    dll.SetLogLevel(name.c_str(), 6);
    for (int severity = 1; severity <= 6; ++severity) {
        // The record is lost, yet the host sees the same 0 as for one that was written.
        EXPECT_EQ(dll.Write(severity, name.c_str(), "f.cpp", 1, "lost\n"), 0);
    }
}

}  // namespace
}  // namespace TaquilTest
