// Other processes on the same files: several hosts on one path, a file
// held open by another process, a host that crashes, a child that
// inherits handles. The other processes are Wine processes
// (reliability_host.exe), since a Linux process holding a file is
// invisible to Wine's sharing rules.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr DWORD kProcessTimeoutMs = 90000;
constexpr DWORD kEventTimeoutMs = 30000;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

// A manual-reset event with a name of this process's own.
class Event {
public:
    Event() {
        static int counter = 0;
        name_ = "taquil-reliability-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
        handle = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
    }
    ~Event() { CloseHandle(handle); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    const std::string& name() const { return name_; }
    void Set() { SetEvent(handle); }
    bool Wait(DWORD ms = kEventTimeoutMs) { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }

private:
    std::string name_;
    HANDLE handle;
};

// reliability_host.exe, started with `arguments`; ended if still running
// when the object goes.
class HostProcess {
public:
    explicit HostProcess(const std::string& arguments, bool inherit_handles = false) {
        std::string command = Quote(ExecutableDirectory() + "reliability_host.exe") + " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, inherit_handles, 0, nullptr, nullptr,
                           &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
        }
    }
    ~HostProcess() {
        if (process_ == nullptr) return;
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return process_ != nullptr; }

    // The exit code, or kTimedOut when the process is still running.
    static constexpr DWORD kTimedOut = 0xFFFFFFFF;
    DWORD Wait() {
        if (process_ == nullptr || WaitForSingleObject(process_, kProcessTimeoutMs) != WAIT_OBJECT_0) return kTimedOut;
        DWORD code = kTimedOut;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
};

class Processes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }
    // A short name of the test's own ("Fou", "Fil", ...), so that the sizes
    // of the records stay as the tests plan them.
    std::string Channel() const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 4);
    }
    // Writes records 0..count-1 of writer 0 from this process; returns the
    // calls that did not return 0.
    int WriteRecords(const std::string& channel, int first, int count) {
        int failed = 0;
        for (int seq = first; seq < first + count; ++seq) {
            if (dll.Write(4, channel.c_str(), "processes_test.cpp", seq, "%s", Payload(0, seq).c_str()) != 0) ++failed;
        }
        return failed;
    }
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
};

TEST_F(Processes, HostsOnOnePathLoseNothing) {
    // Four hosts, and more hosts than one open used to try fallback names.
    struct Case { int hosts; int records; };
    for (const Case c : {Case{4, 2000}, Case{16, 1000}}) {
        SCOPED_TRACE(std::to_string(c.hosts) + " hosts");
        TempDir own;
        const std::string channel = Channel() + std::to_string(c.hosts);
        Event start;
        std::vector<std::unique_ptr<Event>> ready;
        std::vector<std::unique_ptr<HostProcess>> hosts;
        for (int w = 0; w < c.hosts; ++w) {
            ready.push_back(std::make_unique<Event>());
            // A limit that no host reaches, so that each keeps one file.
            hosts.push_back(std::make_unique<HostProcess>("write " + channel + " " + Quote(own / "net") + " 4096 " +
                                                          std::to_string(c.records) + " " + std::to_string(w) + " " +
                                                          start.name() + " " + ready.back()->name()));
            ASSERT_TRUE(hosts.back()->started());
        }
        // Every host loads the DLL, sets its options and opens its file with
        // its first record before the start.
        for (auto& host_ready : ready) ASSERT_TRUE(host_ready->Wait());
        start.Set();
        for (auto& host : hosts) EXPECT_EQ(host->Wait(), 0u);

        // The main file and the fallbacks net0.log, net1.log, ...: as every
        // host held its file before any was done, none moved another's
        // aside. Nothing else.
        std::vector<std::string> files;
        for (const std::string& name : ListDirectory(own.path())) {
            const bool fallback = name.size() > 7 && name.compare(0, 3, "net") == 0 &&
                                  name.compare(name.size() - 4, 4, ".log") == 0 &&
                                  name.find_first_not_of("0123456789", 3) == name.size() - 4;
            EXPECT_TRUE(name == "net.log" || fallback) << name;
            files.push_back(own / name);
        }
        Sequences sequences(c.hosts);
        int torn = 0;
        ReadRecords(files, channel, sequences, torn);
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(sequences.CheckExact(c.records), "");
        Figure("processes: %d lines written by %d hosts, %d found whole in %d files, %d torn", c.hosts * c.records,
               c.hosts, sequences.Found(), static_cast<int>(files.size()), torn);
    }
}

