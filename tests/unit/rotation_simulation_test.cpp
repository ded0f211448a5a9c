// A model of a deployment, run against real files, for each naming scheme
// and several counts of kept files: many days, restarts (a fresh channel
// on the same path), bursts of records of random sizes, a viewer holding a
// random file for a while (without delete sharing), other programs' files
// appearing in the folder, a read-only file of the channel's, and what an
// earlier run left. After every record the folder is compared with what
// the rules allow.
//
// Both schemes:
// - size: every file of the channel is within the limit and one record;
// - files: at most `count` besides the one being written, more only while
//   files that cannot be deleted (read-only, held) make up the excess;
// - nothing is lost but the oldest files: only the oldest that can be
//   deleted go, only once the file they make room for exists, only as many
//   as bring the count down to `count`, at most one a record unless the
//   folder held more than the rules allow before; every record written is
//   in the folder exactly once, or in a file that was deleted so;
// - no line is torn;
// - nothing of another program's is touched;
// - with daily turnover besides the limit, no file holds records of two
//   days;
// - with an age limit of N days, every file of the channel dated in its
//   name more than N days before a record that turned a file over is gone
//   after that record, unless it cannot be deleted; such files go besides
//   the oldest beyond the count, and only they may bring the count below
//   it.
// The renaming scheme ("net.log" and its backups "net.log_*"):
// - "net.log" only grows, or becomes a backup and starts afresh;
// - a backup never changes; the oldest is the one with the earliest
//   last-write time.
// The direct scheme (own files are "net.log_YYYY-MM-DD_N" exactly):
// - no file is ever renamed: a closed file keeps its name and its content,
//   and only the file being written grows; a restart never appends to an
//   earlier run's file;
// - a file that appears holds the one record just written, under a name
//   never seen in the folder before (a name that appears, disappears and
//   appears again is a fault): each file has one name for its whole life;
// - the earlier run's "net.log" is moved aside once, at the first record,
//   under a new name, and never appears again;
// - the oldest is told by the date and the number in the name, "_10"
//   younger than "_9", whatever the last-write times say.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "line/calendar.h"
#include "channel/log_channel.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

using Taquil::FileNaming;
using Taquil::LocalTime;

constexpr int32_t kLimitKb = 1;
constexpr size_t kLimitBytes = 1024;
constexpr size_t kLongestMessage = 300;
// Header and thread part come to less than this.
constexpr size_t kLongestLine = kLongestMessage + 120;
constexpr int64_t kYear2000 = 946684800;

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

// A host's channel, whose file closes when the host's process ends.
struct Channel : Taquil::LogChannel {
    Channel() { SetSeams(Taquil::ChannelSeams{ModelClock}); }
    ~Channel() { CloseFileIfIdle(); }
};

