// The number of files a channel keeps and how it names them, through the
// DLL: counts from 1 to past 99 in the renaming scheme, and the direct
// scheme, which writes every file under its final name, never renames one
// and never uses a name twice, across reloads of the DLL, and numbers its
// files past a stray one of any length.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int kLimitKb = 1;
constexpr size_t kLimitBytes = 1024;
constexpr size_t kLongestLine = 256;
constexpr int kRenamed = 1;
constexpr int kDirect = 2;

// The files of stem `stem` in `directory`: the current "<stem>.log" and
// those named "<stem>.log_..." (bare names).
struct Files {
    bool current = false;
    std::vector<std::string> numbered;
};

Files ListFiles(const std::string& directory, const std::string& stem) {
    Files files;
    for (const std::string& name : ListDirectory(directory)) {
        if (name == stem + ".log") files.current = true;
        if (name.compare(0, stem.size() + 5, stem + ".log_") == 0) files.numbered.push_back(name);
    }
    return files;
}

// The number that ends a dated name.
int NumberOf(const std::string& name) { return std::atoi(name.c_str() + name.rfind('_') + 1); }

class FileOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll->ok()) << dll->error();
        ASSERT_NE(dll->SetFileOptions, nullptr);
    }

    void Open(const std::string& channel, int backups, int naming) {
        ASSERT_EQ(dll->SetPrintOptions(channel.c_str(), (dir / "net").c_str(), kLimitKb), 0);
        ASSERT_EQ(dll->SetLogLevel(channel.c_str(), 6), 0);
        ASSERT_EQ(dll->SetFileOptions(channel.c_str(), backups, naming), 0);
    }

    void Write(const std::string& channel, int first, int count) {
        for (int seq = first; seq < first + count; ++seq) {
            ASSERT_EQ(dll->Write(4, channel.c_str(), "file_options_test.cpp", seq, "%s", Payload(0, seq).c_str()), 0);
        }
    }

    // Every record of the numbered files (oldest first by number) and the
    // current file: none torn, and the newest `count` unbroken up to the last.
    void ExpectNewestRecords(const std::string& channel, int count, int at_least) {
        Files files = ListFiles(dir.path(), "net");
        std::sort(files.numbered.begin(), files.numbered.end(),
                  [](const std::string& a, const std::string& b) { return NumberOf(a) < NumberOf(b); });
        std::vector<std::string> paths;
        for (const std::string& name : files.numbered) paths.push_back(dir / name);
        if (files.current) paths.push_back(dir / "net.log");
        Sequences sequences(1);
        int torn = 0;
        ReadRecords(paths, channel, sequences, torn);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(sequences.CheckNewest(count), "");
        EXPECT_GE(sequences.Found(), at_least);
    }

    TempDir dir;
    std::unique_ptr<TaquilDll> dll{new TaquilDll};
};

// In the renaming scheme the count bounds the backups, and numbers past 99
// are read whole: the count holds at 120.
TEST_F(FileOptions, TheCountBoundsTheBackupsOfTheRenamingScheme) {
    // About thirteen records fill a file.
    struct Case { int backups; int records; };
    const Case cases[] = {{1, 48}, {5, 112}, {12, 224}, {120, 1952}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backups);
        TempDir case_dir;
        const std::string channel = "Count" + std::to_string(c.backups);
        ASSERT_EQ(dll->SetPrintOptions(channel.c_str(), (case_dir / "net").c_str(), kLimitKb), 0);
        ASSERT_EQ(dll->SetLogLevel(channel.c_str(), 6), 0);
        ASSERT_EQ(dll->SetFileOptions(channel.c_str(), c.backups, kRenamed), 0);
        size_t most = 0;
        for (int seq = 0; seq < c.records; ++seq) {
            ASSERT_EQ(dll->Write(4, channel.c_str(), "f.cpp", seq, "%s", Payload(0, seq).c_str()), 0);
            const Files files = ListFiles(case_dir.path(), "net");
            ASSERT_LE(files.numbered.size(), static_cast<size_t>(c.backups)) << "after record " << seq;
            most = std::max(most, files.numbered.size());
        }
        EXPECT_EQ(most, static_cast<size_t>(c.backups));
        // Every record is in the current file or a backup but the oldest.
        std::vector<std::string> paths = BackupsByAge(case_dir.path(), "net");
        paths.push_back(case_dir / "net.log");
        Sequences sequences(1);
        int torn = 0;
        ReadRecords(paths, channel, sequences, torn);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(sequences.CheckNewest(c.records), "");
        EXPECT_GE(sequences.Found(), c.backups * 10);
        // The channel lets go of the case's folder before it is removed.
        dll->SetPrintOptions(channel.c_str(), (dir / "parked").c_str(), 0);
    }
}

