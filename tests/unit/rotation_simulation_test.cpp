// A model of a deployment, run against real files: many days, restarts (a
// fresh channel on the same path), bursts of records of random sizes, a
// viewer holding a random backup for a while, other programs' files
// appearing in the folder, and a read-only backup. After every record the
// folder is compared with what the rules allow:
// - the current file is within the limit and one record;
// - at most five backups;
// - nothing is deleted but the oldest deletable backup, at most one a
//   record, and only once the file it makes room for is a backup;
// - no backup changes, nothing of another program's is touched;
// - every record written is in the folder once, or in a deleted backup;
// - every line is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "channel/calendar.h"
#include "support/test_channel.h"

namespace TaquilTest {
namespace {

using Taquil::LocalTime;

constexpr int32_t kLimitKb = 1;
constexpr size_t kLimitBytes = 1024;
constexpr size_t kBackupBound = 5;
constexpr size_t kLongestMessage = 300;
// Header and thread part come to less than this.
constexpr size_t kLongestLine = kLongestMessage + 120;

// The model's clock: a millisecond later at every reading; a change of
// day jumps ahead by a day.
uint64_t g_ticks = 0;

void ModelClock(LocalTime& now) {
    g_ticks += Taquil::kTicksPerMillisecond;
    Taquil::LocalTimeFromTicks(g_ticks, now);
}

std::string DateOf(uint64_t ticks) {
    LocalTime time;
    Taquil::LocalTimeFromTicks(ticks, time);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(time.year), static_cast<int>(time.month),
                  static_cast<int>(time.day));
    return text;
}

// "r<seq> xxx…|\n"; the line is whole when its message is exactly this.
std::string Message(int seq, size_t length) {
    std::string text = "r" + std::to_string(seq) + " ";
    text.append(length, 'x');
    return text + "|\n";
}

void Write(TestChannel& channel, int seq, size_t length) {
    const std::string message = Message(seq, length);
    auto call = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        channel.WriteRecord(4, "rotation_simulation_test.cpp", seq, "sim", format, args, ModelClock);
        va_end(args);
    };
    call("%s", message.c_str());
}

// The record number of a whole record line; -1 for anything else.
int SequenceOf(const std::string& line) {
    const size_t start = line.find("] tid:");
    if (line.empty() || line[0] != '[' || start == std::string::npos) return -1;
    const size_t message = line.find(", r", start);
    if (message == std::string::npos) return -1;
    const int seq = std::atoi(line.c_str() + message + 3);
    const size_t digits = std::to_string(seq).size();
    if (line.compare(message + 2, 1 + digits + 1, "r" + std::to_string(seq) + " ") != 0) return -1;
    const size_t x_start = message + 2 + 1 + digits + 1;
    if (line.size() < x_start + 2 || line.compare(line.size() - 2, 2, "|\n") != 0) return -1;
    for (size_t i = x_start; i < line.size() - 2; ++i) {
        if (line[i] != 'x') return -1;
    }
    return seq;
}

struct FileState {
    std::string content;
    int64_t time = 0;  // last-write ticks
    DWORD attributes = 0;
};

using Folder = std::map<std::string, FileState>;

bool IsBackupName(const std::string& name) { return name.compare(0, 8, "net.log_") == 0; }

class Simulation {
public:
    explicit Simulation(uint32_t seed) : random_(seed) {}

