// The direct scheme through WriteRecord with a clock of the test's own:
// each file is created under its dated, numbered name and keeps it; the
// days, the size limit, restarts, an earlier run's "net.log", files that
// cannot or must not be deleted, two hosts on one path, and a change of
// scheme.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "channel/log_channel.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

using Taquil::FileNaming;
using Taquil::LocalTime;
using Names = std::vector<std::string>;

constexpr int64_t kOldTime = 1700000000;  // November 2023, before anything a test writes
constexpr int32_t kRenamed = static_cast<int32_t>(FileNaming::kRenamed);
constexpr int32_t kDirect = static_cast<int32_t>(FileNaming::kDirect);

LocalTime g_now;
void TestClock(LocalTime& now) { now = g_now; }

// A channel that closes its file when it goes, as a host's process does
// when it ends.
struct Channel : Taquil::LogChannel {
    Channel() { SetSeams(Taquil::ChannelSeams{TestClock}); }
    ~Channel() { CloseFileIfIdle(); }

    void Write(const char* format, ...) {
        va_list args;
        va_start(args, format);
        WriteRecord(4, "direct.cpp", 1, "net", format, args);
        va_end(args);
    }
};

// A file opened as another program holds one: without delete sharing, so
// that it can be neither renamed nor deleted while held.
class Holder {
public:
    explicit Holder(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// The messages of a file's record lines, each with its '\n'; a line that
// is no record line is kept whole.
Names Messages(const std::string& content) {
    Names messages;
    for (const std::string& line : SplitLines(content)) {
        const size_t tid = line.find("] tid:");
        const size_t start = tid == std::string::npos ? std::string::npos : line.find(", ", tid);
        messages.push_back(start == std::string::npos ? line : line.substr(start + 2));
    }
    return messages;
}

// The size limit's records: a line of about 300 bytes, so that a file of
// 1 KiB takes four and turns over at the fifth.
std::string Long(const std::string& tag) { return tag + " " + std::string(240, 'x') + "\n"; }

class DirectScheme : public ::testing::Test {
protected:
    void SetUp() override { g_now = {2024, 3, 5, 9, 0, 0, 0}; }

    void Setup(Channel& channel, int32_t size_kb, int32_t backups = 5) {
        channel.SetPrintOptions((dir / "net").c_str(), size_kb);
        channel.SetFileOptions(backups, kDirect);
        channel.SetLevel(6);
    }
    Names Files() const { return ListDirectory(dir.path()); }
    Names In(const std::string& name) const { return Messages(ReadFile(dir / name)); }
    void Put(const std::string& name, const std::string& content) { WriteFile(dir / name, content); }
    void PutAt(const std::string& name, int64_t unix_seconds) {
        WriteFile(dir / name, name + "\n");
        SetModifiedTime(dir / name, unix_seconds);
    }

    TempDir dir;
};

TEST_F(DirectScheme, WithoutALimitEachDayHasItsFilesNumberedFromZero) {
    Channel channel;
    Setup(channel, Taquil::kNoLimitKb);
    g_now = {2024, 3, 4, 23, 59, 59, 900};
    channel.Write("a\n");
    channel.Write("b\n");
    g_now = {2024, 3, 5, 0, 0, 0, 100};
    channel.Write("c\n");
    channel.Write("d\n");
    g_now = {2024, 3, 7, 8, 0, 0, 0};
    channel.Write("e\n");

    EXPECT_EQ(Files(), (Names{"net.log_2024-03-04_0", "net.log_2024-03-05_0", "net.log_2024-03-07_0"}));
    EXPECT_EQ(In("net.log_2024-03-04_0"), (Names{"a\n", "b\n"}));
    EXPECT_EQ(In("net.log_2024-03-05_0"), (Names{"c\n", "d\n"}));
    EXPECT_EQ(In("net.log_2024-03-07_0"), (Names{"e\n"}));
}

TEST_F(DirectScheme, AtTheSizeLimitTheNextNumberOfTheDateIsCreated) {
    Channel channel;
    Setup(channel, 1);
    for (int i = 0; i < 10; ++i) channel.Write("%s", Long("r" + std::to_string(i)).c_str());
    // A file with a limit runs on past midnight; the next one takes the
    // date of the record that opens it, from 0.
    g_now = {2024, 3, 6, 0, 0, 0, 0};
    for (int i = 10; i < 14; ++i) channel.Write("%s", Long("r" + std::to_string(i)).c_str());

    EXPECT_EQ(Files(), (Names{"net.log_2024-03-05_0", "net.log_2024-03-05_1", "net.log_2024-03-05_2",
                              "net.log_2024-03-06_0"}));
    EXPECT_EQ(In("net.log_2024-03-05_0"), (Names{Long("r0"), Long("r1"), Long("r2"), Long("r3")}));
    EXPECT_EQ(In("net.log_2024-03-05_1"), (Names{Long("r4"), Long("r5"), Long("r6"), Long("r7")}));
    EXPECT_EQ(In("net.log_2024-03-05_2"), (Names{Long("r8"), Long("r9"), Long("r10"), Long("r11")}));
    EXPECT_EQ(In("net.log_2024-03-06_0"), (Names{Long("r12"), Long("r13")}));
    for (const std::string& name : Files()) EXPECT_LE(FileSizeLow(dir / name), 1024u + Long("r99").size() + 100);
}

// The first file of a run, among what an earlier run and other programs
// left: the highest number of the date on disk plus one, the name of a
// file in other letter case passed by, and everything there left as it is.
TEST_F(DirectScheme, TheFirstFileOfARunFollowsTheHighestNumberOfItsDate) {
    struct Case {
        const char* what;
        Names there;
        const char* created;
    };
    const Case cases[] = {
        {"an empty folder", {}, "net.log_2024-03-05_0"},
        {"an earlier run's files", {"net.log_2024-03-05_0", "net.log_2024-03-05_1"}, "net.log_2024-03-05_2"},
        {"a gap is never filled", {"net.log_2024-03-05_0", "net.log_2024-03-05_5"}, "net.log_2024-03-05_6"},
        {"another date's numbers", {"net.log_2024-03-04_7", "net.log_2024-03-06_3"}, "net.log_2024-03-05_0"},
        {"all the digits", {"net.log_2024-03-05_9", "net.log_2024-03-05_10"}, "net.log_2024-03-05_11"},
        {"past two digits", {"net.log_2024-03-05_99", "net.log_2024-03-05_123"}, "net.log_2024-03-05_124"},
        {"other programs' names", {"net.log_2024-03-05_01", "net.log_old", "net.logs", "net.log_2024-03-05_x"},
         "net.log_2024-03-05_0"},
        {"a name in other letter case is taken", {"NET.log_2024-03-05_0", "net.LOG_2024-03-05_1"},
         "net.log_2024-03-05_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (const std::string& name : c.there) {
            WriteFile(folder / name, name + "\n");
            SetModifiedTime(folder / name, kOldTime);
        }
        {
            Channel channel;
            channel.SetPrintOptions((folder / "net").c_str(), 1);
            channel.SetFileOptions(999, kDirect);
            channel.SetLevel(6);
            channel.Write("first\n");
        }
        Names expected = c.there;
        expected.push_back(c.created);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListDirectory(folder.path()), expected);
        EXPECT_EQ(Messages(ReadFile(folder / c.created)), Names{"first\n"});
        for (const std::string& name : c.there) EXPECT_EQ(ReadFile(folder / name), name + "\n") << name;
    }
}

TEST_F(DirectScheme, ARestartContinuesAfterTheEarlierRunsFiles) {
    {
        Channel first;
        Setup(first, 1);
        for (int i = 0; i < 6; ++i) first.Write("%s", Long("first " + std::to_string(i)).c_str());
    }
    const std::string earlier_0 = ReadFile(dir / "net.log_2024-03-05_0");
    const std::string earlier_1 = ReadFile(dir / "net.log_2024-03-05_1");
    Channel second;
    Setup(second, 1);
    second.Write("second\n");

    EXPECT_EQ(Files(), (Names{"net.log_2024-03-05_0", "net.log_2024-03-05_1", "net.log_2024-03-05_2"}));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_0"), earlier_0);
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_1"), earlier_1);
    EXPECT_EQ(In("net.log_2024-03-05_2"), Names{"second\n"});
}

// "net.log", left by the renaming scheme, goes aside at the first file of
// the run under a name of the scheme never used before, and counts as its
// file from then on; other programs' files stay as they are, also when
// the count is full.
TEST_F(DirectScheme, AnEarlierRunsCurrentFileIsMovedAsideOnce) {
    PutAt("net.log_old", kOldTime - 100);
    PutAt("net.log_2024-03-05_01", kOldTime - 90);
    PutAt("net.log_2024-03-01_0", kOldTime);
    PutAt("net.log_2024-03-05_0", kOldTime + 10);
    Put("net.log", "renamed scheme\n");
    SetModifiedTime(dir / "net.log", kOldTime + 20);
    {
        Channel channel;
        Setup(channel, 1, 2);
        channel.Write("%s", Long("r0").c_str());
    }
    // Moved to the next number of the day, the new file after it; two kept
    // besides the one being written, the oldest by name gone.
    EXPECT_EQ(Files(), (Names{"net.log_2024-03-05_0", "net.log_2024-03-05_01", "net.log_2024-03-05_1",
                              "net.log_2024-03-05_2", "net.log_old"}));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_1"), "renamed scheme\n");
    EXPECT_EQ(In("net.log_2024-03-05_2"), Names{Long("r0")});
    EXPECT_EQ(ReadFile(dir / "net.log_old"), "net.log_old\n");
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_01"), "net.log_2024-03-05_01\n");

    // Once a run: a "net.log" that appears later is another program's.
    Channel channel;
    Setup(channel, 1, 2);
    channel.Write("%s", Long("r1").c_str());
    Put("net.log", "another program\n");
    for (int i = 2; i < 7; ++i) channel.Write("%s", Long("r" + std::to_string(i)).c_str());
    EXPECT_EQ(ReadFile(dir / "net.log"), "another program\n");
    EXPECT_EQ(Files(), (Names{"net.log", "net.log_2024-03-05_01", "net.log_2024-03-05_2", "net.log_2024-03-05_3",
                              "net.log_2024-03-05_4", "net.log_old"}));
}

TEST_F(DirectScheme, HeldAndReadOnlyFilesArePassedOverForDeletion) {
    for (int i = 0; i < 4; ++i) PutAt("net.log_2024-03-01_" + std::to_string(i), kOldTime);
    auto viewer = std::make_unique<Holder>(dir / "net.log_2024-03-01_0");
    ASSERT_TRUE(viewer->held());
    SetFileAttributesA((dir / "net.log_2024-03-01_1").c_str(), FILE_ATTRIBUTE_READONLY);
    Channel channel;
    Setup(channel, 1, 2);
    int record = 0;
    auto next_file = [&] {
        for (int i = 0; i < 4; ++i) channel.Write("%s", Long("r" + std::to_string(record++)).c_str());
    };

    channel.Write("%s", Long("r" + std::to_string(record++)).c_str());
    // Four there and one new, two kept besides it: the held and the
    // read-only ones stay, the next oldest two go.
    EXPECT_EQ(Files(), (Names{"net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-05_0"}));
    next_file();
    // The file just closed is the only one that can go, and goes; never the
    // one being written.
    EXPECT_EQ(Files(), (Names{"net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-05_1"}));
    EXPECT_EQ(In("net.log_2024-03-05_1"), Names{Long("r4")});
    // Writable again, the oldest that can go.
    SetFileAttributesA((dir / "net.log_2024-03-01_1").c_str(), FILE_ATTRIBUTE_NORMAL);
    next_file();
    EXPECT_EQ(Files(), (Names{"net.log_2024-03-01_0", "net.log_2024-03-05_1", "net.log_2024-03-05_2"}));
    // Let go by its viewer, likewise.
    viewer.reset();
    next_file();
    EXPECT_EQ(Files(), (Names{"net.log_2024-03-05_1", "net.log_2024-03-05_2", "net.log_2024-03-05_3"}));
}

// Files of other programs, named like the scheme's but not of it, are
// neither counted nor touched: the channel still keeps its full count.
TEST_F(DirectScheme, OtherProgramsFilesAreNeitherCountedNorTouched) {
    const Names others = {"net.log_old", "NET.log_2024-03-05_4", "net.log_2024-03-05_01", "net.logs",
                          "net.log.txt", "net.log_2024-03-05_1x"};
    for (const std::string& name : others) PutAt(name, kOldTime);
    Channel channel;
    Setup(channel, 1, 3);
    for (int i = 0; i < 40; ++i) channel.Write("%s", Long("r" + std::to_string(i)).c_str());

    Names own;
    for (const std::string& name : Files()) {
        if (std::find(others.begin(), others.end(), name) == others.end()) own.push_back(name);
    }
    // Ten files of four records; "_4" is taken by the name in other case.
    EXPECT_EQ(own, (Names{"net.log_2024-03-05_10", "net.log_2024-03-05_7", "net.log_2024-03-05_8",
                          "net.log_2024-03-05_9"}));
    for (const std::string& name : others) EXPECT_EQ(ReadFile(dir / name), name + "\n") << name;
}

// Age is the date and the number in the name, not the last-write time:
// with times that tie, and times that say the opposite, "_10" is younger
// than "_9" and any file of a later date younger than all of an earlier.
TEST_F(DirectScheme, TheOldestByDateAndNumberGoesFirst) {
    PutAt("net.log_2024-03-05_10", kOldTime);
    PutAt("net.log_2024-03-05_9", kOldTime);
    PutAt("net.log_2024-03-05_2", kOldTime + 50);
    PutAt("net.log_2024-03-04_12", kOldTime + 100);
    Channel channel;
    Setup(channel, 1, 4);
    const Names order = {"net.log_2024-03-04_12", "net.log_2024-03-05_2", "net.log_2024-03-05_9",
                         "net.log_2024-03-05_10"};
    std::set<std::string> gone;
    int record = 0;
    for (int file = 0; file < 5; ++file) {
        for (int i = 0; i < 4; ++i) channel.Write("%s", Long("r" + std::to_string(record++)).c_str());
        const Names files = Files();
        for (size_t k = 0; k < order.size(); ++k) {
            const bool present = std::find(files.begin(), files.end(), order[k]) != files.end();
            EXPECT_EQ(present, k >= static_cast<size_t>(file)) << "after file " << file << ": " << order[k];
        }
    }
}

// Two hosts on one path, each writing from a thread of its own: each
// creates its own files, no file holds both, no record is lost or torn.
TEST_F(DirectScheme, TwoHostsOnOnePathWriteTheirOwnFiles) {
    constexpr int kRecords = 300;
    Channel hosts[2];
    for (Channel& host : hosts) Setup(host, 1, 999);
    std::thread writers[2];
    for (int h = 0; h < 2; ++h) {
        writers[h] = std::thread([&hosts, h] {
            for (int i = 0; i < kRecords; ++i) {
                hosts[h].Write("%s", Long("h" + std::to_string(h) + " " + std::to_string(i)).c_str());
            }
        });
    }
    for (std::thread& writer : writers) writer.join();

    std::map<std::string, int> seen;
    const Names files = Files();
    for (const std::string& name : files) {
        std::set<char> writers_of_file;
        for (const std::string& message : In(name)) {
            const std::string tag = message.substr(0, message.find(' ', 3));
            ASSERT_EQ(message, Long(tag)) << "a torn line in " << name;
            writers_of_file.insert(message[1]);
            ++seen[tag];
        }
        EXPECT_EQ(writers_of_file.size(), 1u) << name;
    }
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < kRecords; ++i) {
            EXPECT_EQ(seen["h" + std::to_string(h) + " " + std::to_string(i)], 1) << h << " " << i;
        }
    }
    EXPECT_GE(files.size(), 2u * kRecords / 4);
}

