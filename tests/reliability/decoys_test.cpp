// Files named like a channel's log that are not its backups, beside real
// backups: rotation after rotation leaves them alone and keeps the count.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

// Names that the directory search "net.log*" may return (by long or 8.3
// short name, ignoring case) or that merely look alike; none is a backup.
const char* const kDecoys[] = {
    "net.log1",
    "net.logs",
    "net.log.old",
    "NET.LOG_2019-01-01_3",
    "Net.Log_2019-01-02_4",
    "NET.log_2019-01-03_1",
    "netlog_2019-01-01_0",
    "net2.log_2019-01-01_0",
    "xnet.log_2019-01-01_1",
    "net.lo_2019-01-01_2",
};

int SearchMatches(const std::string& pattern) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return count;
}

TEST(Decoys, AreNeverDeletedOrRenamedAndTheCountStaysRight) {
    TempDir dir;
    TaquilDll dll;
    ASSERT_TRUE(dll.ok()) << dll.error();
    // Decoys older than everything, so that a rotation that took one for a
    // backup would delete it first.
    int64_t time = 1546300800;  // 2019-01-01
    for (const char* name : kDecoys) {
        WriteFile(dir / name, std::string("decoy ") + name + "\n");
        SetModifiedTime(dir / name, time++);
    }
    const char* const old_backups[] = {"net.log_2020-01-01_0", "net.log_2020-01-02_1"};
    for (const char* name : old_backups) {
        WriteFile(dir / name, "old backup\n");
        SetModifiedTime(dir / name, time++);
    }
    const int found_by_search = SearchMatches(dir / "net.log*");

    constexpr int kRecords = 150;  // some twelve rotations at 1 KiB
    const std::string channel = "decoys";
    dll.SetPrintOptions(channel.c_str(), (dir / "net").c_str(), 1);
    dll.SetLogLevel(channel.c_str(), 6);
    int failed = 0;
    for (int seq = 0; seq < kRecords; ++seq) {
        failed += dll.Write(4, channel.c_str(), "decoys_test.cpp", seq, "%s", Payload(0, seq).c_str()) != 0;
    }
    EXPECT_EQ(failed, 0);

    int decoys_intact = 0;
    for (const char* name : kDecoys) {
        const bool intact = ReadFile(dir / name) == std::string("decoy ") + name + "\n";
        EXPECT_TRUE(intact) << name;
        decoys_intact += intact;
    }
    // What is left besides the decoys: five backups and the current file.
    std::vector<std::string> backups = BackupsByAge(dir.path(), "net");
    EXPECT_EQ(backups.size(), 5u);
    std::vector<std::string> others;
    for (const std::string& name : ListDirectory(dir.path())) {
        const bool decoy = std::find_if(std::begin(kDecoys), std::end(kDecoys), [&](const char* d) {
                               return name == d;
                           }) != std::end(kDecoys);
        if (!decoy && name.compare(0, 8, "net.log_") != 0) others.push_back(name);
    }
    EXPECT_EQ(others, std::vector<std::string>{"net.log"});

    backups.push_back(dir / "net.log");
    Sequences sequences(1);
    int torn = 0;
    ReadRecords(backups, channel, sequences, torn);
    EXPECT_EQ(torn, 0);  // the older backups went first
    EXPECT_EQ(sequences.CheckNewest(kRecords), "");
    Figure("decoys: %d of %d intact (%d entries found by the search before), %d backups kept, "
           "%d lines written, %d newest kept, %d torn",
           decoys_intact, static_cast<int>(std::size(kDecoys)), found_by_search,
           static_cast<int>(backups.size()) - 1, kRecords, sequences.Found(), torn);
}

}  // namespace
}  // namespace TaquilTest