TEST_F(Processes, FileHeldForWritingSendsEveryRecordToTheFallback) {
    constexpr int kRecords = 150;  // below the limit: one fallback file
    const std::string channel = Channel();
    Event ready;
    Event release;
    HostProcess holder("hold write " + Quote(dir / "net.log") + " " + ready.name() + " " + release.name());
    ASSERT_TRUE(ready.Wait());

    dll.SetPrintOptions(channel.c_str(), (dir / "net").c_str(), 0);
    dll.SetLogLevel(channel.c_str(), 6);
    EXPECT_EQ(WriteRecords(channel, 0, kRecords), 0);
    release.Set();
    EXPECT_EQ(holder.Wait(), 0u);

    EXPECT_EQ(FileSizeLow(dir / "net.log"), 0u);
    Sequences sequences(1);
    int torn = 0;
    ReadRecords({dir / "net0.log"}, channel, sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckExact(kRecords), "");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log", "net0.log"}));
    Figure("held for writing: %d lines written, %d found in the fallback, %d torn", kRecords, sequences.Found(), torn);
}

// A host that sets its options again (a reload of its own settings, a
// change between a limit and none) while another writer holds the file
// goes back to the first fallback name each time: the folder holds one
// fallback file, not one more for every call.
TEST_F(Processes, SettingOptionsAgainWhileTheFileIsHeldReusesTheFallback) {
    constexpr int kSettings = 5;
    constexpr int kRecords = 20;  // per setting, below the limit
    const std::string channel = Channel();
    Event ready;
    Event release;
    HostProcess holder("hold write " + Quote(dir / "net.log") + " " + ready.name() + " " + release.name());
    ASSERT_TRUE(ready.Wait());

    dll.SetLogLevel(channel.c_str(), 6);
    for (int i = 0; i < kSettings; ++i) {
        dll.SetPrintOptions(channel.c_str(), (dir / "net").c_str(), 0);
        EXPECT_EQ(WriteRecords(channel, i * kRecords, kRecords), 0);
    }
    release.Set();
    EXPECT_EQ(holder.Wait(), 0u);

    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"net.log", "net0.log"}));
    Sequences sequences(1);
    int torn = 0;
    ReadRecords({dir / "net0.log"}, channel, sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckExact(kSettings * kRecords), "");
}

TEST_F(Processes, FileHeldForReadingKeepsRecordsAndBackups) {
    constexpr int kRecords = 100;  // some eight times the 1 KiB limit
    const std::string channel = Channel();
    const std::string old_content = "left from an earlier run\n";
    WriteFile(dir / "net.log", old_content);
    std::vector<std::string> backups;
    for (int i = 0; i < 5; ++i) {
        backups.push_back("net.log_2020-01-0" + std::to_string(i + 1) + "_" + std::to_string(i));
        WriteFile(dir / backups.back(), "backup " + std::to_string(i) + "\n");
        SetModifiedTime(dir / backups.back(), 1577836800 + i * 86400);
    }
    Event ready;
    Event release;
    HostProcess holder("hold read " + Quote(dir / "net.log") + " " + ready.name() + " " + release.name());
    ASSERT_TRUE(ready.Wait());

    dll.SetPrintOptions(channel.c_str(), (dir / "net").c_str(), 1);
    dll.SetLogLevel(channel.c_str(), 6);
    EXPECT_EQ(WriteRecords(channel, 0, kRecords), 0);
    // Still held: no rotation could happen, so nothing moved or went.
    std::vector<std::string> expected_names = backups;
    expected_names.insert(expected_names.begin(), "net.log");
    EXPECT_EQ(ListDirectory(dir.path()), expected_names);
    int unchanged = 0;
    for (int i = 0; i < 5; ++i) unchanged += ReadFile(dir / backups[i]) == "backup " + std::to_string(i) + "\n";
    EXPECT_EQ(unchanged, 5);

    const std::string text = ReadFile(dir / "net.log");
    ASSERT_EQ(text.compare(0, old_content.size(), old_content), 0);
    const std::string records = dir / "records";
    WriteFile(records, text.substr(old_content.size()));
    Sequences sequences(1);
    int torn = 0;
    ReadRecords({records}, channel, sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckExact(kRecords), "");
    release.Set();
    EXPECT_EQ(holder.Wait(), 0u);
    Figure("held for reading: %d lines written, %d found, %d torn, %d of 5 backups unchanged", kRecords,
           sequences.Found(), torn, unchanged);
}

