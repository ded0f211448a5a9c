/*
 * Starts host processes that write log records, reads back the files they leave and checks them,
 * next to small helpers that turn clock readings and dates into Unix seconds, date text and day
 * numbers. RunHosts yields a record count for each run. ReadChannelFiles parses a folder into
 * files, lines and faults, and the Check functions work on that result without touching the disk.
 * Each check returns its findings as text, empty when nothing is wrong, so one call reports many
 * problems at once.
 */
#include "days_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "days_records.h"
#include "support/json_checker.h"
#include "support/test_files.h"

namespace TaquilTest {

namespace {

constexpr DWORD kHostTimeoutMs = 150000;
// FILETIME counts 100 ns ticks from 1601. Dividing by 10,000,000 gives seconds, and subtracting
// this offset moves their start to 1970.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

// The quotes keep a path with blanks as one argument. Text that ends in a backslash would escape
// the closing quote under the usual argument rules.
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int64_t UnixNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return static_cast<int64_t>(ticks.QuadPart / 10000000) - kUnixEpochInFileTimeSeconds;
}

// Date of the local day `days` from today, as YYYY-MM-DD; negative values go back. The local clock
// fields are converted as if they were UTC in both directions, so no time zone or daylight saving
// shift enters and month and year ends come out right.
std::string LocalDate(int days) {
    SYSTEMTIME today;
    GetLocalTime(&today);
    today.wHour = 12;
    today.wMinute = today.wSecond = today.wMilliseconds = 0;
    FILETIME time;
    SystemTimeToFileTime(&today, &time);
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    // The sum is unsigned, but a negative product wraps around to the correct earlier time.
    ticks.QuadPart += static_cast<int64_t>(days) * kDaySeconds * 10000000;
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME date;
    FileTimeToSystemTime(&time, &date);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
    return text;
}

// Days since 1 January 1970, so that dates can be subtracted across months: "1970-02-01" gives 31.
// The text must be a real date with its digits at these fixed positions; std::stoi throws where it
// finds no number.
int DayNumber(const std::string& date) {
    SYSTEMTIME day = {};
    day.wYear = static_cast<WORD>(std::stoi(date.substr(0, 4)));
    day.wMonth = static_cast<WORD>(std::stoi(date.substr(5, 2)));
    day.wDay = static_cast<WORD>(std::stoi(date.substr(8, 2)));
    FILETIME time;
    SystemTimeToFileTime(&day, &time);
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<int>((static_cast<int64_t>(ticks.QuadPart / 10000000) - kUnixEpochInFileTimeSeconds) /
                            kDaySeconds);
}

// Unix time of today's local noon, moved by whole days. A daylight saving change in between shifts
// the result by an hour at most in the usual zones, and from noon that still falls on the intended
// local date.
int64_t LocalNoon(int days) {
    SYSTEMTIME noon;
    GetLocalTime(&noon);
    noon.wHour = 12;
    noon.wMinute = noon.wSecond = noon.wMilliseconds = 0;
    FILETIME local;
    FILETIME utc;
    SystemTimeToFileTime(&noon, &local);
    LocalFileTimeToFileTime(&local, &utc);
    ULARGE_INTEGER ticks;
    ticks.LowPart = utc.dwLowDateTime;
    ticks.HighPart = utc.dwHighDateTime;
    return static_cast<int64_t>(ticks.QuadPart / 10000000) - kUnixEpochInFileTimeSeconds + days * kDaySeconds;
}

// Starts all hosts before waiting for the first, so that they run side by side. The counts come
// back in the order of `runs`, with -1 for a host that did not start, ran out of time, failed or
// printed nothing. `scratch` is joined directly to the file name and so must end in a separator.
std::vector<int> RunHosts(const std::vector<HostRun>& runs, const std::string& scratch) {
    struct Started {
        HANDLE process = nullptr;
        std::string output;
    };
    std::vector<Started> started(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const HostRun& run = runs[i];
        started[i].output = scratch + "host" + std::to_string(i) + ".out";
        // The handle must be inheritable, and CreateProcessA must be told to inherit, or the host
        // could not write to it. A file also holds any amount of output without blocking the host,
        // though nobody reads until it ends.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(started[i].output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // The order of the arguments is a contract with the host program. The tag goes unquoted,
        // so it must hold no blank; ReadLine relies on the same rule when it splits the message.
        std::string command = Quote(ExecutableDirectory() + "days_host.exe") + " " + Quote(run.path) + " " +
                              std::to_string(run.size_kb) + " " + std::to_string(run.backups) + " " +
                              std::to_string(run.naming) + " " + std::to_string(run.max_age_days) + " " +
                              std::to_string(run.records) + " " + run.tag + " " + std::to_string(run.wait_ms) +
                              " " + std::to_string(run.run_ms);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0,
                           nullptr, nullptr, &startup, &info)) {
            started[i].process = info.hProcess;
            CloseHandle(info.hThread);
        }
        // The host has its own copy by now. Left open, this one would be inherited by every host
        // started later.
        CloseHandle(out);
    }
    std::vector<int> counts;
    for (Started& host : started) {
        int count = -1;
        if (host.process != nullptr) {
            DWORD code = 1;
            // The time limit runs anew for each wait, so later hosts may get longer. A host ended
            // here has a non-zero exit code and counts as -1.
            if (WaitForSingleObject(host.process, kHostTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(host.process, 99);
            GetExitCodeProcess(host.process, &code);
            CloseHandle(host.process);
            const std::string printed = ReadFile(host.output);
            if (code == 0 && !printed.empty()) {
                count = std::atoi(printed.c_str());
            } else {
                // What the host said tells a fault of its own from one of Wine's.
                std::printf("[  HOST   ] exit code %lu, printed: %s\n", static_cast<unsigned long>(code),
                            printed.substr(0, 400).c_str());
            }
        } else {
            std::printf("[  HOST   ] not started\n");
        }
        counts.push_back(count);
    }
    return counts;
}

namespace {

// The members a line must have, in exactly this order.
const char* const kNames[] = {"time", "seq", "level", "channel", "source", "line", "pid", "tid", "msg"};

// Reads one line as the JSON layout writes it for days_host.exe; a fault
// names what is wrong.
bool ReadLine(const std::string& text, Line& line, std::string& fault) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
        fault = "torn line: " + text;
        return false;
    }
    std::string error;
    const std::vector<JsonMember> members = ReadJsonObject(text, error);
    if (members.empty()) {
        fault = "not JSON (" + error + "): " + text;
        return false;
    }
    if (members.size() != sizeof kNames / sizeof kNames[0]) {
        fault = "members: " + text;
        return false;
    }
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name != kNames[i]) {
            fault = "names out of order: " + text;
            return false;
        }
    }
    const std::string time = JsonValue(members, "time");
    // "YYYY-MM-DDTHH:MM:SS.mmm+hh:mm"
    if (time.size() != 29 || time[10] != 'T' || time[19] != '.' || (time[23] != '+' && time[23] != '-')) {
        fault = "time: " + text;
        return false;
    }
    const std::string msg = JsonValue(members, "msg");
    // The message begins with the tag, a blank, "i" and the record's index: "a i12" gives tag "a"
    // and index 12.
    const size_t blank = msg.find(' ');
    if (blank == std::string::npos || msg.compare(blank, 2, " i") != 0) {
        fault = "message: " + text;
        return false;
    }
    line.date = time.substr(0, 10);
    line.seq = std::atoll(JsonValue(members, "seq").c_str());
    line.tag = msg.substr(0, blank);
    line.index = std::atoi(msg.c_str() + blank + 2);
    line.length = text.size();
    // Building the whole message again from the parsed tag and index catches damage anywhere in
    // it, also in the part that was not parsed.
    if (msg != DaysMessage(line.tag, line.index) || JsonValue(members, "channel") != kDaysStem ||
        JsonValue(members, "level") != "info") {
        fault = "not the host's record: " + text;
        return false;
    }
    return true;
}

}  // namespace