// A change of scheme takes effect at the next file: the open one is
// written on, and at the limit turns over by the scheme it was opened in.
TEST_F(DirectScheme, ASwitchOfSchemeTakesEffectAtTheNextFile) {
    struct Case {
        const char* what;
        int32_t from, to;
        Names after_first;  // the files once four records are in
        Names after_all;    // and once the fifth has turned the file over
        const char* fifth_in;
    };
    const Case cases[] = {
        {"renaming to direct", kRenamed, kDirect, {"net.log"}, {"net.log_2024-03-05_0", "net.log_2024-03-05_1"},
         "net.log_2024-03-05_1"},
        {"direct to renaming", kDirect, kRenamed, {"net.log_2024-03-05_0"}, {"net.log", "net.log_2024-03-05_0"},
         "net.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        Channel channel;
        channel.SetPrintOptions((folder / "net").c_str(), 1);
        channel.SetFileOptions(5, c.from);
        channel.SetLevel(6);
        channel.Write("%s", Long("r0").c_str());
        channel.SetFileOptions(0, c.to);
        for (int i = 1; i < 4; ++i) channel.Write("%s", Long("r" + std::to_string(i)).c_str());
        EXPECT_EQ(ListDirectory(folder.path()), c.after_first);
        EXPECT_EQ(Messages(ReadFile(folder / c.after_first[0])).size(), 4u);
        channel.Write("%s", Long("r4").c_str());
        EXPECT_EQ(ListDirectory(folder.path()), c.after_all);
        EXPECT_EQ(Messages(ReadFile(folder / c.fifth_in)), Names{Long("r4")});
    }
}

}  // namespace
}  // namespace TaquilTest
