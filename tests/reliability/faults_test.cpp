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

TEST_F(Faults, DirectoryRemovedWhileWritingThenBackAgain) {
    const std::string logs = dir / "logs";
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    dll.SetLogLevel(Channel().c_str(), 6);
    EXPECT_EQ(WriteRecords(0, 10), 0);
    ASSERT_TRUE(FileExists(logs + "\\net.log"));

    // The open file keeps its directory; once the channel lets it go (the
    // same path set again), the directory can be removed under it.
    dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
    RemoveTree(logs);
    ASSERT_FALSE(DirectoryExists(logs));
    EXPECT_EQ(WriteRecords(10, 10), 0);
    EXPECT_FALSE(DirectoryExists(logs));

    ASSERT_TRUE(CreateDirectoryA(logs.c_str(), nullptr));
    EXPECT_EQ(WriteRecords(20, 10), 0);
    // Each record that found no directory used up one fallback number; the
    // first record after it opens the last fallback tried.
    const std::vector<std::string> names = ListDirectory(logs);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "net9.log");
    int torn = 0;
    const std::vector<int> found = Numbers({logs + "\\" + names[0]}, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(found, Range(20, 10));
    Figure("directory removed: 30 calls returned 0, 10 lines while it was missing were dropped, "
           "%d of 10 lines after its return found in %s", static_cast<int>(found.size()), names[0].c_str());
}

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
    int attempts = 0;
    while (DirectoryExists(logs) && attempts < 50) {
        ++attempts;
        hold = true;
        while (!holding) Sleep(1);
        dll.SetPrintOptions(Channel().c_str(), (logs + "\\net").c_str(), 0);
        RemoveTree(logs);
        hold = false;
    }
    ASSERT_FALSE(DirectoryExists(logs)) << attempts << " attempts";
    const int missing_from = written;
    Sleep(50);
    ASSERT_TRUE(CreateDirectoryA(logs.c_str(), nullptr));
    const int back_from = written;
    // The writer finds the directory again by itself.
    const DWORD start = GetTickCount();
    while (ListDirectory(logs).empty() && GetTickCount() - start < 10000) Sleep(10);
    Sleep(200);
    stop = true;
    writer.join();
    EXPECT_EQ(failed.load(), 0);

    // What came after the directory's return: the newest records, whole,
    // unbroken, in the fallback file and its backups.
    const std::vector<std::string> names = ListDirectory(logs);
    ASSERT_FALSE(names.empty());
    std::vector<std::string> files;
    std::string current;
    for (const std::string& name : names) {
        if (name.find(".log_") == std::string::npos) current = logs + "\\" + name;
    }
    ASSERT_FALSE(current.empty());
    const std::string stem = current.substr(logs.size() + 1, current.size() - logs.size() - 5);
    files = BackupsByAge(logs + "\\", stem);
    files.push_back(current);
    Sequences sequences(1);
    int torn = 0;
    ReadRecords(files, Channel(), sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckNewest(written), "");
    EXPECT_GE(sequences.Found(), written - back_from - 1);
    Figure("directory removed under a writing thread after %d attempts: %d calls returned 0, the directory "
           "went at record %d and came back at %d; %d newest lines found in %s and %d backups, %d torn",
           attempts, written.load(), missing_from, back_from, sequences.Found(), stem.c_str(),
           static_cast<int>(files.size()) - 1, torn);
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
