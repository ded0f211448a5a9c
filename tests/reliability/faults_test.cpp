// The file system failing under a channel: its directory removed, a drive
// that does not exist, a directory where the log file should be. No call
// may crash or return anything but 0, and logging comes back by itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

class Faults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }
    std::string Channel() const {
        return std::string("fault-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Writes records first..first+count-1; returns the calls that did not
    // return 0.
    int WriteRecords(int first, int count) {
        int failed = 0;
        for (int seq = first; seq < first + count; ++seq) {
            if (dll.Write(4, Channel().c_str(), "faults_test.cpp", seq, "%s", Payload(0, seq).c_str()) != 0) ++failed;
        }
        return failed;
    }
    // The records of the files, in order, as one writer's numbers.
    std::vector<int> Numbers(const std::vector<std::string>& files, int& torn) {
        std::vector<int> numbers;
        torn = 0;
        for (const std::string& file : files) {
            for (const std::string& line : SplitLines(ReadFile(file))) {
                Record record;
                if (ParseLine(line, Channel(), record)) {
                    numbers.push_back(record.seq);
                } else {
                    ++torn;
                }
            }
        }
        return numbers;
    }
    static std::vector<int> Range(int first, int count) {
        std::vector<int> numbers;
        for (int i = first; i < first + count; ++i) numbers.push_back(i);
        return numbers;
    }
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
};

// The folder removed while the channel has no file open (a cleanup job
// between two records): the next record makes it again, as setting the
// path did, and goes on in "<path>.log", with no fallback number spent.
TEST_F(Faults, DirectoryRemovedWhileNoFileIsOpenComesBackWithTheNextRecord) {
    const std::string logs = dir / "logs";
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    EXPECT_EQ(WriteRecords(0, 10), 0);
    ASSERT_TRUE(FileExists(logs + "\\net.log"));

    // The open file keeps its folder; once the channel lets it go (the
    // same path set again), the folder can be removed under it.
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    ASSERT_TRUE(RemoveTree(logs));
    EXPECT_EQ(WriteRecords(10, 20), 0);
    EXPECT_EQ(ListDirectory(logs), std::vector<std::string>{"net.log"});
    int torn = 0;
    const std::vector<int> found = Numbers({logs + "\\net.log"}, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(found, Range(10, 20));
    Figure("directory removed: 30 calls returned 0, %d of the 20 lines after the removal found in net.log",
           static_cast<int>(found.size()));
}

// The folder removed between two records of a writing thread that finds
// no file open: not one record after the removal is lost.
TEST_F(Faults, DirectoryRemovedUnderAWritingThread) {
    const std::string logs = dir / "logs";
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    std::atomic<bool> stop{false};
    // While `hold` is set the writer waits between two records, so that the
    // channel can let go of its file and the directory go before the next.
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::atomic<int> written{0};
    std::atomic<int> failed{0};
    std::thread writer([&] {
        for (int seq = 0; !stop; ++seq) {
            while (hold && !stop) {
                holding = true;
                Sleep(1);
            }
            holding = false;
            failed += WriteRecords(seq, 1);
            written = seq + 1;
            Sleep(1);
        }
    });
    // The writer is stopped and joined however the test ends.
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } joined{stop, writer};
    while (written < 20) Sleep(1);
    // Let the channel go and remove the directory between two records.
    hold = true;
    while (!holding) Sleep(1);
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    const bool removed = RemoveTree(logs);
    const int missing_from = written;
    hold = false;
    ASSERT_TRUE(removed);
    while (written < missing_from + 100) Sleep(1);
    stop = true;
    writer.join();
    EXPECT_EQ(failed.load(), 0);

    // Every record from the removal on, whole, unbroken, in the folder made
    // again: the current file and its backups.
    std::vector<std::string> files = BackupsByAge(logs + "\\", "net");
    files.push_back(logs + "\\net.log");
    Sequences sequences(1);
    int torn = 0;
    ReadRecords(files, Channel(), sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckNewest(written), "");
    EXPECT_EQ(sequences.Found(), written - missing_from);
    Figure("directory removed under a writing thread at record %d: %d calls returned 0; %d of the %d lines "
           "after it found in net.log and %d backups, %d torn",
           missing_from, written.load(), sequences.Found(), written - missing_from,
           static_cast<int>(files.size()) - 1, torn);
}

// The folder removed while a small-limit channel has its file open (Linux
// lets it go under Wine; Windows would not): the records up to the next
// turnover go with the open file, and every record from the turnover on
// is in the folder made again, in both naming schemes.
TEST_F(Faults, DirectoryRemovedUnderAnOpenFileComesBackAtTheNextTurnover) {
    struct Case { int naming; bool current_file; };
    const Case cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.naming);
        const std::string channel = Channel() + std::to_string(c.naming);
        const std::string logs = dir / ("logs" + std::to_string(c.naming));
        dll.SetFileOptions(channel.c_str(), 999, c.naming);
        dll.SetPrintOptions(channel.c_str(), (logs + "\\net").c_str(), 1);
        dll.SetLogLevel(channel.c_str(), 6);
        constexpr int kBefore = 15;
        constexpr int kRecords = 80;
        for (int seq = 0; seq < kRecords; ++seq) {
            if (seq == kBefore) ASSERT_TRUE(RemoveTreeAsLinuxDoes(logs));
            EXPECT_EQ(dll.Write(4, channel.c_str(), "faults_test.cpp", seq, "%s", Payload(0, seq).c_str()), 0);
        }

        std::vector<std::string> files = BackupsByAge(logs + "\\", "net");
        if (c.current_file) files.push_back(logs + "\\net.log");
        Sequences sequences(1);
        int torn = 0;
        ReadRecords(files, channel, sequences, torn);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(sequences.CheckNewest(kRecords), "");
        // A file of 1 KiB holds fewer than 16 of these lines: the turnover
        // came within them.
        EXPECT_GE(sequences.Found(), kRecords - kBefore - 16);
        Figure("naming %d, folder removed under the open file at record %d: %d of the %d later lines found, "
               "from the next turnover on, in %d files", c.naming, kBefore, sequences.Found(),
               kRecords - kBefore, static_cast<int>(files.size()));
    }
}

