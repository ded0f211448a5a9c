// A channel's files as deployments leave them, through the DLL: a restart
// on a later day with old backups and a file from the last run, a viewer
// holding the oldest backup without delete sharing, deep folders up to the
// 999 characters a path may have, and paths in the "\\?\", "\\.\" and
// forward-slash forms. Whatever is on disk, the current file stays within
// the limit and one record, the backups stay at five, and every record
// written is in a file, whole, unless its file was the oldest and went.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int kLimitKb = 1;
constexpr uint64_t kLimitBytes = 1024;
constexpr size_t kBackupBound = 5;
// Each record's line is about 200 bytes, below this.
constexpr uint64_t kLongestLine = 256;
constexpr size_t kMessageWidth = 140;

// Files are read and listed through wide "\\?\" paths, so that the same
// helpers serve paths of any length.
std::wstring Wide(const std::string& path) {
    std::wstring wide(path.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return L"\\\\?\\" + wide;
}

std::string Narrow(const wchar_t* name) {
    char text[2 * MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// Bare names in `directory` (with its trailing backslash), sorted.
std::vector<std::string> List(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((Wide(directory) + L"*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = Narrow(data.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::string Read(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    return text;
}

void Write(const std::string& path, const std::string& content, int64_t unix_seconds) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ULARGE_INTEGER ticks;
    ticks.QuadPart = static_cast<ULONGLONG>(unix_seconds + 11644473600LL) * 10000000ULL;
    FILETIME time = {ticks.LowPart, ticks.HighPart};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

// Removes `directory` and everything below it, at any depth.
void RemoveDeep(const std::string& directory) {
    for (const std::string& name : List(directory)) {
        const std::string path = directory + name;
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveDeep(path + "\\");
        } else {
            SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(Wide(path).c_str());
        }
    }
    RemoveDirectoryW(Wide(directory.substr(0, directory.size() - 1)).c_str());
}

// "rec <seq> xxx…|\n", every message of one width.
std::string Message(int seq) {
    std::string text = "rec " + std::to_string(seq) + " ";
    text.append(kMessageWidth - text.size(), 'x');
    return text + "|\n";
}

// The sequence number of a whole record line of `channel`; -1 for a line
// that is not one (torn, glued to another, or of someone else).
int SequenceOf(const std::string& line, const std::string& channel) {
    if (line.empty() || line[0] != '[' || line.find(" " + channel + " ") == std::string::npos) return -1;
    const size_t start = line.find("rec ");
    if (start == std::string::npos) return -1;
    const int seq = std::atoi(line.c_str() + start + 4);
    return line.compare(start, std::string::npos, Message(seq)) == 0 ? seq : -1;
}

// What a channel's folder holds after a record.
struct FolderState {
    uint64_t current_size = 0;
    std::vector<std::string> backups;  // bare names
};

FolderState ReadFolder(const std::string& directory, const std::string& stem) {
    FolderState state;
    for (const std::string& name : List(directory)) {
        if (name == stem + ".log") state.current_size = Read(directory + name).size();
        if (name.compare(0, stem.size() + 5, stem + ".log_") == 0) state.backups.push_back(name);
    }
    return state;
}

class FilesOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dll.ok()) << dll.error(); }

    // Writes records first..first+count-1 to `channel`; after each one the
    // current file keeps within the limit and one record, the backups within
    // the bound. The largest number of backups seen goes to `most_backups`.
    void WriteChecked(const std::string& channel, const std::string& directory, const std::string& stem, int first,
                      int count) {
        for (int seq = first; seq < first + count; ++seq) {
            ASSERT_EQ(dll.Write(4, channel.c_str(), "files_on_disk_test.cpp", seq, "%s", Message(seq).c_str()), 0);
            const FolderState state = ReadFolder(directory, stem);
            ASSERT_LE(state.current_size, kLimitBytes + kLongestLine) << "after record " << seq;
            ASSERT_LE(state.backups.size(), kBackupBound) << "after record " << seq;
        }
    }

    // Every whole record of `channel` in the current file and the backups;
    // no line may be torn, none found twice, and together they are the
    // newest records up to `last`, unbroken (older ones went with deleted
    // backups). Returns how many were found.
    int CheckRecords(const std::string& channel, const std::string& directory, const std::string& stem, int last) {
        std::vector<int> found;
        int torn = 0;
        for (const std::string& name : List(directory)) {
            if (name.compare(0, stem.size() + 4, stem + ".log") != 0) continue;
            for (const std::string& line : SplitLines(Read(directory + name))) {
                const int seq = SequenceOf(line, channel);
                if (seq >= 0) {
                    found.push_back(seq);
                } else if (line.find(" " + channel + " ") != std::string::npos || line.find("rec ") != std::string::npos) {
                    ++torn;
                }
            }
        }
        EXPECT_EQ(torn, 0);
        std::sort(found.begin(), found.end());
        EXPECT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << "a record found twice";
        EXPECT_FALSE(found.empty());
        if (found.empty()) return 0;
        EXPECT_EQ(found.back(), last);
        EXPECT_EQ(found.back() - found.front() + 1, static_cast<int>(found.size())) << "a newer record is missing";
        return static_cast<int>(found.size());
    }

    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
};

// A host restarted on a later day finds five backups of an earlier date and
// the file of its last run. The file from the last run goes to a free name
// of today and the oldest backup makes room; from then on each rotation
// moves the current file to a free name of today and deletes one oldest,
// also when the oldest is the file moved aside at the start.
TEST_F(FilesOnDisk, ARestartOnALaterDayKeepsTheLimitAndTheBound) {
    const std::string earlier_run = "left from the last run\n";
    for (int i = 0; i < 5; ++i) {
        Write(dir / ("net.log_2000-01-01_" + std::to_string(i)), "old backup\n", 946684800 + i * 60);
    }
    Write(dir / "net.log", earlier_run, 946684800 + 3600);

    dll.SetPrintOptions("Rest", (dir / "net").c_str(), kLimitKb);
    dll.SetLogLevel("Rest", 6);
    WriteChecked("Rest", dir.path(), "net", 0, 1);
    // Moved aside to index 0 of today, and only the oldest went for it.
    const std::string today = "net.log_" + Today() + "_";
    EXPECT_EQ(ReadFolder(dir.path(), "net").backups,
              (std::vector<std::string>{"net.log_2000-01-01_1", "net.log_2000-01-01_2", "net.log_2000-01-01_3",
                                        "net.log_2000-01-01_4", today + "0"}));
    EXPECT_EQ(Read(dir / (today + "0")), earlier_run);

    constexpr int kRecords = 200;
    WriteChecked("Rest", dir.path(), "net", 1, kRecords - 1);
    const FolderState end = ReadFolder(dir.path(), "net");
    EXPECT_EQ(end.backups.size(), kBackupBound);
    for (const std::string& name : end.backups) EXPECT_EQ(name.compare(0, today.size(), today), 0) << name;
    const int found = CheckRecords("Rest", dir.path(), "net", kRecords - 1);
    // Five backups of four or five records each, and the current file.
    EXPECT_GE(found, 5 * 4);
}

// Five backups of today, the oldest held by a viewer that did not ask for
// delete sharing: the rotation moves the current file to a free index and
// the next oldest goes in the held one's place. Once the viewer lets go,
// the held one is the oldest again and goes at the next rotation.
TEST_F(FilesOnDisk, AHeldOldestBackupKeepsTheLimitAndTheBound) {
    const std::string today = "net.log_" + Today() + "_";
    for (int i = 0; i < 5; ++i) Write(dir / (today + std::to_string(i)), "backup\n", 946684800 + i * 60);
    const std::string held = dir / (today + "0");
    HANDLE viewer = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);

    dll.SetPrintOptions("Held", (dir / "net").c_str(), kLimitKb);
    dll.SetLogLevel("Held", 6);
    constexpr int kWhileHeld = 100;
    WriteChecked("Held", dir.path(), "net", 0, kWhileHeld);
    const FolderState held_state = ReadFolder(dir.path(), "net");
    EXPECT_EQ(held_state.backups.size(), kBackupBound);
    EXPECT_TRUE(FileExists(held));
    EXPECT_EQ(ReadFile(held), "backup\n");

    CloseHandle(viewer);
    // Enough for more than one rotation.
    constexpr int kAfter = 20;
    WriteChecked("Held", dir.path(), "net", kWhileHeld, kAfter);
    // Its index is free again and a later backup may take it: the held
    // backup is gone when no backup holds its content.
    const FolderState end = ReadFolder(dir.path(), "net");
    EXPECT_EQ(end.backups.size(), kBackupBound);
    for (const std::string& name : end.backups) EXPECT_NE(Read(dir / name), "backup\n") << name;
    CheckRecords("Held", dir.path(), "net", kWhileHeld + kAfter - 1);
}