// A null name reaches every existing channel; a value out of range keeps
// the present one.
TEST_F(FileOptions, ANullNameReachesEveryChannelAndOutOfRangeKeeps) {
    const std::string stems[] = {"a", "b"};
    for (const std::string& stem : stems) {
        ASSERT_EQ(dll->SetPrintOptions(("All" + stem).c_str(), (dir / stem).c_str(), kLimitKb), 0);
        ASSERT_EQ(dll->SetLogLevel(("All" + stem).c_str(), 6), 0);
    }
    ASSERT_EQ(dll->SetFileOptions(nullptr, 2, kDirect), 0);
    // Out of range: both kept.
    ASSERT_EQ(dll->SetFileOptions(nullptr, 0, 0), 0);
    ASSERT_EQ(dll->SetFileOptions(nullptr, 1000, 3), 0);
    ASSERT_EQ(dll->SetFileOptions(nullptr, -1, -1), 0);
    for (const std::string& stem : stems) {
        for (int seq = 0; seq < 40; ++seq) {
            ASSERT_EQ(dll->Write(4, ("All" + stem).c_str(), "f.cpp", seq, "%s", Payload(0, seq).c_str()), 0);
        }
        const Files files = ListFiles(dir.path(), stem);
        EXPECT_FALSE(files.current) << "the direct scheme writes no " << stem << ".log";
        EXPECT_EQ(files.numbered.size(), 3u) << stem << ": two kept besides the one written";
    }
}

// The direct scheme: numbered files of today from 0 up, none ever renamed
// (a closed file keeps its name and its content), none named twice, the
// count kept; a reload of the DLL (a new run) goes on from the highest
// number and leaves the earlier files as they are.
TEST_F(FileOptions, TheDirectSchemeNeverRenamesAndNeverReusesAName) {
    const std::string today = "net.log_" + Today() + "_";
    constexpr int kBackups = 4;
    std::map<std::string, std::string> closed;  // name -> content once it was closed
    std::vector<std::string> ever;               // every name seen, in order of appearance
    int seq = 0;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        if (run > 0) {
            dll.reset();
            dll.reset(new TaquilDll);
            ASSERT_TRUE(dll->ok());
        }
        Open("Direct", kBackups, kDirect);
        for (int i = 0; i < 60; ++i, ++seq) {
            Write("Direct", seq, 1);
            Files files = ListFiles(dir.path(), "net");
            ASSERT_FALSE(files.current) << "after record " << seq;
            ASSERT_LE(files.numbered.size(), static_cast<size_t>(kBackups + 1)) << "after record " << seq;
            std::sort(files.numbered.begin(), files.numbered.end(),
                      [](const std::string& a, const std::string& b) { return NumberOf(a) < NumberOf(b); });
            const std::string newest = files.numbered.back();
            ASSERT_LE(ReadFile(dir / newest).size(), kLimitBytes + kLongestLine);
            for (const std::string& name : files.numbered) {
                ASSERT_EQ(name.compare(0, today.size(), today), 0) << name;
                if (std::find(ever.begin(), ever.end(), name) == ever.end()) {
                    // A new name is above every name seen before.
                    if (!ever.empty()) {
                        ASSERT_GT(NumberOf(name), NumberOf(ever.back())) << name;
                    }
                    ever.push_back(name);
                }
                const std::string content = ReadFile(dir / name);
                if (name != newest) {
                    auto known = closed.find(name);
                    if (known == closed.end()) {
                        closed[name] = content;
                    } else {
                        ASSERT_EQ(content, known->second) << name << " changed after it was closed";
                    }
                }
            }
            // A name that went never comes back.
            for (const auto& entry : closed) {
                if (!FileExists(dir / entry.first)) {
                    ASSERT_TRUE(std::find(files.numbered.begin(), files.numbered.end(), entry.first) ==
                                files.numbered.end());
                }
            }
        }
    }
    EXPECT_GE(NumberOf(ever.back()), 12);
    ExpectNewestRecords("Direct", seq, kBackups * 4);
}

// A current file left by the renaming scheme is moved aside once when a
// channel of the direct scheme starts; from then on no file is renamed.
TEST_F(FileOptions, TheDirectSchemeMovesAnEarlierCurrentFileAsideOnce) {
    const std::string today = "net.log_" + Today() + "_";
    WriteFile(dir / "net.log", "left by the renaming scheme\n");
    Open("Aside", 5, kDirect);
    Write("Aside", 0, 1);
    const Files files = ListFiles(dir.path(), "net");
    EXPECT_FALSE(files.current);
    ASSERT_EQ(files.numbered, (std::vector<std::string>{today + "0", today + "1"}));
    EXPECT_EQ(ReadFile(dir / (today + "0")), "left by the renaming scheme\n");
    DeleteFileA((dir / (today + "0")).c_str());
    Write("Aside", 1, 30);
    ExpectNewestRecords("Aside", 31, 20);
}

// A stray file of today numbered 999999999: the direct scheme numbers its
// files on past it, in ten digits, counts it and deletes it as the oldest,
// and goes on writing long after the 64 names one open tries.
TEST_F(FileOptions, AStrayNineDigitNumberNeverStopsTheDirectScheme) {
    const std::string today = "net.log_" + Today() + "_";
    WriteFile(dir / (today + "999999999"), "stray\n");
    Open("Stray", 5, kDirect);
    Write("Stray", 0, 300);
    const Files files = ListFiles(dir.path(), "net");
    EXPECT_EQ(files.numbered.size(), 6u);
    for (const std::string& name : files.numbered) {
        EXPECT_EQ(name.compare(0, today.size(), today), 0) << name;
        EXPECT_GT(NumberOf(name), 1000000010) << name;
    }
    ExpectNewestRecords("Stray", 300, 5 * 10);
}

}  // namespace
}  // namespace TaquilTest