TEST_F(Processes, RecordsOfACrashedHostAreAllInTheFile) {
    constexpr int kRecords = 1000;
    for (const char* how : {"av", "terminate"}) {
        const std::string stem = dir / how;
        HostProcess host(std::string("crash ") + how + " " + Channel() + " " + Quote(stem) + " " +
                         std::to_string(kRecords));
        const DWORD code = host.Wait();
        EXPECT_NE(code, HostProcess::kTimedOut) << how;
        EXPECT_NE(code, 0u) << how;
        // 10 to 13: the host failed before it could crash.
        EXPECT_TRUE(code < 10 || code > 13) << how << " " << code;
        Sequences sequences(1);
        int torn = 0;
        ReadRecords({stem + ".log"}, Channel(), sequences, torn);
        EXPECT_EQ(torn, 0) << how;
        EXPECT_EQ(sequences.CheckExact(kRecords), "") << how;
        Figure("crash by %s (exit code %lu): %d lines written, %d found, %d torn", how, code, kRecords,
               sequences.Found(), torn);
    }
}

// A host DLL loaded before Taquil.dll is detached after it at process exit
// and logs from its detach: the records are written (the file closed at
// Taquil's detach is opened again, a new channel is made) and the rest of
// that detach runs.
TEST_F(Processes, AHostDllLogsFromItsDetachAtExit) {
    const std::string stem = dir / "exit";
    HostProcess host("detach " + Channel() + " " + Quote(stem));
    ASSERT_EQ(host.Wait(), 0u);
    EXPECT_EQ(ReadFile(stem + ".done"), "0 0 0 0");
    std::string messages;
    for (const std::string& line : SplitLines(ReadFile(stem + ".log"))) messages += line.substr(line.find(", ") + 2);
    EXPECT_EQ(messages, "before the exit\nfrom the detach\n");
    const std::string made = ReadFile(stem + "-new.log");
    EXPECT_NE(made.find("] tid:"), std::string::npos);
    EXPECT_EQ(made.substr(made.find(", ") + 2), "new channel\n");
}

// Workers are busy on three channels when the process exits, some of them
// ended inside a record, perhaps holding a channel's locks. A host DLL
// loaded after Taquil.dll, whose detach therefore runs first, logs twice to
// each channel from it: every call returns at once, the rest of the detach
// runs, and the records are in the files, whole.
TEST_F(Processes, RecordsFromADetachAtExitAreWrittenAtOnceWhileWorkersWereEndedInsideRecords) {
    constexpr int kChannels = 3;
    constexpr int kRecordsAtExit = 2;
    constexpr long long kWellUnderAWaitUs = 50000;
    const std::string stem = dir / "busy";
    HostProcess host("exit " + Quote(stem) + " " + std::to_string(kChannels));
    ASSERT_TRUE(host.started());
    EXPECT_NE(host.Wait(), HostProcess::kTimedOut);
    const std::vector<std::string> results = SplitLines(ReadFile(stem + ".done"));
    ASSERT_EQ(results.size(), static_cast<size_t>(kChannels * kRecordsAtExit)) << "the detach was cut short";
    long long slowest = 0;
    for (const std::string& result : results) {
        int code = -1;
        long long us = -1;
        ASSERT_EQ(std::sscanf(result.c_str(), "%d %lld", &code, &us), 2) << result;
        EXPECT_EQ(code, 0) << result;
        EXPECT_LT(us, kWellUnderAWaitUs) << result;
        slowest = std::max(slowest, us);
    }
    for (int c = 0; c < kChannels; ++c) {
        const std::vector<std::string> lines = SplitLines(ReadFile(stem + "-" + std::to_string(c) + ".log"));
        int from_the_detach = 0;
        int workers = 0;
        for (const std::string& line : lines) {
            if (line.find("from the detach ") != std::string::npos) {
                EXPECT_EQ(line[0], '[') << line;
                EXPECT_EQ(line.substr(line.size() - 18), "from the detach " + std::to_string(from_the_detach) + "\n");
                ++from_the_detach;
            } else {
                workers += line.find(" end\n") != std::string::npos;
            }
        }
        EXPECT_EQ(from_the_detach, kRecordsAtExit) << "channel " << c;
        EXPECT_GT(workers, 0) << "channel " << c;
    }
    Figure("records from a detach at exit: %d of %d written, the slowest in %lld us", kChannels * kRecordsAtExit,
           static_cast<int>(results.size()), slowest);
}