TEST_F(Faults, PathOnAMissingDriveWritesNothingAndRecovers) {
    const DWORD drives = GetLogicalDrives();
    char letter = 'Q';
    while (letter <= 'Y' && (drives & (1u << (letter - 'A')))) ++letter;
    ASSERT_LE(letter, 'Y') << "no free drive letter";
    const std::string missing = std::string(1, letter) + ":\\logs\\net";

    EXPECT_EQ(dll.SetPrintOptions(Channel().c_str(), missing.c_str(), 7), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    EXPECT_EQ(WriteRecords(0, 20), 0);
    // The limit given with the failed path stays for the next one.
    EXPECT_EQ(dll.SetPrintOptions(Channel().c_str(), (dir / "net").c_str(), 0), 0);
    EXPECT_EQ(WriteRecords(20, 5), 0);
    int torn = 0;
    EXPECT_EQ(Numbers({dir / "net.log"}, torn), Range(20, 5));
    EXPECT_EQ(torn, 0);
    Figure("missing drive %c: 20 calls returned 0 and wrote nothing; 5 of 5 lines found after a good path",
           letter);
}

TEST_F(Faults, DirectoryNamedLikeTheLogFileBeforeTheFirstRecord) {
    // The first pass moves what it finds under the current name aside, a
    // directory as well as a file; the records then go to a new file.
    ASSERT_TRUE(CreateDirectoryA((dir / "net.log").c_str(), nullptr));
    WriteFile(dir / "net.log\\inside", "kept\n");
    dll.SetPrintOptions(Channel().c_str(), (dir / "net").c_str(), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    EXPECT_EQ(WriteRecords(0, 10), 0);

    std::vector<std::string> files;
    std::string moved;
    for (const std::string& name : ListDirectory(dir.path())) {
        if (DirectoryExists(dir / name)) {
            moved = name;
        } else {
            files.push_back(dir / name);
        }
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(ReadFile(dir / (moved + "\\inside")), "kept\n");
    int torn = 0;
    EXPECT_EQ(Numbers(files, torn), Range(0, 10));
    EXPECT_EQ(torn, 0);
    Figure("directory as log name at start: 10 calls returned 0, moved to %s, 10 lines found in %d file(s)",
           moved.c_str(), static_cast<int>(files.size()));
}

TEST_F(Faults, DirectoryNamedLikeTheLogFileAfterAChangeOfPath) {
    dll.SetPrintOptions(Channel().c_str(), (dir / "a\\net").c_str(), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    EXPECT_EQ(WriteRecords(0, 5), 0);
    // Only the channel's first pass moves a file aside: under the new path
    // the directory stays, and the records take the fallback name.
    ASSERT_TRUE(CreateDirectoryA((dir / "b").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir / "b\\net.log").c_str(), nullptr));
    dll.SetPrintOptions(Channel().c_str(), (dir / "b\\net").c_str(), 0);
    EXPECT_EQ(WriteRecords(5, 10), 0);
    EXPECT_TRUE(DirectoryExists(dir / "b\\net.log"));
    int torn = 0;
    EXPECT_EQ(Numbers({dir / "a\\net.log"}, torn), Range(0, 5));
    EXPECT_EQ(Numbers({dir / "b\\net0.log"}, torn), Range(5, 10));
    EXPECT_EQ(torn, 0);
    Figure("directory as log name after a path change: 15 calls returned 0, 10 of 10 lines in the fallback");
}

}  // namespace
}  // namespace TaquilTest