    void Run(int steps) {
        g_ticks = Taquil::TicksFromLocalTime(LocalTime{2024, 3, 1, 8, 0, 0, 0});
        Prepare();
        Restart();
        before_ = Snapshot();
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) Step();
        viewer_.reset();
        channel_.reset();
        SetFileAttributesA((dir_ / "net.log_keep").c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    int rotations() const { return rotations_; }
    int deletions() const { return deletions_; }
    int restarts() const { return restarts_; }
    int days() const { return days_; }

private:
    // An earlier run's leftovers: five old backups, the last run's file, a
    // read-only backup (counted, never deleted) and another program's file.
    void Prepare() {
        for (int i = 0; i < 5; ++i) {
            WriteFileAt(dir_ / ("net.log_2000-01-01_" + std::to_string(i)), "pre " + std::to_string(i) + "\n",
                        946684800 + i * 60);
        }
        WriteFileAt(dir_ / "net.log", "pre last run\n", 946684800 + 3600);
        WriteFileAt(dir_ / "net.log_keep", "pre kept\n", 946684800 - 3600);
        SetFileAttributesA((dir_ / "net.log_keep").c_str(), FILE_ATTRIBUTE_READONLY);
        WriteFile(dir_ / "net.logs", "another program\n");
    }

    void Restart() {
        // The process ends: its file is closed. A viewer stays.
        channel_.reset();
        channel_.reset(new TestChannel);
        channel_->SetPrintOptions((dir_ / "net").c_str(), kLimitKb);
        channel_->SetLevel(6);
        ++restarts_;
    }

    void Step() {
        const int event = Pick(100);
        if (event < 4) Restart();
        if (event >= 4 && event < 10) {
            g_ticks += 24 * 60 * Taquil::kTicksPerMinute;
            ++days_;
        }
        if (event >= 10 && event < 18) ToggleViewer();
        if (event == 18) AddForeignFile();
        // A burst of records of random sizes, each one checked.
        const int burst = 1 + Pick(20);
        for (int i = 0; i < burst && !::testing::Test::HasFatalFailure(); ++i) {
            const int seq = next_seq_++;
            Write(*channel_, seq, static_cast<size_t>(Pick(kLongestMessage + 1)));
            written_.insert(seq);
            Check(seq);
        }
    }

    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    // Starts holding a random backup (the oldest deletable one half the
    // time, the case that once broke the bound) or lets the held one go.
    void ToggleViewer() {
        if (viewer_) {
            viewer_.reset();
            held_.clear();
            return;
        }
        std::vector<std::string> backups;
        for (const auto& [name, state] : before_) {
            if (IsBackupName(name) && Deletable(name, state)) backups.push_back(name);
        }
        if (backups.empty()) return;
        held_ = Pick(2) == 0 ? OldestDeletable(before_) : backups[Pick(static_cast<int>(backups.size()))];
        viewer_.reset(new Viewer(dir_ / held_));
        if (!viewer_->held()) held_.clear();
    }

    // Another program's file, some of them named like the day's backups
    // but in other letter case: the name a rotation wants may be taken.
    void AddForeignFile() {
        const std::string date = DateOf(g_ticks);
        const std::string names[] = {"NET.LOG_" + date + "_" + std::to_string(Pick(7)), "net.log.txt",
                                     "other" + std::to_string(next_seq_) + ".log"};
        const std::string name = names[Pick(3)];
        if (FileExists(dir_ / name) || DirectoryExists(dir_ / name)) return;
        WriteFile(dir_ / name, "foreign " + std::to_string(next_seq_) + "\n");
        before_ = Snapshot();
    }

    Folder Snapshot() {
        Folder folder;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((dir_ / "*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return folder;
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            FileState state;
            state.time = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                              data.ftLastWriteTime.dwLowDateTime);
            state.attributes = data.dwFileAttributes;
            // A file is read again only when its time or size changed.
            const auto known = before_.find(name);
            if ((state.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            } else if (known != before_.end() && known->second.time == state.time &&
                       known->second.content.size() == data.nFileSizeLow) {
                state.content = known->second.content;
            } else {
                state.content = ReadFile(dir_ / name);
            }
            folder[name] = state;
        } while (FindNextFileA(search, &data));
        FindClose(search);
        return folder;
    }

    bool Deletable(const std::string& name, const FileState& state) const {
        return name != held_ && (state.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    }

    // Deletable backups by last-write time, ties by name, as the rotation
    // orders them: oldest first.
    std::vector<std::string> DeletableByAge(const Folder& folder) const {
        std::vector<std::pair<int64_t, std::string>> found;
        for (const auto& [name, state] : folder) {
            if (IsBackupName(name) && Deletable(name, state)) found.emplace_back(state.time, name);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& entry : found) names.push_back(entry.second);
        return names;
    }

    std::string OldestDeletable(const Folder& folder) const {
        const std::vector<std::string> names = DeletableByAge(folder);
        return names.empty() ? std::string() : names.front();
    }

    bool HoldsContent(const Folder& folder, const std::string& content) const {
        for (const auto& [name, state] : folder) {
            if (IsBackupName(name) && state.content == content) return true;
        }
        return false;
    }

    void Check(int seq) {
        SCOPED_TRACE("after record " + std::to_string(seq));
        const Folder after = Snapshot();
        const auto current = after.find("net.log");
        ASSERT_NE(current, after.end());
        ASSERT_LE(current->second.content.size(), kLimitBytes + kLongestLine);

        size_t backups = 0;
        for (const auto& [name, state] : after) backups += IsBackupName(name);
        ASSERT_LE(backups, kBackupBound);

        // What became of each file of the step before.
        const auto old_current = before_.find("net.log");
        const bool current_moved = old_current != before_.end() && !old_current->second.content.empty() &&
                                   HoldsContent(after, old_current->second.content) &&
                                   current->second.content.compare(0, old_current->second.content.size(),
                                                                   old_current->second.content) != 0;
        rotations_ += current_moved;
        std::vector<std::string> deleted;
        for (const auto& [name, state] : before_) {
            const auto now = after.find(name);
            if (name == "net.log") {
                ASSERT_TRUE(current_moved || current->second.content.compare(0, state.content.size(), state.content) == 0)
                    << "the current file lost what it held";
            } else if (now != after.end() && now->second.content == state.content) {
                continue;
            } else if (!IsBackupName(name)) {
                FAIL() << "another program's file changed: " << name;
            } else {
                // Gone, or its name taken by a newer backup after it went.
                ASSERT_TRUE(current_moved) << "deleted " << name << " before its replacement existed";
                deleted.push_back(name);
                for (const std::string& line : SplitLines(state.content)) {
                    const int gone = SequenceOf(line);
                    if (gone >= 0) lost_.insert(gone);
                }
            }
        }
        // Only the oldest deletable backups went, as many as were one too
        // many: one a rotation, more only when the folder held more before.
        std::vector<std::string> oldest = DeletableByAge(before_);
        oldest.resize(std::min(oldest.size(), deleted.size()));
        std::sort(deleted.begin(), deleted.end());
        std::sort(oldest.begin(), oldest.end());
        ASSERT_EQ(deleted, oldest) << "deleted a backup that was not among the oldest deletable";
        size_t backups_before = 0;
        for (const auto& [name, state] : before_) backups_before += IsBackupName(name);
        if (backups_before <= kBackupBound) {
            ASSERT_LE(deleted.size(), 1u);
        }
        deletions_ += static_cast<int>(deleted.size());

        // Every record once, or in a deleted backup; every line whole.
        std::map<int, int> found;
        for (const auto& [name, state] : after) {
            if (name != "net.log" && !IsBackupName(name)) continue;
            for (const std::string& line : SplitLines(state.content)) {
                const int number = SequenceOf(line);
                if (number < 0) {
                    ASSERT_EQ(line.compare(0, 4, "pre "), 0) << "a torn line in " << name << ": " << line;
                    continue;
                }
                ++found[number];
            }
        }
        for (const int number : written_) {
            const auto it = found.find(number);
            if (it == found.end()) {
                ASSERT_EQ(lost_.count(number), 1u) << "record " << number << " is missing";
            } else {
                ASSERT_EQ(it->second, 1) << "record " << number << " twice";
            }
        }
        before_ = after;
    }

    std::mt19937 random_;
    TempDir dir_;
    std::unique_ptr<TestChannel> channel_;
    std::unique_ptr<Viewer> viewer_;
    std::string held_;
    Folder before_;
    int next_seq_ = 0;
    std::set<int> written_;
    std::set<int> lost_;
    int rotations_ = 0;
    int deletions_ = 0;
    int restarts_ = 0;
    int days_ = 0;
};

TEST(RotationSimulation, DaysRestartsViewersAndOtherFilesKeepEveryRule) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Simulation simulation(seed);
        simulation.Run(200);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        std::printf("seed %u: %d rotations, %d deletions, %d restarts, %d days\n", seed, simulation.rotations(),
                    simulation.deletions(), simulation.restarts(), simulation.days());
        // The model must really have rotated and deleted.
        EXPECT_GT(simulation.rotations(), 100);
        EXPECT_GT(simulation.deletions(), 100);
    }
}

}  // namespace
}  // namespace TaquilTest