// A channel path as a host may give it, and the folder where its files are
// then found, both made from the test's own folder.
struct PathCase {
    const char* name;
    // The channel's path from the test folder (with its trailing backslash)
    // and the stem of its files.
    std::string (*path)(const std::string& folder, const std::string& stem);
};

// Folders of 100 characters below the test folder up to `length`
// characters in all, with the stem at the end: the folders do not exist
// yet, so the channel creates each of them.
std::string Deep(const std::string& folder, const std::string& stem, size_t length) {
    std::string path = folder;
    while (path.size() + stem.size() < length) {
        const size_t room = length - stem.size() - path.size();
        const size_t part = room > 101 ? 100 : room - 1;
        path.append(part, 'd');
        path += '\\';
    }
    return path + stem;
}

std::string Deep250(const std::string& folder, const std::string& stem) { return Deep(folder, stem, 250); }
std::string Deep990(const std::string& folder, const std::string& stem) { return Deep(folder, stem, 990); }
std::string Prefixed(const std::string& folder, const std::string& stem) {
    return "\\\\?\\" + folder + "sub\\" + stem;
}
std::string Device(const std::string& folder, const std::string& stem) { return "\\\\.\\" + folder + "sub\\" + stem; }
std::string Slashes(const std::string& folder, const std::string& stem) {
    std::string path = folder + "sub/inner/" + stem;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The folder of a channel path's files in plain backslash form.
std::string FolderOf(const std::string& path) {
    std::string plain = path;
    if (plain.compare(0, 4, "\\\\?\\") == 0 || plain.compare(0, 4, "\\\\.\\") == 0) plain.erase(0, 4);
    std::replace(plain.begin(), plain.end(), '/', '\\');
    return plain.substr(0, plain.rfind('\\') + 1);
}

TEST_F(FilesOnDisk, EveryPathFormLogsRotatesAndKeepsFiveBackups) {
    const PathCase cases[] = {
        {"250 characters", Deep250},
        {"990 characters", Deep990},
        {"\\\\?\\ form", Prefixed},
        {"\\\\.\\ form", Device},
        {"forward slashes", Slashes},
    };
    constexpr int kRecords = 60;  // some twelve rotations
    int channel_number = 0;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string channel = "Path" + std::to_string(channel_number++);
        const std::string stem = "net" + std::to_string(channel_number);
        const std::string path = c.path(dir.path(), stem);
        const std::string folder = FolderOf(path);
        ASSERT_LT(path.size(), 1000u);
        dll.SetPrintOptions(channel.c_str(), path.c_str(), kLimitKb);
        dll.SetLogLevel(channel.c_str(), 6);
        WriteChecked(channel, folder, stem, 0, kRecords);
        EXPECT_EQ(ReadFolder(folder, stem).backups.size(), kBackupBound);
        CheckRecords(channel, folder, stem, kRecords - 1);
    }
    // The deep folders are past what the test folder's own cleanup reaches.
    RemoveDeep(dir.path());
}

