// One row of the table: sinks, threads, records per measurement, and what
// the rounds measured.
#pragma once

#include <string>
#include <vector>

#include "record_sink.h"

namespace TaquilBench {

struct Workload {
    std::string name;
    std::vector<RecordSink*> sinks;  // thread t writes into sinks[t % size]
    int threads;
    int records;                        // per measurement, over all threads
    bool contended = false;             // threads share one lock
    std::vector<double> ns_per_record;  // one a round
    std::vector<double> floor_ratio;    // one a round, to the floor of that round
    double syscalls = -1;               // per record, from the counting pass; -1 unknown
    std::string syscall_names;          // the calls counted, by name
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
// threads, all are created first and released together; the last to finish
// stops the clock.
double Run(const Workload& w, int records, MarkPoint mark);

}  // namespace TaquilBench