// A file held as a viewer holds one: for reading, without delete sharing,
// so that it can be neither renamed nor deleted while held.
class Viewer {
public:
    explicit Viewer(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Viewer() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// "r<seq> xxx…|\n"; the line is whole when its message is exactly this.
std::string Message(int seq, size_t length) {
    std::string text = "r" + std::to_string(seq) + " ";
    text.append(length, 'x');
    return text + "|\n";
}

void Write(Channel& channel, int seq, size_t length) {
    const std::string message = Message(seq, length);
    auto call = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        channel.WriteRecord(4, "rotation_simulation_test.cpp", seq, "sim", format, args);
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

// A file's content, read once for each change of its time or size, with
// the records it holds and whether every line is whole.
struct Content {
    std::string text;
    std::vector<int> records;
    bool whole = true;  // every line a record or a leftover of before the run ("pre …")
};

std::shared_ptr<const Content> Parse(std::string text) {
    auto content = std::make_shared<Content>();
    for (const std::string& line : SplitLines(text)) {
        const int seq = SequenceOf(line);
        if (seq >= 0) {
            content->records.push_back(seq);
        } else if (line.compare(0, 4, "pre ") != 0) {
            content->whole = false;
        }
    }
    content->text = std::move(text);
    return content;
}

struct Entry {
    std::shared_ptr<const Content> content;
    int64_t time = 0;  // last-write ticks
    DWORD attributes = 0;
    const std::string& text() const { return content->text; }
};

using Folder = std::map<std::string, Entry>;

// The date and number of a direct file's name "net.log_YYYY-MM-DD_N" (N
// decimal without a leading zero); false for any other name.
bool DirectAge(const std::string& name, std::pair<std::string, long>& age) {
    if (name.size() < 20 || name.compare(0, 8, "net.log_") != 0 || name[12] != '-' || name[15] != '-' ||
        name[18] != '_') {
        return false;
    }
    const std::string date = name.substr(8, 10);
    const std::string number = name.substr(19);
    for (const size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (date[i] < '0' || date[i] > '9') return false;
    }
    if (number.empty() || number.size() > 9 || (number.size() > 1 && number[0] == '0')) return false;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
    }
    age = {date, std::stol(number)};
    return true;
}

struct Case {
    FileNaming naming;
    int backups;
    uint32_t seed;
    int steps;
    int day_percent;  // chance of a change of day before a burst
    bool daily = false;  // daily turnover besides the limit
    int max_age = 0;     // days; 0 keeps files of any age
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << (c.naming == FileNaming::kDirect ? "direct" : "renaming") << " scheme, " << c.backups << " kept, seed "
         << c.seed << ", " << c.steps << " steps";
    if (c.daily) *out << ", daily";
    if (c.max_age > 0) *out << ", " << c.max_age << " days at most";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.naming == FileNaming::kDirect ? "Direct" : "Renamed") + "Keeps" + std::to_string(c.backups) +
           "Seed" + std::to_string(c.seed) + (c.daily ? "Daily" : "") +
           (c.max_age > 0 ? "Age" + std::to_string(c.max_age) : "");
}

// The days from one date "YYYY-MM-DD" to another.
long DaysBetween(const std::string& from, const std::string& to) {
    auto day = [](const std::string& date) {
        const LocalTime time{std::atoi(date.c_str()), std::atoi(date.c_str() + 5), std::atoi(date.c_str() + 8),
                             0, 0, 0, 0};
        return static_cast<long>(Taquil::TicksFromLocalTime(time) / (24 * 60 * Taquil::kTicksPerMinute));
    };
    return day(to) - day(from);
}

class Simulation {
public:
    explicit Simulation(const Case& c) : case_(c), random_(c.seed) {}

    void Run() {
        g_ticks = Taquil::TicksFromLocalTime(LocalTime{2024, 3, 1, 8, 0, 0, 0});
        Prepare();
        before_ = Snapshot();
        slack = static_cast<size_t>(std::count_if(before_.begin(), before_.end(),
                                                   [this](const auto& e) { return IsOwn(e.first); }));
        for (const auto& entry : before_) seen_.insert(entry.first);
        Restart();
        for (int step = 0; step < case_.steps && !::testing::Test::HasFatalFailure(); ++step) Step();
        viewer_.reset();
        channel_.reset();
    }

    int rotations() const { return rotations_; }
    int deletions() const { return deletions_; }
    int restarts() const { return restarts_; }
    int days() const { return days_; }
    long highest_number() const { return highest_number_; }

private:
    bool Direct() const { return case_.naming == FileNaming::kDirect; }

    // A file of the channel other than "net.log": for the renaming scheme
    // any "net.log_*" (its count and deletion take them all), for the
    // direct scheme its exact names only.
    bool IsOwn(const std::string& name) const {
        std::pair<std::string, long> age;
        return Direct() ? DirectAge(name, age) : name.compare(0, 8, "net.log_") == 0;
    }

    // An earlier run's leftovers: old files of the channel, four of them of
    // one last-write time, the last run's "net.log", a read-only file of
    // the channel's (counted, never deleted) and other programs' files.
    void Prepare() {
        for (int i = 0; i < 5; ++i) {
            Put("net.log_2000-01-01_" + std::to_string(i), "pre " + std::to_string(i) + "\n", kYear2000 + i * 60);
        }
        for (int i = 8; i < 12; ++i) {
            Put("net.log_2000-01-02_" + std::to_string(i), "pre tie " + std::to_string(i) + "\n", kYear2000 + 600);
        }
        Put("net.log", "pre last run\n", kYear2000 + 3600);
        Put("net.log_2000-01-01_7", "pre kept\n", kYear2000 - 3600);
        SetFileAttributesA((dir / "net.log_2000-01-01_7").c_str(), FILE_ATTRIBUTE_READONLY);
        Put("net.logs", "another program\n", kYear2000 - 7200);
        if (Direct()) {
            // Named like the channel's files but not of them: the oldest of
            // all, a number with a leading zero, a name in other letter
            // case that takes the day's number 1.
            Put("net.log_old", "another program\n", kYear2000 - 7200);
            Put("net.log_2024-03-01_01", "another program\n", kYear2000 - 7200);
            Put("NET.log_2024-03-01_1", "another program\n", kYear2000 - 7200);
        }
    }

