#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_channel.h"

namespace TaquilTest {
namespace {

constexpr int64_t kTime = 1700000000;  // November 2023; older files get smaller values

struct Entry {
    std::string name;
    int64_t modified;
};

using Names = std::vector<std::string>;

Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

void WriteEntries(const std::string& directory, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) WriteFileAt(directory + entry.name, entry.name, entry.modified);
}

// Four backups newer than anything a case makes its oldest.
std::vector<Entry> FourNewerBackups() {
    return {{"net.log_2024-02-01_0", kTime + 10},
            {"net.log_2024-02-01_1", kTime + 20},
            {"net.log_2024-02-01_3", kTime + 30},
            {"net.log_2024-02-01_4", kTime + 40}};
}

// The limit of the channels below: a record of a line longer than it
// leaves the file over the limit, and the next record turns it over.
constexpr int32_t kLimitKb = 1;
constexpr size_t kOverLimitLine = 1025;

// A channel on `base` whose first record has been written, on 4 March 2024,
// and left its file over the limit; the line it holds.
std::string StartWithAFullFile(TestChannel& channel, const std::string& base) {
    channel.Start(base, kLimitKb);
    return channel.WriteLineOf(Date(2024, 3, 4), kOverLimitLine);
}

Names With(Names names, const char* more) {
    names.push_back(more);
    return names;
}

TEST(Rotation, TheFirstRecordMovesAFileFromAnEarlierRunAside) {
    struct Case {
        const char* what;
        bool current;
        Names backups;  // modified in this order, the first the oldest
        Names after;
        const char* moved_to;  // where "earlier run" is found afterwards
    };
    const Names five_older = {"net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-01_2",
                              "net.log_2024-03-01_3", "net.log_2024-03-01_4"};
    Names four_older(five_older.begin() + 1, five_older.end());
    Names five_with_taken = five_older;
    five_with_taken[0] = "net.log_2024-03-05_0";
    auto four_and = [&four_older](const char* name) {
        Names names = four_older;
        names.push_back(name);
        return names;
    };
    const Case cases[] = {
        {"nothing there", false, {}, {}, nullptr},
        {"backups only", false, {"net.log_2024-03-01_0", "net.log_2024-03-01_1"},
         {"net.log_2024-03-01_0", "net.log_2024-03-01_1"}, nullptr},
        {"current alone", true, {}, {"net.log_2024-03-05_0"}, "net.log_2024-03-05_0"},
        {"current and two backups", true, {"net.log_2024-03-01_0", "net.log_2024-03-01_1"},
         {"net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-05_2"}, "net.log_2024-03-05_2"},
        // Five counted give index 0, and the oldest makes room once the
        // file has moved: five backups.
        {"current and five backups", true, five_older, four_and("net.log_2024-03-05_0"), "net.log_2024-03-05_0"},
        // Index 0 of the date is the oldest, due to go: the file replaces it.
        {"index 0 of the date taken", true, five_with_taken, four_and("net.log_2024-03-05_0"),
         "net.log_2024-03-05_0"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        for (size_t i = 0; i < c.backups.size(); ++i) {
            WriteFileAt(dir / c.backups[i], c.backups[i], kTime + static_cast<int64_t>(i));
        }
        if (c.current) WriteFile(dir / "net.log", "earlier run\n");
        channel.Start(dir / "net", 0);

        // The first record finds the file and starts an empty one.
        const std::string first = channel.Write(Date(2024, 3, 5), "first\n");
        EXPECT_EQ(ListDirectory(dir.path()), Sorted(With(c.after, "net.log"))) << c.what;
        EXPECT_EQ(ReadFile(dir / "net.log"), first) << c.what;
        if (c.moved_to != nullptr) {
            EXPECT_EQ(ReadFile(dir / c.moved_to), "earlier run\n") << c.what;
        }
        for (const std::string& backup : c.backups) {
            if ((c.moved_to == nullptr || backup != c.moved_to) && FileExists(dir / backup)) {
                EXPECT_EQ(ReadFile(dir / backup), backup) << c.what;
            }
        }

        // Only the first record moves a file aside: one found once the
        // channel has closed its own is appended to.
        channel.CloseFileIfIdle();
        WriteFile(dir / "net.log", "later\n");
        const std::string second = channel.Write(Date(2024, 3, 6), "second\n");
        EXPECT_EQ(ListDirectory(dir.path()), Sorted(With(c.after, "net.log"))) << c.what;
        EXPECT_EQ(ReadFile(dir / "net.log"), "later\n" + second) << c.what;
    }
}

// A viewer holds the file from the earlier run: it cannot be moved, so the
// channel appends to it, and no backup goes for it.
TEST(Rotation, AFileThatCannotBeMovedAsideIsAppendedTo) {
    TempDir dir;
    TestChannel channel;
    WriteFile(dir / "net.log", "earlier run\n");
    for (int i = 0; i < 5; ++i) {
        WriteFileAt(dir / ("net.log_2024-03-01_" + std::to_string(i)), "older", kTime + i);
    }
    channel.Start(dir / "net", kLimitKb);
    std::string first;
    {
        Viewer viewer(dir / "net.log");
        ASSERT_TRUE(viewer.held());
        first = channel.Write(Date(2024, 3, 5), "this run\n");
    }
    EXPECT_EQ(ReadFile(dir / "net.log"), "earlier run\n" + first);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);

    // Free again, it becomes a backup once over the limit, in place of the
    // oldest.
    const std::string full = channel.WriteLineOf(Date(2024, 3, 5), kOverLimitLine);
    const std::string next = channel.Write(Date(2024, 3, 5), "next\n");
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-01_0"));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_0"), "earlier run\n" + first + full);
    EXPECT_EQ(ReadFile(dir / "net.log"), next);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);
}

