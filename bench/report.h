// The figures: the table of rows, the system calls by name, the rotation
// and the memory, each goal as a row, and a summary of the main rows.
// Tables are Markdown, to be pasted as they stand.
#pragma once

#include <string>
#include <vector>

#include "head_of_line.h"
#include "memory_rows.h"
#include "rotation_rows.h"
#include "workload.h"

namespace TaquilBench {

// One rotating row, by its index in the rows, with the plain row it is
// measured against and its calls into KERNEL32.
struct RotationFigure {
    size_t row;
    size_t plain_row;
    RotationCalls calls;
};

struct Figures {
    std::vector<Workload> rows;
    int rounds = 0;
    std::string line_bytes;  // what the lines of each message measure
    bool rotation_counted = false;
    std::vector<RotationFigure> rotations;
    MemoryFigures memory;
    HeadOfLineFigures head_of_line;
};

// Reads scripts/bench.sh's count of the calls made between the markers of
// each row (lines "<index> <calls> <scans> <name>=<calls> ...", index 0
// being an empty pair: the markers' own cost; scans are directories read
// to their end) into the rows.
void ReadSyscallCounts(const char* path, std::vector<Workload>& rows);

void PrintReport(const Figures& figures);

}  // namespace TaquilBench