// A host that sets a relative path and then changes its current directory
// (a service, a file dialog, a job folder): the channel's files stay in the
// folder the path named when it was set, through every rotation, and no
// record is lost. The folder changed to holds a "logs" folder too, so that a
// channel following the current directory would split its files.
TEST_F(FilesOnDisk, ARelativePathStaysWhereItWasSetWhenTheCurrentDirectoryChanges) {
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    const std::string first = MakeFolder(dir.path(), "first");
    const std::string second = MakeFolder(dir.path(), "second");
    MakeFolder(second, "logs");
    ASSERT_TRUE(SetCurrentDirectoryA(first.c_str()));
    dll.SetPrintOptions("Rel", "logs\\rel", kLimitKb);
    dll.SetLogLevel("Rel", 6);
    WriteChecked("Rel", first + "logs\\", "rel", 0, 1);

    ASSERT_TRUE(SetCurrentDirectoryA(second.c_str()));
    constexpr int kRecords = 60;  // some twelve rotations
    WriteChecked("Rel", first + "logs\\", "rel", 1, kRecords - 1);
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(List(second + "logs\\"), std::vector<std::string>{});
    EXPECT_EQ(ReadFolder(first + "logs\\", "rel").backups.size(), kBackupBound);
    // Five backups of four or five records each and the current file: only
    // the oldest files went.
    EXPECT_GE(CheckRecords("Rel", first + "logs\\", "rel", kRecords - 1), 5 * 4);
}