    void Put(const std::string& name, const std::string& content, int64_t unix_seconds) {
        WriteFile(dir / name, content);
        SetModifiedTime(dir / name, unix_seconds);
    }

    void Restart() {
        // The process ends: its file is closed. A viewer stays.
        channel_.reset();
        channel_.reset(new Channel);
        channel_->SetPrintOptions((dir / "net").c_str(), kLimitKb);
        channel_->SetFileOptions(case_.backups, static_cast<int32_t>(case_.naming));
        channel_->SetLevel(6);
        ASSERT_TRUE(channel_->SetOption(static_cast<int32_t>(Taquil::ChannelOption::kDailyWithLimit), case_.daily));
        ASSERT_TRUE(channel_->SetOption(static_cast<int32_t>(Taquil::ChannelOption::kMaxAgeDays), case_.max_age));
        // No file of an earlier run is written to again.
        current_.clear();
        ++restarts_;
    }

    void Step() {
        const int event = Pick(100);
        if (event < 4) Restart();
        if (event >= 4 && event < 4 + case_.day_percent) {
            g_ticks += 24 * 60 * Taquil::kTicksPerMinute;
            ++days_;
        }
        const int rest = Pick(100);
        if (rest < 8) ToggleViewer();
        if (rest == 8) AddForeignFile();
        // A burst of records of random sizes, each one checked.
        const int burst = 1 + Pick(20);
        for (int i = 0; i < burst && !::testing::Test::HasFatalFailure(); ++i) {
            const int seq = next_seq++;
            Write(*channel_, seq, static_cast<size_t>(Pick(kLongestMessage + 1)));
            written_.insert(seq);
            date_of_[seq] = DateOf(g_ticks);
            if (Direct()) {
                CheckDirect(seq);
            } else {
                CheckRenamed(seq);
            }
        }
    }

    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    // Starts holding a random file of the channel (the oldest deletable
    // one half the time, the case that once broke the bound; in the direct
    // scheme the one being written too) or lets the held one go.
    void ToggleViewer() {
        if (viewer_) {
            viewer_.reset();
            held_.clear();
            return;
        }
        std::vector<std::string> names;
        for (const auto& [name, entry] : before_) {
            if (IsOwn(name) && Deletable(name, entry)) names.push_back(name);
        }
        if (Direct() && !current_.empty()) names.push_back(current_);
        if (names.empty()) return;
        const std::vector<std::string> oldest = DeletableByAge(before_, "");
        held_ = Pick(2) == 0 && !oldest.empty() ? oldest.front() : names[Pick(static_cast<int>(names.size()))];
        viewer_.reset(new Viewer(dir / held_));
        if (!viewer_->held()) {
            viewer_.reset();
            held_.clear();
        }
    }

    // Another program's file. In the renaming scheme some are named like
    // the day's backups in other letter case, so that the name a rotation
    // wants may be taken; in the direct scheme the next numbers of the day
    // in other letter case, which the channel must pass by, and names
    // like its own that are not.
    void AddForeignFile() {
        const std::string date = DateOf(g_ticks);
        std::vector<std::string> names = {"net.log.txt", "other" + std::to_string(next_seq) + ".log"};
        if (Direct()) {
            long next = 0;
            std::pair<std::string, long> age;
            for (const auto& entry : before_) {
                if (DirectAge(entry.first, age) && age.first == date) next = std::max(next, age.second + 1);
            }
            names.push_back("NET.log_" + date + "_" + std::to_string(next + Pick(3)));
            names.push_back("net.log_" + date + "_0" + std::to_string(Pick(7)));
            names.push_back("net.log_old" + std::to_string(next_seq));
        } else {
            names.push_back("NET.LOG_" + date + "_" + std::to_string(Pick(7)));
        }
        const std::string name = names[Pick(static_cast<int>(names.size()))];
        if (FileExists(dir / name) || DirectoryExists(dir / name)) return;
        WriteFile(dir / name, "foreign " + std::to_string(next_seq) + "\n");
        before_ = Snapshot();
        seen_.insert(name);
    }