// Reads the current file and its backups, which share its name as a prefix; other files in the
// folder are skipped. Unreadable lines become faults of their file instead of ending the read.
// `dir` must end in a separator.
std::vector<LogFile> ReadChannelFiles(const std::string& dir) {
    std::vector<LogFile> files;
    const std::string current = std::string(kDaysStem) + ".log";
    for (const std::string& name : ListDirectory(dir)) {
        if (name.compare(0, current.size(), current) != 0) continue;
        LogFile file;
        file.name = name;
        // A dated suffix such as "_2025-01-01_0" has at least 13 characters: two underscores, ten
        // for the date and one digit or more. Shorter suffixes carry no date.
        if (name.size() > current.size() + 12) {
            file.date = name.substr(current.size() + 1, 10);
        }
        const std::string content = ReadFile(dir + name);
        file.size = content.size();
        for (const std::string& text : SplitLines(content)) {
            Line line;
            std::string fault;
            if (ReadLine(text, line, fault)) {
                file.lines.push_back(line);
            } else {
                file.faults.push_back(name + ": " + fault);
            }
        }
        files.push_back(file);
    }
    return files;
}

std::string CheckSizes(const std::vector<LogFile>& files, int size_kb) {
    std::string problems;
    for (const LogFile& file : files) {
        const uint64_t last = file.lines.empty() ? 0 : file.lines.back().length;
        // The last line may cross the limit, but the file must not have been over it before that
        // line. With 64 KB, or 65536 bytes, a file of 65600 bytes ending in a 100-byte line
        // passes, since 65500 came before.
        if (file.size - last > static_cast<uint64_t>(size_kb) * 1024) {
            problems += file.name + " holds " + std::to_string(file.size) + " bytes; ";
        }
    }
    return problems;
}

