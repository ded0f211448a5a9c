// The figures: the table of rows, the system calls by name, and each goal
// of the benchmark as a ratio measured in the same rounds.
#pragma once

#include <vector>

#include "workload.h"

namespace TaquilBench {

// Reads scripts/bench.sh's count of the calls made between the markers of
// each row (lines "<index> <calls> <name>=<calls> ...", index 0 being an
// empty pair: the markers' own cost) into the rows.
void ReadSyscallCounts(const char* path, int records_per_mark, std::vector<Workload>& rows);

void PrintTable(const std::vector<Workload>& rows, int rounds, double line_bytes);
void PrintSyscallNames(const std::vector<Workload>& rows);
void PrintGoals(const std::vector<Workload>& rows);

}  // namespace TaquilBench
