#include "report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace TaquilBench {

namespace {

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

const Workload* Find(const std::vector<Workload>& rows, const std::string& name) {
    for (const Workload& w : rows) {
        if (w.name == name) return &w;
    }
    return nullptr;
}

// The median over the rounds of a's cost over b's, both of the same round.
double RatioPerRound(const Workload& a, const Workload& b) {
    std::vector<double> ratios;
    for (size_t r = 0; r < a.ns_per_record.size() && r < b.ns_per_record.size(); ++r) {
        ratios.push_back(a.ns_per_record[r] / b.ns_per_record[r]);
    }
    return Median(ratios);
}

// A goal on the ratio of two rows' costs: "at most" or "at least" `limit`.
void Goal(const std::vector<Workload>& rows, const char* goal, const char* what, const std::string& a,
          const std::string& b, bool at_most, double limit) {
    const Workload* wa = Find(rows, a);
    const Workload* wb = Find(rows, b);
    if (wa == nullptr || wb == nullptr) {
        std::printf("%-3s %-58s  not measured\n", goal, what);
        return;
    }
    const double ratio = RatioPerRound(*wa, *wb);
    const bool met = at_most ? ratio <= limit : ratio >= limit;
    std::printf("%-3s %-58s %6.2f  %s %.2f  %s\n", goal, what, ratio, at_most ? "<=" : ">=", limit,
                met ? "met" : "NOT MET");
}

// The ratio of two rows' costs, for reference: no goal.
void Ratio(const std::vector<Workload>& rows, const char* what, const std::string& a, const std::string& b) {
    const Workload* wa = Find(rows, a);
    const Workload* wb = Find(rows, b);
    if (wa == nullptr || wb == nullptr) {
        std::printf("%-3s %-58s  not measured\n", "ref", what);
        return;
    }
    std::printf("%-3s %-58s %6.2f\n", "ref", what, RatioPerRound(*wa, *wb));
}

// A goal on the ratio of two rotating rows' rotations: each row's cost
// beyond that of a record written without rotations, which leaves the
// rotations alone whatever their number per record.
void RotationGoal(const std::vector<Workload>& rows, const char* goal, const char* what, const std::string& a,
                  const std::string& b, const std::string& plain, double limit) {
    const Workload* wa = Find(rows, a);
    const Workload* wb = Find(rows, b);
    const Workload* wp = Find(rows, plain);
    if (wa == nullptr || wb == nullptr || wp == nullptr) {
        std::printf("%-3s %-58s  not measured\n", goal, what);
        return;
    }
    std::vector<double> ratios;
    for (size_t r = 0; r < wa->ns_per_record.size() && r < wb->ns_per_record.size() && r < wp->ns_per_record.size();
         ++r) {
        ratios.push_back((wa->ns_per_record[r] - wp->ns_per_record[r]) / (wb->ns_per_record[r] - wp->ns_per_record[r]));
    }
    const double ratio = Median(ratios);
    std::printf("%-3s %-58s %6.2f  <= %.2f  %s\n", goal, what, ratio, limit, ratio <= limit ? "met" : "NOT MET");
}

void SyscallGoal(const std::vector<Workload>& rows, const char* goal, const char* what, const std::string& name,
                 double wanted) {
    const Workload* w = Find(rows, name);
    if (w == nullptr || w->syscalls < 0) {
        std::printf("%-3s %-58s  not counted (run scripts/bench.sh)\n", goal, what);
        return;
    }
    // Counts are whole calls over a whole number of records; a stray call
    // of Wine's own in the window shows as a few hundredths.
    const bool met = w->syscalls < wanted + 0.05 && w->syscalls > wanted - 0.05;
    std::printf("%-3s %-58s %6.2f  == %.2f  %s\n", goal, what, w->syscalls, wanted, met ? "met" : "NOT MET");
}

}  // namespace

void ReadSyscallCounts(const char* path, int records_per_mark, std::vector<Workload>& rows) {
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return;
    }
    std::map<size_t, long> totals;
    std::map<size_t, std::string> names;
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        unsigned index = 0;
        long total = 0;
        int consumed = 0;
        if (std::sscanf(line, "%u %ld %n", &index, &total, &consumed) < 2) continue;
        std::string rest = line + consumed;
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
        totals[index] = total;
        names[index] = rest;
    }
    std::fclose(in);
    const long markers = totals.count(0) != 0 ? totals[0] : 0;
    for (size_t index = 0; index < rows.size(); ++index) {
        auto found = totals.find(index + 1);
        if (found == totals.end()) continue;
        rows[index].syscalls = static_cast<double>(std::max(0L, found->second - markers)) / records_per_mark;
        rows[index].syscall_names = names[index + 1];
    }
}