    Folder Snapshot() {
        Folder folder;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((dir / "*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return folder;
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            Entry entry;
            entry.time = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                              data.ftLastWriteTime.dwLowDateTime);
            entry.attributes = data.dwFileAttributes;
            // A file is read again only when its time or size changed.
            const auto known = before_.find(name);
            if (known != before_.end() && known->second.time == entry.time &&
                known->second.text().size() == data.nFileSizeLow) {
                entry.content = known->second.content;
            } else {
                entry.content = Parse(ReadFile(dir / name));
            }
            folder[name] = entry;
        } while (FindNextFileA(search, &data));
        FindClose(search);
        return folder;
    }

    bool Deletable(const std::string& name, const Entry& entry) const {
        return name != held_ && (entry.attributes & FILE_ATTRIBUTE_READONLY) == 0;
    }

    // The files of the channel that can be deleted, but `keep`, oldest
    // first: by last-write time and ties by name in the renaming scheme,
    // by date and number in the direct one.
    std::vector<std::string> DeletableByAge(const Folder& folder, const std::string& keep) const {
        std::vector<std::tuple<std::string, long, int64_t, std::string>> found;
        for (const auto& [name, entry] : folder) {
            if (!IsOwn(name) || !Deletable(name, entry) || name == keep) continue;
            std::pair<std::string, long> age;
            if (Direct()) {
                DirectAge(name, age);
                found.emplace_back(age.first, age.second, 0, name);
            } else {
                found.emplace_back("", 0, entry.time, name);
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& entry : found) names.push_back(std::get<3>(entry));
        return names;
    }

    size_t Undeletable(const Folder& folder) const {
        size_t count = 0;
        for (const auto& [name, entry] : folder) count += IsOwn(name) && !Deletable(name, entry);
        return count;
    }

    size_t OwnCount(const Folder& folder) const {
        size_t count = 0;
        for (const auto& entry : folder) count += IsOwn(entry.first);
        return count;
    }

    void NoteNumbers(const Folder& folder) {
        for (const auto& entry : folder) {
            if (!IsOwn(entry.first)) continue;
            const size_t cut = entry.first.find_last_of('_');
            const std::string digits = entry.first.substr(cut + 1);
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 9) {
                highest_number_ = std::max(highest_number_, std::stol(digits));
            }
        }
    }

    // What both schemes share: what went, nothing foreign touched, sizes,
    // whole lines, every record once or in a deleted file, the file bound.
    // `turned`: a file was made in this record, for which deletions may
    // make room; `writing`: the file that now takes the records, never
    // counted as kept.
    void CheckCommon(int seq, const Folder& after, bool turned, const std::string& writing,
                     const std::vector<std::string>& candidates) {
        std::vector<std::string> deleted;
        for (const auto& [name, entry] : before_) {
            const auto now = after.find(name);
            if (name == "net.log") continue;
            if (!IsOwn(name)) {
                ASSERT_TRUE(now != after.end() && now->second.text() == entry.text())
                    << "another program's file changed: " << name;
                continue;
            }
            // A backup of the renaming scheme whose content changed went,
            // and a newer one took its name.
            if (now != after.end() && (Direct() || now->second.text() == entry.text())) continue;
            ASSERT_TRUE(turned) << "deleted " << name << " before its replacement existed";
            deleted.push_back(name);
            for (const int gone : entry.content->records) lost_.insert(gone);
        }
        // Past the age limit: these may go besides the oldest, and must
        // once a file was made.
        const std::string today = DateOf(g_ticks);
        std::set<std::string> expired;
        for (const auto& [name, entry] : before_) {
            std::pair<std::string, long> age;
            if (case_.max_age > 0 && IsOwn(name) && DirectAge(name, age) && DaysBetween(age.first, today) > case_.max_age) {
                expired.insert(name);
            }
        }
        std::vector<std::string> by_count;
        for (const std::string& name : deleted) {
            if (expired.count(name) == 0) by_count.push_back(name);
        }
        std::vector<std::string> oldest;
        for (const std::string& name : candidates) {
            if (expired.count(name) == 0 && oldest.size() < by_count.size()) oldest.push_back(name);
        }
        std::sort(by_count.begin(), by_count.end());
        std::sort(oldest.begin(), oldest.end());
        ASSERT_EQ(by_count, oldest) << "deleted a file that was not among the oldest deletable";
        if (turned) {
            for (const std::string& name : expired) {
                const auto now = after.find(name);
                if (now == after.end() || !Deletable(name, before_.at(name)) || name == writing) continue;
                ASSERT_NE(now->second.text(), before_.at(name).text()) << name << " is past the age limit";
            }
        }

        const size_t kept = OwnCount(after) - (writing.empty() || writing == "net.log" ? 0 : 1);
        const size_t count = static_cast<size_t>(case_.backups);
        if (!by_count.empty()) {
            ASSERT_GE(kept + (deleted.size() - by_count.size()), count) << "deleted more than were one too many";
        }
        const size_t own_before = OwnCount(before_) - (Direct() && !current_.empty() ? 1 : 0);
        if (own_before <= count) {
            ASSERT_LE(by_count.size(), 1u);
        }
        deletions_ += static_cast<int>(deleted.size());
        if (turned) slack = Undeletable(before_) + (Direct() ? 0 : 1);
        ASSERT_LE(kept, std::max(count, slack)) << "more files kept than the count allows";

        // Every record once, or in a deleted file; every line whole; every
        // file of the channel within the limit and one record.
        std::map<int, int> found;
        for (const auto& [name, entry] : after) {
            if (name != "net.log" && !IsOwn(name)) continue;
            ASSERT_TRUE(entry.content->whole) << "a torn line in " << name;
            ASSERT_LE(entry.text().size(), kLimitBytes + kLongestLine) << name;
            for (const int number : entry.content->records) ++found[number];
            if (case_.daily && !entry.content->records.empty()) {
                const std::string& day = date_of_.at(entry.content->records.front());
                for (const int number : entry.content->records) {
                    ASSERT_EQ(date_of_.at(number), day) << name << " holds records of two days";
                }
            }
        }
        ASSERT_EQ(found[seq], 1) << "the record just written is not there once";
        for (const int number : written_) {
            const auto it = found.find(number);
            if (it == found.end()) {
                ASSERT_EQ(lost_.count(number), 1u) << "record " << number << " is missing";
            } else {
                ASSERT_EQ(it->second, 1) << "record " << number << " twice";
            }
        }
        NoteNumbers(after);
    }

