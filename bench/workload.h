// One row of the table: sinks, threads, records per measurement, and what
// the rounds measured.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record_sink.h"

namespace TaquilBench {

// The base of a row whose ratio would say nothing.
constexpr size_t kNoBaseRow = static_cast<size_t>(-1);

struct Workload {
    std::string name;
    std::vector<RecordSink*> sinks;  // thread t writes into sinks[t % size]
    int threads = 1;
    int records = 0;     // per measurement, over all threads
    int group = 0;       // rows are measured in rounds of their own group
    size_t base = 0;     // the row its ratio is to (one WriteFile of its line), or kNoBaseRow
    int mark_records = 0;  // per measurement of the counting pass
    std::vector<double> ns_per_record;  // one a round
    std::vector<double> base_ratio;     // one a round, to the base row of that round
    double syscalls = -1;               // per record, from the counting pass; -1 unknown
    double scans = -1;                  // directories read to their end, per record
    std::string syscall_names;          // the calls counted, by name
    bool summary = false;               // in the summary table too
};

// Where the counting pass marks the start and end of a measurement in the
// trace; a null folder marks nothing.
struct MarkPoint {
    const std::string* folder;
    size_t index;
};

// A system call with a recognisable path, for the counting pass to find in
// the trace: GetFileAttributesA of a name that does not exist.
void Mark(const std::string& folder, const char* edge, size_t index);

// Writes `records` records and returns the seconds taken. With several
// threads, all are created and waiting before the clock starts, and all
// wait again after their records until the last has finished, so that
// between the markers lie the records, not the threads' start and end.
double Run(const Workload& w, int records, MarkPoint mark);

}  // namespace TaquilBench