// A host installed in a folder whose name the ANSI code page cannot spell
// (a user's folder in another script) still has its configuration file
// beside it applied.
TEST_F(Processes, TheConfigurationFileIsFoundInAFolderOutsideTheAnsiCodePage) {
    const std::wstring folder = Wide(dir.path()) + L"\u65E5\u672C-\u0414\u043C\u0438\u0442\u0440\u0438\u0439\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring exe = folder + L"reliability_host.exe";
    ASSERT_TRUE(CopyFileW(Wide(ExecutableDirectory() + "reliability_host.exe").c_str(), exe.c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(Wide(ExecutableDirectory() + "Taquil.dll").c_str(), (folder + L"Taquil.dll").c_str(), TRUE));
    HANDLE ini = CreateFileW((folder + L"OrvaneConfig.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(ini, INVALID_HANDLE_VALUE);
    const char content[] = "[DEBUG]\r\nloglevel=6\r\n";
    DWORD written = 0;
    ::WriteFile(ini, content, sizeof content - 1, &written, nullptr);
    CloseHandle(ini);

    std::wstring command = L"\"" + exe + L"\" config " + Wide(Channel()) + L" \"" + Wide(dir / "net") + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    CloseHandle(info.hThread);
    DWORD code = HostProcess::kTimedOut;
    if (WaitForSingleObject(info.hProcess, kProcessTimeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    EXPECT_EQ(code, 0u);
    EXPECT_NE(ReadFile(dir / "net.log").find("] tid:"), std::string::npos);

    DeleteFileW(exe.c_str());
    DeleteFileW((folder + L"Taquil.dll").c_str());
    DeleteFileW((folder + L"OrvaneConfig.ini").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Processes, ChildInheritingHandlesDoesNotBlockRotation) {
    constexpr int kBefore = 3;
    constexpr int kAfter = 40;  // some three rotations at the 1 KiB limit
    const std::string channel = Channel();
    dll.SetPrintOptions(channel.c_str(), (dir / "net").c_str(), 1);
    dll.SetLogLevel(channel.c_str(), 6);
    ASSERT_EQ(WriteRecords(channel, 0, kBefore), 0);
    ASSERT_TRUE(FileExists(dir / "net.log"));

    Event release;
    HostProcess child("wait " + release.name(), true);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(WriteRecords(channel, kBefore, kAfter), 0);
    std::vector<std::string> files = BackupsByAge(dir.path(), "net");
    release.Set();
    EXPECT_EQ(child.Wait(), 0u);

    EXPECT_GE(files.size(), 2u);
    EXPECT_LE(files.size(), 5u);
    files.push_back(dir / "net.log");
    Sequences sequences(1);
    int torn = 0;
    ReadRecords(files, channel, sequences, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(sequences.CheckExact(kBefore + kAfter), "");
    Figure("child inheriting handles: %d lines written, %d found in %d files, %d torn", kBefore + kAfter,
           sequences.Found(), static_cast<int>(files.size()), torn);
}

}  // namespace
}  // namespace TaquilTest