    bool HoldsContent(const Folder& folder, const std::string& text) const {
        for (const auto& [name, entry] : folder) {
            if (IsOwn(name) && entry.text() == text) return true;
        }
        return false;
    }

    void CheckRenamed(int seq) {
        SCOPED_TRACE("after record " + std::to_string(seq));
        const Folder after = Snapshot();
        const auto current = after.find("net.log");
        ASSERT_NE(current, after.end());

        // "net.log" grew, or moved to a backup and started afresh.
        const auto old_current = before_.find("net.log");
        const bool moved = old_current != before_.end() && !old_current->second.text().empty() &&
                           HoldsContent(after, old_current->second.text()) &&
                           current->second.text().compare(0, old_current->second.text().size(),
                                                          old_current->second.text()) != 0;
        rotations_ += moved;
        if (old_current != before_.end()) {
            ASSERT_TRUE(moved || current->second.text().compare(0, old_current->second.text().size(),
                                                                old_current->second.text()) == 0)
                << "the current file lost what it held";
        }
        // A backup never changes: it is there as it was, or gone, its name
        // perhaps taken by the file that became a backup now.
        for (const auto& [name, entry] : before_) {
            const auto now = after.find(name);
            if (!IsOwn(name) || now == after.end() || now->second.text() == entry.text()) continue;
            ASSERT_TRUE(moved && now->second.text() == old_current->second.text()) << "a backup changed: " << name;
        }
        CheckCommon(seq, after, moved, "net.log", DeletableByAge(before_, ""));
        before_ = after;
    }

