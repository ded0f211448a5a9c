/*
 * Gives log records a form that can be checked after they are read back. Payload builds a message
 * that follows entirely from its writer and sequence number, so ParseLine can rebuild it from
 * those two numbers and compare. ReadRecords passes the lines of each file through ParseLine into
 * Sequences, which keeps the numbers per writer in reading order for the checks that follow. Files
 * must therefore be given oldest first, an order BackupsByAge supplies for rotated ones.
 */
#include "record_lines.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "support/test_files.h"

namespace TaquilTest {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at `pos`, moving past it.
bool ReadNumber(const std::string& text, size_t& pos, int& value) {
    // Ten digits at most, so the sum fits a long long; an eleventh digit stays unread and makes
    // the caller's next Expect fail.
    size_t start = pos;
    long long number = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 10) number = number * 10 + (text[pos++] - '0');
    value = static_cast<int>(number);
    return pos > start;
}

// Moves `pos` only on a match, so a caller can try another text at the same place. `pos` must not
// exceed the size of `text`, or compare throws.
bool Expect(const std::string& text, size_t& pos, const std::string& part) {
    if (text.compare(pos, part.size(), part) != 0) return false;
    pos += part.size();
    return true;
}

}  // namespace

std::string Payload(int writer, int seq) {
    std::string text = "w" + std::to_string(writer) + " s" + std::to_string(seq) + " ";
    // As 7 and 23 share no factor, 23 successive numbers give 23 different fill lengths. Writer 0,
    // seq 5: 35 % 23 = 12, so "w0 s5 ", twelve a's and "|".
    text.append(static_cast<size_t>((seq * 7 + writer) % 23), static_cast<char>('a' + writer % 26));
    return text + "|\n";
}

bool ParseLine(const std::string& line, const std::string& channel, Record& record) {
    // "[YYYY-MM-DDTHH:MM:SS:mmm "
    static const char kTimeShape[] = "dddd-dd-ddTdd:dd:dd:ddd";
    const size_t time_length = sizeof kTimeShape - 1;
    if (line.size() < time_length + 2 || line[0] != '[') return false;
    for (size_t i = 0; i < time_length; ++i) {
        char c = line[1 + i];
        if (kTimeShape[i] == 'd' ? !IsDigit(c) : c != kTimeShape[i]) return false;
    }
    size_t pos = 1 + time_length;
    if (!Expect(line, pos, " ")) return false;
    static const char* const kLevels[] = {"fatal", "error", "warn ", "info ", "trace", "debug"};
    bool level = false;
    // Once a name has matched, the short circuit stops further Expect calls, so `pos` moves past
    // one level only.
    for (const char* name : kLevels) level = level || Expect(line, pos, name);
    if (!level || !Expect(line, pos, " " + channel + " ")) return false;
    // The source base name, then ":<line>] ".
    size_t colon = line.find(':', pos);
    if (colon == std::string::npos) return false;
    pos = colon + 1;
    int number = 0;
    if (!ReadNumber(line, pos, number) || !Expect(line, pos, "] tid:") || !ReadNumber(line, pos, number) ||
        !Expect(line, pos, ", ")) {
        return false;
    }
    const size_t payload = pos;
    Record parsed;
    parsed.time = line.substr(1, time_length);
    if (!Expect(line, pos, "w") || !ReadNumber(line, pos, parsed.writer) || !Expect(line, pos, " s") ||
        !ReadNumber(line, pos, parsed.seq)) {
        return false;
    }
    // Compares to the end of the line, line end included, so a record that is cut short, or has
    // another's text run into it, fails here.
    if (line.compare(payload, std::string::npos, Payload(parsed.writer, parsed.seq)) != 0) return false;
    record = parsed;
    return true;
}

bool Sequences::Add(const Record& record) {
    if (record.writer < 0 || record.writer >= static_cast<int>(seen.size())) return false;
    seen[record.writer].push_back(record.seq);
    // The header's time reads in order as text.
    if (record.time < latest_time) ++out_of_time_order;
    // Keeps the maximum, not the previous time: for times 1, 3, 2, 2 both 2s count as out of
    // order.
    if (record.time > latest_time) latest_time = record.time;
    return true;
}

std::string Sequences::CheckExact(int count) const {
    std::string problems;
    for (size_t w = 0; w < seen.size(); ++w) {
        const std::vector<int>& seqs = seen[w];
        // The loop below cannot see a missing tail: 0, 1, 2 is in order but is only 3 of 4.
        if (static_cast<int>(seqs.size()) != count) {
            problems += "writer " + std::to_string(w) + ": " + std::to_string(seqs.size()) + " of " +
                        std::to_string(count) + " records; ";
        }
        for (size_t i = 0; i < seqs.size(); ++i) {
            if (seqs[i] != static_cast<int>(i)) {
                problems += "writer " + std::to_string(w) + ": record " + std::to_string(seqs[i]) +
                            " where " + std::to_string(i) + " belongs; ";
                // One lost record shifts all that follow, so only the first mismatch per writer is
                // reported.
                break;
            }
        }
    }
    return problems;
}

std::string Sequences::CheckNewest(int count) const {
    std::string problems;
    for (size_t w = 0; w < seen.size(); ++w) {
        const std::vector<int>& seqs = seen[w];
        // With a count of 40 and 12 records read, the run must be 28 to 39. A writer with no
        // records passes.
        const int first = count - static_cast<int>(seqs.size());
        for (size_t i = 0; i < seqs.size(); ++i) {
            if (seqs[i] != first + static_cast<int>(i)) {
                problems += "writer " + std::to_string(w) + ": record " + std::to_string(seqs[i]) +
                            " where " + std::to_string(first + static_cast<int>(i)) + " belongs; ";
                break;
            }
        }
    }
    return problems;
}

int Sequences::Found() const {
    int found = 0;
    for (const std::vector<int>& seqs : seen) found += static_cast<int>(seqs.size());
    return found;
}

void ReadRecords(const std::vector<std::string>& paths, const std::string& channel, Sequences& sequences,
                 int& torn) {
    for (const std::string& path : paths) {
        for (const std::string& line : SplitLines(ReadFile(path))) {
            Record record;
            // `torn` is added to, never reset, so the caller starts it at 0. Whole lines of
            // another channel or of a writer out of range count too.
            if (!ParseLine(line, channel, record) || !sequences.Add(record)) ++torn;
        }
    }
}

std::vector<std::string> BackupsByAge(const std::string& directory, const std::string& stem) {
    struct Found {
        std::string path;
        ULONGLONG written;
    };
    std::vector<Found> found;
    const std::string prefix = stem + ".log_";
    for (const std::string& name : ListDirectory(directory)) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        WIN32_FILE_ATTRIBUTE_DATA data;
        // No separator is added, so `directory` must end in one.
        const std::string path = directory + name;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) continue;
        ULARGE_INTEGER time;
        time.LowPart = data.ftLastWriteTime.dwLowDateTime;
        time.HighPart = data.ftLastWriteTime.dwHighDateTime;
        found.push_back({path, time.QuadPart});
    }
    // Stable, so files with equal write times keep the order ListDirectory gave them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written < b.written; });
    std::vector<std::string> paths;
    for (const Found& f : found) paths.push_back(f.path);
    return paths;
}

void Figure(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("[  FIGURE  ] %s\n", text);
    std::fflush(stdout);
}

}  // namespace TaquilTest
