// The rotation alone: records of 1100 bytes into a channel with a 1 KiB
// limit, so that every record rotates, in a folder of its own and beside
// 1000 and 10,000 other files, and the same records without a limit. The
// channels live in a copy of Taquil.dll whose imports of the file-system
// calls count, on the thread that asks, so that a rotation's calls are
// known by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "record_sink.h"
#include "taquil_sink.h"

namespace TaquilBench {

// A rotation's calls into KERNEL32: those of a rotating record less those
// of the same record without a limit.
struct RotationCalls {
    double searches = 0;         // FindFirstFileW: directory searches begun
    double search_calls = 0;     // FindFirstFileW, FindNextFileW, FindClose
    double file_operations = 0;  // every other counted call but path conversions
    std::string by_name;
};

class RotationRows {
public:
    struct Row {
        std::string name;
        std::unique_ptr<RecordSink> sink;
    };

    RotationRows(const std::string& dll_path, const std::string& temp);
    ~RotationRows();
    RotationRows(const RotationRows&) = delete;
    RotationRows& operator=(const RotationRows&) = delete;

    // rows()[0] writes without a limit; the others rotate at every record.
    std::vector<Row>& rows() { return rows_; }
    // Whether every counted import was found in the copy.
    bool counting() const { return counting_; }

    // Counts the calls of `records` records of each row, from this thread,
    // and keeps each rotating row's calls beyond the plain row's.
    void CountCalls(int records);
    const RotationCalls& calls(size_t row) const { return calls_[row]; }

private:
    std::unique_ptr<TaquilDll> dll_;
    std::vector<Row> rows_;
    std::vector<RotationCalls> calls_;
    bool counting_ = false;
};

}  // namespace TaquilBench