void PrintTable(const std::vector<Workload>& rows, int rounds, double line_bytes) {
    std::printf("Median of %d rounds; x floor is the median of each round's ratio to that round's floor.\n",
                rounds);
    std::printf("Lines of %.0f bytes. Threaded rows: wall time over all records of all threads.\n\n", line_bytes);
    std::printf("| %-36s | %9s | %7s | %8s |\n", "configuration", "ns/record", "x floor", "syscalls");
    std::printf("|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str(), std::string(10, '-').c_str());
    for (const Workload& w : rows) {
        char syscalls[16] = "-";
        if (w.syscalls >= 0) std::snprintf(syscalls, sizeof syscalls, "%.2f", w.syscalls);
        std::printf("| %-36s | %9.0f | %7.3f | %8s |\n", w.name.c_str(), Median(w.ns_per_record),
                    Median(w.floor_ratio), syscalls);
    }
    std::printf("\n");
}

void PrintSyscallNames(const std::vector<Workload>& rows) {
    std::printf("System calls between the markers, by name (markers' own calls included):\n");
    for (const Workload& w : rows) {
        if (w.syscalls >= 0) std::printf("  %-36s %s\n", w.name.c_str(), w.syscall_names.c_str());
    }
    std::printf("\n");
}

void PrintGoals(const std::vector<Workload>& rows) {
    const std::string floor = "floor: snprintf + WriteFile";
    const std::string written = "Taquil written, no size limit";
    std::printf("Goals, as ratios of the same rounds:\n");
    SyscallGoal(rows, "1", "system calls a written record", written, 1);
    SyscallGoal(rows, "1", "system calls a written record, 1 GiB limit", "Taquil written, 1 GiB limit", 1);
    SyscallGoal(rows, "1", "system calls a filtered record", "Taquil filtered, name of 64", 0);
    SyscallGoal(rows, "1", "system calls a filtered record, name of 256", "Taquil filtered, name of 256", 0);
    Goal(rows, "2", "written record / floor", written, floor, true, 0.8);
    Goal(rows, "2", "spdlog mt / written record", "spdlog mt, flush per record", written, false, 3.0);
    Goal(rows, "2", "spdlog st / written record", "spdlog st, flush per record", written, false, 3.0);
    for (const auto& [length, limit] : {std::pair<int, double>{64, 15}, {256, 25}}) {
        const std::string length_text = std::to_string(length);
        const Workload* filtered = Find(rows, "Taquil filtered, name of " + length_text);
        if (filtered == nullptr) continue;
        const double ns = Median(filtered->ns_per_record);
        std::printf("%-3s %-58s %6.1f  <= %.0f ns  %s\n", "3", ("filtered record, name of " + length_text + ", ns").c_str(),
                    ns, limit, ns <= limit ? "met" : "NOT MET");
    }
    Ratio(rows, "message formatted by msvcrt / by MinGW's vsnprintf", "formatter msvcrt _vsnprintf, message",
          "formatter MinGW vsnprintf, message");
    Ratio(rows, "floats formatted by msvcrt / by MinGW's vsnprintf", "formatter msvcrt _vsnprintf, floats",
          "formatter MinGW vsnprintf, floats");
    Goal(rows, "4", "4 threads on 4 channels: throughput / one thread's", written,
         "Taquil 4 threads, 4 channels", false, 3.0);
    Goal(rows, "ref", "the floor's own: 4 threads on 4 files / one thread", floor, "floor 4 threads, 4 files", false,
         3.0);
    Goal(rows, "4", "4 threads on 1 channel: spdlog mt's cost / Taquil's", "spdlog mt 4 threads, 1 logger",
         "Taquil 4 threads, 1 channel", false, 1.0);
    Goal(rows, "4", "2 threads on 1 channel: throughput / one thread's", "Taquil 1 thread, 1 channel",
         "Taquil 2 threads, 1 channel", false, 0.8);
    for (const char* threads : {"4", "8", "16"}) {
        Goal(rows, "ref", (std::string(threads) + " threads on 1 channel: throughput / one thread's").c_str(),
             "Taquil 1 thread, 1 channel", std::string("Taquil ") + threads + " threads, 1 channel", false, 0.8);
    }
    Goal(rows, "5", "20 KiB limit with its rotations / no size limit", "Taquil written, 20 KiB (rotating)", written,
         true, 1.3);
    Goal(rows, "6", "written, 100 channels / 1 channel", "Taquil written, 100 channels",
         "Taquil written, 1 channel", true, 1.1);
    Goal(rows, "6", "written, 10000 channels / 1 channel", "Taquil written, 10000 channels",
         "Taquil written, 1 channel", true, 1.1);
    Goal(rows, "6", "filtered, 10000 channels / 100 channels", "Taquil filtered, 10000 channels",
         "Taquil filtered, 100 channels", true, 1.1);
    Goal(rows, "6", "rotating, 1000 other files / none", "Taquil rotating, 1000 other files",
         "Taquil rotating, folder of its own", true, 1.1);
    RotationGoal(rows, "6", "a rotation, 10000 other files / none", "Taquil rotating, 10000 other files",
                 "Taquil rotating, folder of its own", written, 6.0);
    std::printf("\n");
}

}  // namespace TaquilBench