TEST(Rotation, AnOpenFileBecomesABackupAndTheOldestMakesRoom) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        int32_t day;
        Names after;  // the new backup included
        const char* new_backup;
    };
    auto with_oldest = [](const char* oldest) {
        std::vector<Entry> entries = FourNewerBackups();
        entries.push_back({oldest, kTime});
        return entries;
    };
    const Names four = {"net.log_2024-02-01_0", "net.log_2024-02-01_1", "net.log_2024-02-01_3",
                        "net.log_2024-02-01_4"};
    auto four_and = [&four](std::vector<std::string> more) {
        Names names = four;
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    std::vector<Entry> seven = FourNewerBackups();
    seven.push_back({"net.log_2024-02-01_2", kTime + 50});
    seven.push_back({"net.log_2024-02-02_0", kTime + 60});
    seven.push_back({"net.log_2024-01-01_2", kTime});
    std::vector<Entry> five_of_the_day;
    for (int i = 0; i < 5; ++i) five_of_the_day.push_back({"net.log_2024-03-05_" + std::to_string(i), kTime + i});
    const Case cases[] = {
        {"no backups", {}, 5, {"net.log_2024-03-05_0"}, "net.log_2024-03-05_0"},
        {"three backups",
         {{"net.log_2024-03-01_0", kTime}, {"net.log_2024-03-01_1", kTime + 1}, {"net.log_2024-03-01_2", kTime + 2}},
         5,
         {"net.log_2024-03-01_0", "net.log_2024-03-01_1", "net.log_2024-03-01_2", "net.log_2024-03-05_3"},
         "net.log_2024-03-05_3"},
        {"oldest index 3 of another date", with_oldest("net.log_2024-03-05_3"), 7,
         four_and({"net.log_2024-03-07_3"}), "net.log_2024-03-07_3"},
        // The oldest holds the very name the new backup would take and is
        // due to go: the new backup replaces it in one rename.
        {"oldest index 3 of the same date", with_oldest("net.log_2024-03-05_3"), 5,
         four_and({"net.log_2024-03-05_3"}), "net.log_2024-03-05_3"},
        {"five of the same date", five_of_the_day, 5,
         {"net.log_2024-03-05_0", "net.log_2024-03-05_1", "net.log_2024-03-05_2", "net.log_2024-03-05_3",
          "net.log_2024-03-05_4"},
         "net.log_2024-03-05_0"},
        {"index after an underscore", with_oldest("net.log_2024-03-01_7"), 5, four_and({"net.log_2024-03-05_7"}),
         "net.log_2024-03-05_7"},
        {"two-digit index", with_oldest("net.log_2024-03-01_12"), 5, four_and({"net.log_2024-03-05_12"}),
         "net.log_2024-03-05_12"},
        {"three-digit index", with_oldest("net.log_2024-03-01_123"), 5, four_and({"net.log_2024-03-05_123"}),
         "net.log_2024-03-05_123"},
        {"backup named net.log_old", with_oldest("net.log_old"), 5, four_and({"net.log_2024-03-05_0"}),
         "net.log_2024-03-05_0"},
        // Found by the search, which ignores case, but no backup.
        {"other letter case", with_oldest("NET.LOG_2024-03-05_1"), 5,
         four_and({"NET.LOG_2024-03-05_1", "net.log_2024-03-05_4"}), "net.log_2024-03-05_4"},
        // No backup either, yet it holds the name on disk.
        {"other letter case holds the name", with_oldest("NET.LOG_2024-03-05_4"), 5,
         four_and({"NET.LOG_2024-03-05_4", "net.log_2024-03-05_0"}), "net.log_2024-03-05_0"},
        {"current name and s", with_oldest("net.logs"), 5, four_and({"net.logs", "net.log_2024-03-05_4"}),
         "net.log_2024-03-05_4"},
        {"other stem", with_oldest("xnet.log_2024-03-05_1"), 5,
         four_and({"xnet.log_2024-03-05_1", "net.log_2024-03-05_4"}), "net.log_2024-03-05_4"},
        // Seven counted: the oldest go until five are left.
        {"seven backups", seven, 5,
         {"net.log_2024-02-01_2", "net.log_2024-02-01_3", "net.log_2024-02-01_4", "net.log_2024-02-02_0",
          "net.log_2024-03-05_2"},
         "net.log_2024-03-05_2"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        WriteEntries(dir.path(), c.before);
        const std::string full = StartWithAFullFile(channel, dir / "net");

        const std::string next = channel.Write(Date(2024, 3, c.day), "next\n");
        EXPECT_EQ(ListDirectory(dir.path()), Sorted(With(c.after, "net.log"))) << c.what;
        EXPECT_EQ(ReadFile(dir / c.new_backup), full) << c.what;
        EXPECT_EQ(ReadFile(dir / "net.log"), next) << c.what;
        for (const Entry& entry : c.before) {
            if (entry.name != c.new_backup && FileExists(dir / entry.name)) {
                EXPECT_EQ(ReadFile(dir / entry.name), entry.name) << c.what;
            }
        }
    }
}

// The oldest backup cannot be deleted: the next oldest makes room, so that
// five are left. The new backup takes the index of the oldest that looked
// deletable: a held file shows only when its deletion (or, when it bears
// the new backup's very name, the replacing rename) fails; a read-only one
// is never replaced.
TEST(Rotation, TheOldestThatCanBeDeletedMakesRoom) {
    enum class Hold { kViewer, kReadOnly, kDirectory };
    struct Case {
        const char* what;
        Hold hold;
        const char* oldest;      // its index 2 is what the new backup wants
        const char* new_backup;
        const char* next_backup;  // where the next file goes once a viewer lets go
    };
    const Case cases[] = {
        {"held by a viewer", Hold::kViewer, "net.log_2024-03-01_2", "net.log_2024-03-05_2", "net.log_2024-03-05_0"},
        {"read-only", Hold::kReadOnly, "net.log_2024-03-01_2", "net.log_2024-03-05_0", nullptr},
        {"a directory", Hold::kDirectory, "net.log_2024-03-01_2", "net.log_2024-03-05_0", nullptr},
        // Of the pass's date: the name the new backup wants is the oldest's.
        {"held by a viewer, same date", Hold::kViewer, "net.log_2024-03-05_2", "net.log_2024-03-05_0",
         "net.log_2024-03-05_2"},
        {"read-only, same date", Hold::kReadOnly, "net.log_2024-03-05_2", "net.log_2024-03-05_0", nullptr},
        {"a directory, same date", Hold::kDirectory, "net.log_2024-03-05_2", "net.log_2024-03-05_0", nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TestChannel channel;
        const std::string oldest = dir / c.oldest;
        WriteEntries(dir.path(), FourNewerBackups());
        if (c.hold == Hold::kDirectory) {
            ASSERT_TRUE(CreateDirectoryA(oldest.c_str(), nullptr));
        } else {
            WriteFile(oldest, "oldest");
        }
        SetModifiedTime(oldest, kTime);
        if (c.hold == Hold::kReadOnly) SetFileAttributesA(oldest.c_str(), FILE_ATTRIBUTE_READONLY);
        Viewer viewer(oldest);
        if (c.hold == Hold::kViewer) {
            ASSERT_TRUE(viewer.held());
        } else {
            viewer.Release();
        }
        const std::string full = StartWithAFullFile(channel, dir / "net");

        const std::string next = channel.Write(Date(2024, 3, 5), "next\n");
        EXPECT_EQ(ListDirectory(dir.path()),
                  Sorted({"net.log", "net.log_2024-02-01_1", "net.log_2024-02-01_3", "net.log_2024-02-01_4",
                          c.oldest, c.new_backup}))
            << c.what;
        EXPECT_EQ(ReadFile(dir / c.new_backup), full) << c.what;
        EXPECT_EQ(ReadFile(dir / "net.log"), next) << c.what;
        if (c.hold != Hold::kDirectory) {
            EXPECT_EQ(ReadFile(oldest), "oldest") << c.what;
        }
        if (c.hold == Hold::kReadOnly) SetFileAttributesA(oldest.c_str(), FILE_ATTRIBUTE_NORMAL);

        // Let go of, the viewer's file is the oldest again and goes next.
        if (c.hold != Hold::kViewer) continue;
        viewer.Release();
        const std::string refill = channel.WriteLineOf(Date(2024, 3, 5), kOverLimitLine);
        channel.Write(Date(2024, 3, 5), "after\n");
        EXPECT_EQ(ReadFile(dir / c.next_backup), next + refill) << c.what;
        EXPECT_NE(ReadFile(oldest), "oldest") << c.what;
        EXPECT_EQ(ListDirectory(dir.path()).size(), 6u) << c.what;
    }
}

// Backups of the same time go by name, so that each pass sees one order.
TEST(Rotation, AmongEqualTimesTheFirstByNameIsTheOldest) {
    TempDir dir;
    TestChannel channel;
    const std::vector<Entry> entries = {{"net.log_2024-03-01_0", kTime + 10},
                                        {"net.log_2024-03-01_3", kTime},
                                        {"net.log_2024-03-01_2", kTime + 20},
                                        {"net.log_2024-03-01_1", kTime},
                                        {"net.log_2024-03-01_4", kTime + 30}};
    WriteEntries(dir.path(), entries);
    const std::string full = StartWithAFullFile(channel, dir / "net");
    channel.Write(Date(2024, 3, 5), "next\n");
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-01_1"));
    EXPECT_TRUE(FileExists(dir / "net.log_2024-03-01_3"));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_1"), full);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);
}

TEST(Rotation, AFailedRenameDeletesNoBackup) {
    TempDir dir;
    TestChannel channel;
    std::vector<Entry> entries = FourNewerBackups();
    entries.push_back({"net.log_2024-03-01_2", kTime});
    WriteEntries(dir.path(), entries);
    const std::string full = StartWithAFullFile(channel, dir / "net");
    std::string next;
    {
        Viewer viewer(dir / "net.log");
        ASSERT_TRUE(viewer.held());
        next = channel.Write(Date(2024, 3, 5), "next\n");
    }
    // The record that could not turn the file over is appended to it.
    for (const Entry& entry : entries) EXPECT_EQ(ReadFile(dir / entry.name), entry.name);
    EXPECT_EQ(ReadFile(dir / "net.log"), full + next);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);

    // Once the file is free the next record turns it over, in place of the
    // oldest.
    const std::string third = channel.Write(Date(2024, 3, 5), "third\n");
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-01_2"));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_2"), full + next);
    EXPECT_EQ(ReadFile(dir / "net.log"), third);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);
}