std::string CheckLinesAndDays(const std::vector<LogFile>& files) {
    std::string problems;
    for (const LogFile& file : files) {
        for (const std::string& fault : file.faults) problems += fault + "; ";
        for (const Line& line : file.lines) {
            if (line.date != file.lines.front().date) {
                problems += file.name + " holds " + file.lines.front().date + " and " + line.date + "; ";
                break;
            }
        }
    }
    return problems;
}

// `counts` maps each host's tag to the number of records it wrote. With `from_first` all records
// from index 0 must be there; without it the oldest may be gone, even all of a host's, but what
// remains must run unbroken to the last. A count of -1 never matches the lines found.
std::string CheckSequences(const std::vector<LogFile>& files, const std::map<std::string, int>& counts,
                           bool from_first) {
    // The files in write order: by the number of their first records.
    std::vector<const LogFile*> ordered;
    for (const LogFile& file : files) {
        if (!file.lines.empty()) ordered.push_back(&file);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LogFile* a, const LogFile* b) { return a->lines.front().seq < b->lines.front().seq; });
    // The pointers lead into the caller's `files`, which must stay unchanged while they are used.
    std::map<std::string, std::vector<const Line*>> by_tag;
    for (const LogFile* file : ordered) {
        for (const Line& line : file->lines) by_tag[line.tag].push_back(&line);
    }
    std::string problems;
    for (const auto& expected : counts) {
        const auto found = by_tag.find(expected.first);
        if (found == by_tag.end()) {
            if (from_first) problems += expected.first + ": no record; ";
            continue;
        }
        const std::vector<const Line*>& lines = found->second;
        // If 100 records were written and the oldest one left has index 40, 60 lines must follow:
        // indexes 40 to 99 with seq 41 to 100.
        const int first = from_first ? 0 : lines.front()->index;
        if (static_cast<int>(lines.size()) != expected.second - first) {
            problems += expected.first + ": " + std::to_string(lines.size()) + " records of " +
                        std::to_string(first) + ".." + std::to_string(expected.second - 1) + "; ";
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const int index = first + static_cast<int>(i);
            if (lines[i]->index != index || lines[i]->seq != index + 1) {
                problems += expected.first + ": record " + std::to_string(lines[i]->index) + " seq " +
                            std::to_string(lines[i]->seq) + " where record " + std::to_string(index) + " belongs; ";
                // One missing or doubled record displaces all that follow, so only the first
                // mismatch is reported.
                break;
            }
        }
    }
    // A tag that nobody expected would otherwise go unnoticed, as the loop above looks only at the
    // tags in `counts`.
    for (const auto& entry : by_tag) {
        if (counts.find(entry.first) == counts.end()) problems += "records of no host: " + entry.first + "; ";
    }
    return problems;
}

}  // namespace TaquilTest