// The same for a current directory that the ANSI code page cannot spell
// ("日本" in a one-byte code page): the relative path is made absolute in
// wide form, and every record, across rotations and a change of the
// current directory, is in "日本\\logs\\net.log*".
TEST_F(FilesOnDisk, ARelativePathUnderAWideCurrentDirectoryStaysThere) {
    const std::wstring japan = Wide(dir.path()) + L"\u65e5\u672c\\";
    ASSERT_TRUE(CreateDirectoryW(japan.c_str(), nullptr));
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    // Set through the plain form: a current directory is never "\\?\".
    ASSERT_TRUE(SetCurrentDirectoryW(japan.c_str() + 4));
    BOOL inexact = FALSE;
    char spelled[16];
    WideCharToMultiByte(CP_ACP, 0, L"\u65e5\u672c", -1, spelled, sizeof spelled, nullptr, &inexact);
    dll.SetPrintOptions("Wide", "logs\\net", kLimitKb);
    dll.SetLogLevel("Wide", 6);
    constexpr int kRecords = 40;  // some eight rotations
    for (int seq = 0; seq < kRecords; ++seq) {
        if (seq == 1) ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
        ASSERT_EQ(dll.Write(4, "Wide", "files_on_disk_test.cpp", seq, "%s", Message(seq).c_str()), 0);
    }
    SetCurrentDirectoryW(previous);
    EXPECT_FALSE(DirectoryExists(dir / "logs"));

    std::vector<int> found;
    WIN32_FIND_DATAW data;
    const std::wstring logs = japan + L"logs\\";
    HANDLE search = FindFirstFileW((logs + L"net.log*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    do {
        ++files;
        HANDLE file = CreateFileW((logs + data.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::string text;
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
        CloseHandle(file);
        for (const std::string& line : SplitLines(text)) {
            const int seq = SequenceOf(line, "Wide");
            EXPECT_GE(seq, 0) << line;
            found.push_back(seq);
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(found.begin(), found.end());
    // Five backups and the current file: the newest records, unbroken.
    EXPECT_EQ(files, 6);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), kRecords - 1);
    EXPECT_EQ(found.back() - found.front() + 1, static_cast<int>(found.size()));
    std::printf("[  FIGURE  ] code page %u %s spell the folder; %d records in %d files under it\n", GetACP(),
                inexact ? "cannot" : "can", static_cast<int>(found.size()), files);
    RemoveDeep(dir.path());
}

// Each folder the path names gets the name a plain CreateDirectory gives
// it, its trailing blanks and dots dropped, also in the "\\?\" form (whose
// ".." is resolved like any other path's), and the files are opened there:
// once the channel lets them go, the plain calls of ordinary tools remove
// every file and folder it made. The stem stays as given.
TEST_F(FilesOnDisk, FoldersTakeThePlainNamesThatOrdinaryToolsRemove) {
    struct Case { std::string given; const char* folders; const char* stem; };
    const std::string parent = dir / "p\\";
    const Case cases[] = {
        {parent + "ts \\net", "ts", "net"},
        {parent + "td.\\net", "td", "net"},
        {parent + "both. \\net", "both", "net"},
        {parent + "a \\b..\\net", "a\\b", "net"},
        {parent + "stem\\net ", "stem", "net "},
        {"\\\\?\\" + parent + "q . \\net", "q", "net"},
        {"\\\\?\\" + parent + "x\\a\\..\\b\\net", "x\\b", "net"},
        {"\\\\?\\" + parent + "y\\.\\z\\net", "y\\z", "net"},
    };
    int channel_number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string channel = "Odd" + std::to_string(channel_number++);
        const std::string folder = parent + c.folders + "\\";
        dll.SetPrintOptions(channel.c_str(), c.given.c_str(), kLimitKb);
        dll.SetLogLevel(channel.c_str(), 6);
        WriteChecked(channel, folder, c.stem, 0, 20);
        CheckRecords(channel, folder, c.stem, 19);
        dll.SetPrintOptions(channel.c_str(), "", 0);
        for (const std::string& name : List(folder)) EXPECT_TRUE(DeleteFileA((folder + name).c_str())) << name;
        // The deepest folder first, with plain calls only.
        std::string made = folder;
        while (made.size() > parent.size()) {
            made.pop_back();
            EXPECT_TRUE(RemoveDirectoryA(made.c_str())) << made;
            made.erase(made.rfind('\\') + 1);
        }
    }
    EXPECT_EQ(List(parent), std::vector<std::string>{});
}

// A folder named as a device (in any case, with or without an extension,
// with blanks that the plain calls drop) or with blanks and dots only: the
// path is unusable, as an empty one: nothing is made and nothing written,
// until a good path comes.
TEST_F(FilesOnDisk, AFolderNamedAsADeviceMakesThePathUnusable) {
    const std::string parent = MakeFolder(dir.path(), "p");
    const char* const folders[] = {"aux",    "CON",     "Nul",   "prn.txt", "nul.txt",  "com1",
                                   "COM9.x", "lpt1",    "LPT9 ", "aux .log", "x\\con\\y", "...", " . "};
    int channel_number = 0;
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const std::string channel = "Dev" + std::to_string(channel_number++);
        dll.SetPrintOptions(channel.c_str(), (parent + folder + "\\net").c_str(), kLimitKb);
        dll.SetLogLevel(channel.c_str(), 6);
        EXPECT_EQ(dll.Write(4, channel.c_str(), "files_on_disk_test.cpp", 0, "%s", Message(0).c_str()), 0);
        EXPECT_EQ(List(parent), std::vector<std::string>{});
        // The same channel with a good path writes again.
        dll.SetPrintOptions(channel.c_str(), (parent + "good\\net").c_str(), 0);
        WriteChecked(channel, parent + "good\\", "net", 1, 1);
        CheckRecords(channel, parent + "good\\", "net", 1);
        dll.SetPrintOptions(channel.c_str(), "", 0);
        ASSERT_TRUE(RemoveTree(parent + "good"));
    }
    // A stem is taken as given, as the plain calls take it: "NUL" discards
    // the records, "con" cannot be written and takes its fallback name.
    struct Stem { const char* stem; std::vector<std::string> files; };
    const Stem stems[] = {{"NUL", {}}, {"con", {"con0.log"}}};
    for (const Stem& c : stems) {
        SCOPED_TRACE(c.stem);
        const std::string channel = "Dev" + std::to_string(channel_number++);
        const std::string folder = parent + "s" + std::to_string(channel_number) + "\\";
        dll.SetPrintOptions(channel.c_str(), (folder + c.stem).c_str(), kLimitKb);
        dll.SetLogLevel(channel.c_str(), 6);
        EXPECT_EQ(dll.Write(4, channel.c_str(), "files_on_disk_test.cpp", 0, "%s", Message(0).c_str()), 0);
        dll.SetPrintOptions(channel.c_str(), "", 0);
        EXPECT_EQ(List(folder), c.files);
    }
    // Names that only begin like a device are folders like any other.
    for (const char* folder : {"console", "com10", "auxiliary", "nul_", "lpt"}) {
        const std::string channel = "Dev" + std::to_string(channel_number++);
        dll.SetPrintOptions(channel.c_str(), (parent + folder + "\\net").c_str(), kLimitKb);
        dll.SetLogLevel(channel.c_str(), 6);
        WriteChecked(channel, parent + folder + "\\", "net", 0, 1);
        CheckRecords(channel, parent + folder + "\\", "net", 0);
        dll.SetPrintOptions(channel.c_str(), "", 0);
    }
}

// The file of an earlier run, last written before every backup: it is moved
// aside and kept, and the oldest of the other backups goes for it.
TEST_F(FilesOnDisk, AnEarlierRunsFileOlderThanEveryBackupIsKept) {
    const std::string today = "net.log_" + Today() + "_";
    for (int i = 0; i < 5; ++i) {
        Write(dir / ("net.log_2000-01-02_" + std::to_string(i)), "backup " + std::to_string(i) + "\n",
              946771200 + i * 60);
    }
    const std::string earlier_run = "oldest of all\n";
    Write(dir / "net.log", earlier_run, 946684800);

    dll.SetPrintOptions("Older", (dir / "net").c_str(), kLimitKb);
    dll.SetLogLevel("Older", 6);
    WriteChecked("Older", dir.path(), "net", 0, 1);
    EXPECT_EQ(ReadFolder(dir.path(), "net").backups,
              (std::vector<std::string>{"net.log_2000-01-02_1", "net.log_2000-01-02_2", "net.log_2000-01-02_3",
                                        "net.log_2000-01-02_4", today + "0"}));
    EXPECT_EQ(Read(dir / (today + "0")), earlier_run);
}

}  // namespace
}  // namespace TaquilTest
