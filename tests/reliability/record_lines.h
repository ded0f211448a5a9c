// Records that tests can recognise again: a message made from a writer and
// a sequence number, the check that a line read back is whole, and the
// check that each writer's numbers come back exactly once and in order.
#pragma once

#include <string>
#include <vector>

namespace TaquilTest {

// The message of record `seq` of writer `writer`, ending in a line end; its
// length varies with the number so that a torn line cannot pass for another.
std::string Payload(int writer, int seq);

struct Record {
    int writer = -1;
    int seq = -1;
    std::string time;  // "YYYY-MM-DDTHH:MM:SS:mmm" from the header
};

// True when `line` is one whole line that the Log functions wrote for
// `channel` with a Payload message: header, thread part and message.
bool ParseLine(const std::string& line, const std::string& channel, Record& record);

// The numbers of every writer in the order in which they were read.
class Sequences {
public:
    explicit Sequences(int writers) : seen(writers) {}
    // False for a writer outside the range.
    bool Add(const Record& record);
    // Empty when every writer has 0 to count-1, each once, in order.
    std::string CheckExact(int count) const;
    // Empty when every writer has an unbroken run that ends at count-1, in
    // order: what is left once the oldest files are deleted.
    std::string CheckNewest(int count) const;
    int Found() const;
    // Records read with an earlier time than one read before them.
    int OutOfTimeOrder() const { return out_of_time_order; }

private:
    std::vector<std::vector<int>> seen;
    std::string latest_time;
    int out_of_time_order = 0;
};

// Reads the lines of the files in order into `sequences`; counts the lines
// that are not whole into `torn`.
void ReadRecords(const std::vector<std::string>& paths, const std::string& channel, Sequences& sequences,
                 int& torn);

// The backups "<stem>.log_..." in `directory` (letter case as given), oldest
// first by last-write time, as full paths.
std::vector<std::string> BackupsByAge(const std::string& directory, const std::string& stem);

// Prints one measured figure into the test's output.
void Figure(const char* format, ...);

}  // namespace TaquilTest
