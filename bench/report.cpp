/*
 * Turns the measured figures into the Markdown report on stdout, and reads the system call counts
 * that part of it needs. ReadSyscallCounts fills the rows' counts and has to run before the rows
 * are copied into Figures. PrintReport then prints the sections in order, the goals and the
 * summary last. A negative count marks a row as not counted and shows as a dash. Rows are found by
 * name for the goals and by index for rotations and counts, so both the names and the order of the
 * rows matter.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "row_names.h"

namespace TaquilBench {

namespace {

constexpr int kNameWidth = 44;
constexpr int kGoalWidth = 64;

// Sorts a copy, since the caller's values stay in round order and are paired by round elsewhere.
// An even count gives the mean of the middle two: 4, 1, 3, 2 gives 2.5. No values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Half the distance between the first and third quartiles.
double Spread(std::vector<double> values) {
    // One value has no spread. Seven rounds take the sorted values at indices 5 and 1 (7 * 3 / 4
    // and 7 / 4, rounded down) and halve their difference.
    if (values.size() < 2) return 0;
    std::sort(values.begin(), values.end());
    return (values[values.size() * 3 / 4] - values[values.size() / 4]) / 2;
}

// Null when no row has exactly this name, as happens with the spdlog rows when their sink could
// not be made. The pointer points into `rows` and lasts only as long as that vector is unchanged.
const Workload* Find(const std::vector<Workload>& rows, const std::string& name) {
    for (const Workload& w : rows) {
        if (w.name == name) return &w;
    }
    return nullptr;
}

// Divides the times of the same round, so that a slow spell of the machine which hits both rows
// largely cancels out. Unlike base_ratio this works for two rows of free choice; rounds that only
// one of them has are dropped.
std::vector<double> PerRound(const Workload& a, const Workload& b) {
    std::vector<double> ratios;
    for (size_t r = 0; r < a.ns_per_record.size() && r < b.ns_per_record.size(); ++r) {
        ratios.push_back(a.ns_per_record[r] / b.ns_per_record[r]);
    }
    return ratios;
}

std::string Dashes(int width) { return std::string(static_cast<size_t>(width), '-'); }

void TableHead() {
    std::printf("| %-*s | %9s | %11s | %5s | %8s |\n", kNameWidth, "configuration", "ns/record", "x WriteFile", "+-",
                "syscalls");
    std::printf("|%s|%s|%s|%s|%s|\n", Dashes(kNameWidth + 2).c_str(), Dashes(11).c_str(), Dashes(13).c_str(),
                Dashes(7).c_str(), Dashes(10).c_str());
}

void TableRow(const Workload& w) {
    // The dash stays when there is nothing to show: no counting pass was read for the row, or it
    // has no base to be compared with.
    char syscalls[16] = "-";
    if (w.syscalls >= 0) std::snprintf(syscalls, sizeof syscalls, "%.2f", w.syscalls);
    char ratio[16] = "-";
    char spread[16] = "-";
    if (!w.base_ratio.empty()) {
        std::snprintf(ratio, sizeof ratio, "%.3f", Median(w.base_ratio));
        std::snprintf(spread, sizeof spread, "%.3f", Spread(w.base_ratio));
    }
    std::printf("| %-*s | %9.0f | %11s | %5s | %8s |\n", kNameWidth, w.name.c_str(), Median(w.ns_per_record), ratio,
                spread, syscalls);
}

void PrintTable(const Figures& f) {
    std::printf("Median of %d rounds of each group of rows (writing a file; in memory; rotation; threads on\n"
                "one channel), each round running every row of its group once in a shuffled order.\n"
                "x WriteFile: the median of each round's ratio to one WriteFile of the row's line (rows with\n"
                "no line of their own: of the 7-conversion line); +-: half its interquartile range.\n"
                "%s. Threaded rows: wall time over all records of all threads.\n\n",
                f.rounds, f.line_bytes.c_str());
    TableHead();
    // The contended rows, measured last with their own base, stand apart.
    bool apart = false;
    // The empty row is printed once, just before the first contended row, so it relies on that
    // WriteFile row coming ahead of the others in its group.
    for (const Workload& w : f.rows) {
        if (!apart && w.name == kThreadsWriteFile7) {
            // The cells have no spaces around them here, so each width is the column's plus two.
            std::printf("|%-*s|%11s|%13s|%7s|%10s|\n", kNameWidth + 2, "", "", "", "", "");
            apart = true;
        }
        TableRow(w);
    }
    std::printf("\n");
}

void PrintSyscallNames(const std::vector<Workload>& rows) {
    std::printf("System calls of each row's counting pass, by name (markers' own calls included):\n");
    for (const Workload& w : rows) {
        // The names are printed as the counting pass gave them, while w.syscalls has the markers'
        // calls taken off and is per record, so the two don't add up to each other.
        if (w.syscalls >= 0) std::printf("  %-*s %s\n", kNameWidth, w.name.c_str(), w.syscall_names.c_str());
    }
    std::printf("\n");
}

void PrintRotation(const Figures& f) {
    std::printf("Rotation: records of 1100 bytes and a 1 KiB limit, so that every record rotates. Each figure\n"
                "is the rotating record's less that of the same record without a limit: the time (median of\n"
                "the rounds), Taquil.dll's calls into KERNEL32 (counted through its imports), and the Linux\n"
                "system calls and directories read to their end under Wine (from the counting pass).\n\n");
    if (!f.rotation_counted) std::printf("Not every counted import was found: the KERNEL32 counts are partial.\n\n");
    std::printf("| %-34s | %11s | %8s | %12s | %8s | %9s | %s\n", "folder", "us/rotation", "searches",
                "file ops", "syscalls", "dir scans", "KERNEL32 calls by name");
    std::printf("|%s|%s|%s|%s|%s|%s|%s\n", Dashes(36).c_str(), Dashes(13).c_str(), Dashes(10).c_str(),
                Dashes(14).c_str(), Dashes(10).c_str(), Dashes(11).c_str(), Dashes(24).c_str());
    for (const RotationFigure& r : f.rotations) {
        // Both are indices into f.rows, which must therefore keep the order in which the rows were
        // added.
        const Workload& rotating = f.rows[r.row];
        const Workload& plain = f.rows[r.plain_row];
        std::vector<double> extra;
        for (size_t i = 0; i < rotating.ns_per_record.size() && i < plain.ns_per_record.size(); ++i) {
            // Subtracted round by round, before the median is taken, and turned from nanoseconds
            // into microseconds: 250000 ns rotating and 50000 ns plain give 200 us for the
            // rotation.
            extra.push_back((rotating.ns_per_record[i] - plain.ns_per_record[i]) / 1000);
        }
        char syscalls[16] = "-";
        char scans[16] = "-";
        // The difference needs both counts; with one of them missing the cells keep their dashes.
        if (rotating.syscalls >= 0 && plain.syscalls >= 0) {
            std::snprintf(syscalls, sizeof syscalls, "%.2f", rotating.syscalls - plain.syscalls);
            std::snprintf(scans, sizeof scans, "%.2f", rotating.scans - plain.scans);
        }
        std::printf("| %-34s | %11.1f | %8.2f | %12.2f | %8s | %9s | %s\n", rotating.name.c_str(), Median(extra),
                    r.calls.searches, r.calls.file_operations, syscalls, scans, r.calls.by_name.c_str());
    }
    std::printf("\n");
}

void PrintMemory(const MemoryFigures& m) {
    std::printf("Memory: a copy of Taquil.dll of its own given %d channels with %d-character paths (a path\n"
                "and a threshold each, no record), then one record in %d of them; bytes per channel from\n"
                "the process's committed private pages (a VirtualQuery walk) and its heaps' blocks in use\n"
                "(HeapWalk), before and after.\n\n",
                m.channels, m.path_characters, m.written_channels);
    std::printf("| %-34s | %15s | %14s |\n", "", "committed bytes", "heap bytes");
    std::printf("|%s|%s|%s|\n", Dashes(36).c_str(), Dashes(17).c_str(), Dashes(16).c_str());
    std::printf("| %-34s | %15.0f | %14.0f |\n", "a channel", m.committed_per_channel, m.heap_per_channel);
    std::printf("| %-34s | %15.0f | %14.0f |\n", "its first record, in addition", m.committed_per_first_record,
                m.heap_per_first_record);
    std::printf("\n");
}

void PrintHeadOfLine(const HeadOfLineFigures& h) {
    std::printf("Head of line: %d short records (7 conversions) on one channel, timed one by one, alone and\n"
                "while another thread writes 1 MiB messages into the same channel (%d of them meanwhile).\n\n",
                h.records, h.long_records);
    std::printf("| %-34s | %11s | %11s |\n", "short records", "median us", "p99 us");
    std::printf("|%s|%s|%s|\n", Dashes(36).c_str(), Dashes(13).c_str(), Dashes(13).c_str());
    std::printf("| %-34s | %11.1f | %11.1f |\n", "alone", h.alone_median_us, h.alone_p99_us);
    std::printf("| %-34s | %11.1f | %11.1f |\n", "beside 1 MiB messages", h.beside_median_us, h.beside_p99_us);
    std::printf("\n");
}

// The goals' rows: what was measured, what is wanted, and whether it is met.
class GoalTable {
public:
    // The constructor prints the table's head and each later call adds one row, so nothing else
    // may be printed between them or the Markdown table breaks off.
    GoalTable() {
        std::printf("| %-*s | %8s | %10s | %-7s |\n", kGoalWidth, "goal", "measured", "wanted", "");
        std::printf("|%s|%s|%s|%s|\n", Dashes(kGoalWidth + 2).c_str(), Dashes(10).c_str(), Dashes(12).c_str(),
                    Dashes(9).c_str());
    }

    // `wanted` is "<=", ">=" or "==" (within a twentieth, for counts of
    // whole calls over whole records) against `limit`.
    void Goal(const std::string& what, bool measured, double value, const char* wanted, double limit,
              const char* format = "%.2f") {
        char value_text[32] = "-";
        char wanted_text[32];
        char limit_text[24];
        // The limit is printed with the same format as the value, so both show the same number of
        // digits. The comparison below uses the unrounded value: 1.504 against a limit of 1.5
        // prints as 1.50 and is still not met.
        std::snprintf(limit_text, sizeof limit_text, format, limit);
        std::snprintf(wanted_text, sizeof wanted_text, "%s %s", wanted, limit_text);
        const char* result = "not measured";
        if (measured) {
            std::snprintf(value_text, sizeof value_text, format, value);
            const std::string op(wanted);
            // Whatever is neither "<=" nor ">=" is taken as "==". With a limit of 1, 1.04 is met
            // and 1.10 is not.
            const bool met = op == "<=" ? value <= limit : op == ">=" ? value >= limit : value > limit - 0.05 && value < limit + 0.05;
            result = met ? "met" : "NOT MET";
        }
        std::printf("| %-*s | %8s | %10s | %-7s |\n", kGoalWidth, what.c_str(), value_text, wanted_text, result);
    }

    // A figure for reference, with no goal.
    void Reference(const std::string& what, bool measured, double value, const char* format = "%.2f") {
        char value_text[32] = "-";
        if (measured) std::snprintf(value_text, sizeof value_text, format, value);
        std::printf("| %-*s | %8s | %10s | %-7s |\n", kGoalWidth, what.c_str(), value_text, "", "ref");
    }
};

void PrintGoals(const Figures& f) {
    const std::vector<Workload>& rows = f.rows;
    // Gives the median of the rounds' ratios, not the ratio of two medians. When a row is missing
    // it returns false and leaves `out` alone, so `value` still holds the figure of an earlier
    // goal; `measured` must always be passed along with it.
    auto ratio = [&rows](const std::string& a, const std::string& b, double& out) {
        const Workload* wa = Find(rows, a);
        const Workload* wb = Find(rows, b);
        if (wa == nullptr || wb == nullptr) return false;
        out = Median(PerRound(*wa, *wb));
        return true;
    };
    // False for an unknown row and for one without a count, so that a run without --syscalls
    // reports "not measured" instead of a count.
    auto syscalls = [&rows](const std::string& name, double& out) {
        const Workload* w = Find(rows, name);
        if (w == nullptr || w->syscalls < 0) return false;
        out = w->syscalls;
        return true;
    };
    double value = 0;
    bool measured = false;

    std::printf("Goals, each from the rounds above (ratios of the same round) or the counts:\n\n");
    GoalTable table;
    measured = ratio(kWritten7, kWriteFile7, value);
    // A 64-bit build is held to 1.65 and a 32-bit build to 1.75.
    table.Goal("written record, 7 conversions / one WriteFile of its bytes", measured, value, "<=",
               sizeof(void*) == 8 ? 1.65 : 1.75);
    // Uses the ratio computed for the goal above, so it has to stay before the next assignment to
    // `value`.
    table.Goal("the same, stretch", measured, value, "<=", 1.5);
    measured = ratio(kWrittenFixed, kWriteFileFixed, value);
    // The %.2f in the label comes out as written, because Goal prints the label as a %s argument
    // and never as a format.
    table.Goal("written record with a %.2f / one WriteFile of its bytes", measured, value, "<=", 2.0);
    measured = ratio(kWrittenPointer, kWriteFilePointer, value);
    table.Goal("written record with a %p / one WriteFile of its bytes", measured, value, "<=", 1.8);
    measured = ratio(kWritten64, kWriteFile64, value);
    table.Reference("written record, 64-byte message / one WriteFile of its bytes", measured, value);
    const HeadOfLineFigures& h = f.head_of_line;
    // Also keeps the division below from running with a median of zero.
    const bool headed = h.records > 0 && h.alone_median_us > 0;
    table.Goal("short records beside 1 MiB messages, 1 channel: median / alone", headed,
               headed ? h.beside_median_us / h.alone_median_us : 0, "<=", 3.0);
    table.Reference("short records beside 1 MiB messages: median us", headed, h.beside_median_us, "%.1f");
    table.Reference("short records beside 1 MiB messages: p99 us", headed, h.beside_p99_us, "%.1f");
    table.Reference("short records alone: median us", headed, h.alone_median_us, "%.1f");
    table.Reference("short records alone: p99 us", headed, h.alone_p99_us, "%.1f");
    for (int threads : {2, 4, 8, 16}) {
        const std::string row = kThreadsPrefix + std::to_string(threads) + kThreadsSuffix;
        // Times are per record, so throughput is their inverse and one thread's time goes on top:
        // 2000 ns alone and 1600 ns with more threads give 1.25, a gain.
        measured = ratio(kOneThread, row, value);
        table.Goal(std::to_string(threads) + " threads on 1 channel: throughput / one thread's", measured, value,
                   ">=", 1.0);
    }
    for (int threads : {1, 2, 4, 8, 16}) {
        // The row of a single thread has a name of its own, not one built from prefix and suffix.
        const std::string row =
            threads == 1 ? std::string(kOneThread) : kThreadsPrefix + std::to_string(threads) + kThreadsSuffix;
        measured = syscalls(row, value);
        table.Goal(std::to_string(threads) + (threads == 1 ? " thread" : " threads") +
                       " on 1 channel: system calls a record",
                   measured, value, "<=", 3.0);
    }
    const MemoryFigures& m = f.memory;
    table.Goal("bytes a channel, " + std::to_string(m.channels) + " channels with " +
                   std::to_string(m.path_characters) + "-character paths",
               m.channels > 0, m.committed_per_channel, "<=", 600, "%.0f");
    table.Reference("heap bytes in use a channel, the same channels", m.channels > 0, m.heap_per_channel, "%.0f");
    double searches = 0;
    double operations = 0;
    for (const RotationFigure& r : f.rotations) {
        // The largest figure over the folders is judged, so one folder that needs more calls is
        // enough to miss the goal.
        searches = std::max(searches, r.calls.searches);
        operations = std::max(operations, r.calls.file_operations);
    }
    // Partial counts would come out too low and could pass as met, so the goals count as measured
    // only when every counted import was found.
    const bool rotated = !f.rotations.empty() && f.rotation_counted;
    table.Goal("a rotation: directory searches (most of the three folders)", rotated, searches, "==", 1);
    table.Goal("a rotation: file operations (most of the three folders)", rotated, operations, "<=", 4);
    // The name has to equal the one AddRows builds from the length; a change there without one
    // here turns this goal into "not measured". The figure is plain nanoseconds, not a ratio, so
    // it depends on the machine.
    const Workload* filtered = Find(rows, std::string(kFilteredPrefix) + "64");
    table.Goal("filtered record, name of 64, ns", filtered != nullptr,
               filtered != nullptr ? Median(filtered->ns_per_record) : 0, "<=", 15, "%.1f");
    measured = syscalls(kWritten7, value);
    table.Goal("system calls a written record", measured, value, "==", 1);
    measured = syscalls(std::string(kFilteredPrefix) + "64", value);
    table.Goal("system calls a filtered record", measured, value, "==", 0);

    measured = ratio(kWritten3, kWriteFile3, value);
    table.Reference("written record, 3 conversions / one WriteFile of its bytes", measured, value);
    measured = ratio(kFloor7, kWriteFile7, value);
    table.Reference("floor, 7 conversions / one WriteFile of its bytes", measured, value);
    measured = ratio(kWritten7, kFloor7, value);
    table.Reference("written record, 7 conversions / floor", measured, value);
    measured = ratio(kMsvcrt7, kMingw7, value);
    table.Reference("7 conversions formatted by msvcrt / by MinGW's vsnprintf", measured, value);
    measured = ratio(kSpdlogMt, kWritten7, value);
    table.Reference("spdlog mt / written record, 7 conversions", measured, value);
    // This one compares cost, so above 1 means that spdlog takes longer; the two ratios after it
    // have the single thread on top and show throughput.
    measured = ratio(kSpdlogFourThreads, std::string(kThreadsPrefix) + "4" + kThreadsSuffix, value);
    table.Reference("4 threads on 1 channel: spdlog mt's cost / Taquil's", measured, value);
    measured = ratio(kWritten7, kFourChannels, value);
    table.Reference("4 threads on 4 channels: throughput / one thread's", measured, value);
    measured = ratio(kWritten7, kFloorFourFiles, value);
    table.Reference("the floor's own: 4 threads on 4 files / one thread", measured, value);
    // The texts must match the names AddGrowthRows makes, with "channel" in the singular for a
    // count of one.
    measured = ratio(std::string(kGrowthWrittenPrefix) + "10000 channels", std::string(kGrowthWrittenPrefix) + "1 channel",
                     value);
    table.Reference("written, 10000 channels / 1 channel", measured, value);
    std::printf("\n");
}

void PrintSummary(const std::vector<Workload>& rows) {
    std::printf("Summary:\n\n");
    TableHead();
    for (const Workload& w : rows) {
        if (w.summary) TableRow(w);
    }
    std::printf("\n");
}

}  // namespace

// A file that can't be opened gives a message and leaves the rows as they were, so the timing
// report is still printed. Rows without a line in the file also keep their values.
void ReadSyscallCounts(const char* path, std::vector<Workload>& rows) {
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return;
    }
    struct Count {
        long calls;
        long scans;
        std::string names;
    };
    // Key 0 is the empty pair of markers, and key n + 1 belongs to rows[n], as the counting pass
    // numbers them.
    std::map<size_t, Count> counts;
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        unsigned index = 0;
        long total = 0;
        long scans = 0;
        int consumed = 0;
        // %n doesn't add to sscanf's result, so three numbers are all that is asked for, and lines
        // without them are skipped. The space before it passes over blanks, so `consumed` points
        // at the first name.
        if (std::sscanf(line, "%u %ld %ld %n", &index, &total, &scans, &consumed) < 3) continue;
        // The rest of the line is the list of names; its line end is cut off, with the carriage
        // return if there is one.
        std::string rest = line + consumed;
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
        // A second line with the same index replaces the first.
        counts[index] = {total, scans, rest};
    }
    std::fclose(in);
    // Without a line for index 0 nothing is subtracted.
    const Count markers = counts.count(0) != 0 ? counts[0] : Count{0, 0, ""};
    for (size_t index = 0; index < rows.size(); ++index) {
        auto found = counts.find(index + 1);
        if (found == counts.end()) continue;
        Workload& w = rows[index];
        // Takes off what the markers cost and divides by the records between them: 2040 calls less
        // 40 over 2000 records is 1.00. The floor of zero matters, as a negative result would read
        // as "not counted".
        w.syscalls = static_cast<double>(std::max(0L, found->second.calls - markers.calls)) / w.mark_records;
        w.scans = static_cast<double>(std::max(0L, found->second.scans - markers.scans)) / w.mark_records;
        w.syscall_names = found->second.names;
    }
}

void PrintReport(const Figures& figures) {
    PrintTable(figures);
    // One counted row is enough for the list of names; without any, the section is left out.
    bool counted = false;
    for (const Workload& w : figures.rows) counted = counted || w.syscalls >= 0;
    if (counted) PrintSyscallNames(figures.rows);
    PrintRotation(figures);
    PrintMemory(figures.memory);
    if (figures.head_of_line.records > 0) PrintHeadOfLine(figures.head_of_line);
    PrintGoals(figures);
    PrintSummary(figures.rows);
}

}  // namespace TaquilBench