TEST(Rotation, ABasePathWithoutSeparatorWorksInTheCurrentDirectory) {
    TempDir dir;
    CurrentDirectory in_dir(dir.path());
    TestChannel channel;
    std::vector<Entry> entries = FourNewerBackups();
    entries.push_back({"net.log_2024-03-01_2", kTime});
    WriteEntries(dir.path(), entries);
    const std::string full = StartWithAFullFile(channel, "net");

    const std::string next = channel.Write(Date(2024, 3, 5), "next\n");
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-01_2"));
    EXPECT_EQ(ReadFile(dir / "net.log_2024-03-05_2"), full);
    EXPECT_EQ(ReadFile(dir / "net.log"), next);
    EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);
}

TEST(Rotation, ABasePathEndingInASeparatorRotatesDotLog) {
    TempDir dir;
    TestChannel channel;
    const std::string logs = dir / "logs\\";
    channel.Start(logs, kLimitKb);
    WriteEntries(logs, {{".log_2024-03-01_0", kTime}, {".log_2024-03-01_1", kTime + 1},
                        {"other.log_2024-03-01_0", kTime}});
    WriteFile(logs + ".log", "earlier run\n");

    const std::string full = channel.WriteLineOf(Date(2024, 3, 4), kOverLimitLine);
    const std::string next = channel.Write(Date(2024, 3, 5), "next\n");

    EXPECT_EQ(ListDirectory(logs), (Names{".log", ".log_2024-03-01_0", ".log_2024-03-01_1", ".log_2024-03-04_2",
                                          ".log_2024-03-05_3", "other.log_2024-03-01_0"}));
    EXPECT_EQ(ReadFile(logs + ".log_2024-03-04_2"), "earlier run\n");
    EXPECT_EQ(ReadFile(logs + ".log_2024-03-05_3"), full);
    EXPECT_EQ(ReadFile(logs + ".log"), next);
}

}  // namespace
}  // namespace TaquilTest