    void CheckDirect(int seq) {
        SCOPED_TRACE("after record " + std::to_string(seq));
        const Folder after = Snapshot();

        // The earlier run's "net.log" goes at the first record, once.
        const auto leftover = before_.find("net.log");
        bool moving_aside = leftover != before_.end() && after.count("net.log") == 0;
        if (leftover == before_.end()) {
            ASSERT_EQ(after.count("net.log"), 0u) << "net.log appeared";
        } else if (!moving_aside) {
            FAIL() << "net.log was not moved aside at the first record";
        }

        // A closed file keeps its name and content; only the file being
        // written grows, by this record.
        std::string grown;
        for (const auto& [name, entry] : before_) {
            const auto now = after.find(name);
            if (!IsOwn(name) || now == after.end() || now->second.text() == entry.text()) continue;
            ASSERT_EQ(name, current_) << "a closed file changed";
            ASSERT_EQ(now->second.text().compare(0, entry.text().size(), entry.text()), 0) << name << " was rewritten";
            ASSERT_EQ(now->second.content->records.size(), entry.content->records.size() + 1) << name;
            ASSERT_EQ(now->second.content->records.back(), seq) << name;
            grown = name;
        }

        // What appeared: the leftover under a new name, and at most one new
        // file that holds this record alone; names never seen before.
        std::string created;
        for (const auto& [name, entry] : after) {
            if (before_.count(name) != 0) continue;
            ASSERT_TRUE(IsOwn(name)) << "a file of another form appeared: " << name;
            ASSERT_EQ(seen_.count(name), 0u) << "a name used twice: " << name;
            seen_.insert(name);
            if (moving_aside && entry.text() == leftover->second.text()) {
                moving_aside = false;
                continue;
            }
            ASSERT_TRUE(created.empty()) << "two files made for one record: " << created << ", " << name;
            ASSERT_EQ(entry.content->records, std::vector<int>{seq}) << name << " did not start with the record";
            created = name;
        }
        if (moving_aside) {
            // Gone at once: the youngest file but the new one, it may go
            // only after every older one that can.
            for (const std::string& name : DeletableByAge(before_, "")) {
                ASSERT_EQ(after.count(name), 0u) << "net.log went, its content nowhere under a new name";
            }
        }
        ASSERT_NE(grown.empty(), created.empty()) << "the record went into no file, or into two";
        rotations_ += !created.empty();

        // Deletions make room for a new file among the files that were
        // there, the one just closed included.
        CheckCommon(seq, after, !created.empty(), created.empty() ? grown : created, DeletableByAge(before_, ""));
        if (!created.empty()) current_ = created;
        before_ = after;
    }

    Case case_;
    std::mt19937 random_;
    TempDir dir;
    std::unique_ptr<Channel> channel_;
    std::unique_ptr<Viewer> viewer_;
    std::string held_;
    // Direct scheme: the file the running channel writes; "" after a
    // restart, until its first record.
    std::string current_;
    Folder before_;
    // Every name the folder has shown.
    std::set<std::string> seen_;
    // How many files may be kept for want of deletable ones, as of the
    // last file made.
    size_t slack = 0;
    int next_seq = 0;
    std::set<int> written_;
    std::map<int, std::string> date_of_;  // of each record written
    std::set<int> lost_;
    int rotations_ = 0;
    int deletions_ = 0;
    int restarts_ = 0;
    int days_ = 0;
    long highest_number_ = 0;
};

class RotationSimulation : public ::testing::TestWithParam<Case> {};

TEST_P(RotationSimulation, DaysRestartsViewersAndOtherFilesKeepEveryRule) {
    const Case& c = GetParam();
    Simulation simulation(c);
    simulation.Run();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    std::printf("%d rotations, %d deletions, %d restarts, %d days, highest number %ld\n", simulation.rotations(),
                simulation.deletions(), simulation.restarts(), simulation.days(), simulation.highest_number());
    // The model must really have turned files over and deleted, past the
    // count, and with more than 100 kept, into three-digit numbers.
    EXPECT_GT(simulation.rotations(), c.backups + 20);
    EXPECT_GT(simulation.deletions(), 20);
    if (c.backups > 100) {
        EXPECT_GT(simulation.highest_number(), 100);
    }
}

constexpr FileNaming kRenamed = FileNaming::kRenamed;
constexpr FileNaming kDirect = FileNaming::kDirect;

INSTANTIATE_TEST_SUITE_P(Schemes, RotationSimulation,
                         ::testing::Values(Case{kRenamed, 1, 1, 120, 6}, Case{kRenamed, 5, 1, 120, 6},
                                           Case{kRenamed, 5, 2, 120, 6}, Case{kRenamed, 12, 3, 120, 6},
                                           Case{kRenamed, 120, 4, 150, 2}, Case{kDirect, 1, 1, 120, 6},
                                           Case{kDirect, 5, 1, 120, 6}, Case{kDirect, 5, 2, 120, 6},
                                           Case{kDirect, 12, 3, 120, 6}, Case{kDirect, 120, 4, 150, 2},
                                           Case{kRenamed, 12, 5, 150, 20, true}, Case{kDirect, 12, 5, 150, 20, true},
                                           Case{kRenamed, 30, 6, 200, 25, false, 3},
                                           Case{kDirect, 30, 6, 200, 25, false, 3},
                                           Case{kRenamed, 5, 7, 200, 25, true, 2},
                                           Case{kDirect, 5, 7, 200, 25, true, 2}),
                         CaseName);

}  // namespace
}  // namespace TaquilTest
