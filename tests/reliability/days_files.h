// Hosts of days_host.exe, and the channel's files they leave read back and
// checked, for the tests of days, limits and ages.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "taquil.h"

namespace TaquilTest {

// Channel "days" writes files "days.log..." (days_host.cpp).
constexpr char kDaysStem[] = "days";
constexpr int64_t kDaySeconds = 86400;

int64_t UnixNow();
// "YYYY-MM-DD" of the local date `days` days after today (negative: before).
std::string LocalDate(int days);
// Days from 1970-01-01 to a "YYYY-MM-DD" date.
int DayNumber(const std::string& date);
// The Unix time of 12:00 local time on the local date `days` after today.
int64_t LocalNoon(int days);

// What a host is told to do (see days_host.cpp).
struct HostRun {
    std::string path;
    int size_kb = 4;
    int backups = 999;
    int naming = TAQUIL_NAMING_DIRECT;
    int max_age_days = 0;
    int records = 1;
    std::string tag;
    int wait_ms = 0;
    int run_ms = 0;
};

// Runs the hosts at once, each with its output in a file in `scratch`, and
// waits for all; each one's record count, or -1 for a host that failed,
// did not start or did not end.
std::vector<int> RunHosts(const std::vector<HostRun>& runs, const std::string& scratch);

// One line read back: the host's tag and record number from the message.
struct Line {
    std::string date;  // the local date of the time stamp
    long long seq = 0;
    std::string tag;
    int index = -1;
    size_t length = 0;
};

// A file of the channel, its lines, and what was wrong with them.
struct LogFile {
    std::string name;
    std::string date;  // of the name; empty for "days.log"
    uint64_t size = 0;
    std::vector<Line> lines;
    std::vector<std::string> faults;
};

// Every file of the channel in `dir`, each one's lines read back: whole,
// valid JSON with the layout's names in their order, a time stamp with
// its offset, and a message of days_host.exe.
std::vector<LogFile> ReadChannelFiles(const std::string& dir);

// Each check returns what is wrong, or "".
// The size bound: a file reaches its limit, then takes the one record that
// finds it past the limit, and no more.
std::string CheckSizes(const std::vector<LogFile>& files, int size_kb);
// Faults of the lines, and files that hold records of two days.
std::string CheckLinesAndDays(const std::vector<LogFile>& files);
// Each host's records (`counts`: how many each tag wrote), its files taken
// in the order of their first records: from its first record
// (`from_first`), or from the earliest left, to its last, each once and in
// order, numbered from 1 in its load without a gap; and no record of a
// host not named.
std::string CheckSequences(const std::vector<LogFile>& files, const std::map<std::string, int>& counts,
                           bool from_first);

}  // namespace TaquilTest
