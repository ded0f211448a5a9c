#include "files/file_sweep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/file_system.h"

namespace Taquil {

namespace {

// Lines `entry` up in the table, which holds the oldest files found so far
// as a heap with the youngest of them on top.
void LineUp(const NamingScheme& scheme, SweepTable& table, SweepScan& scan, const SweptFile& entry) {
    auto younger_first = [&scheme](const SweptFile& a, const SweptFile& b) { return scheme.older(a, b); };
    SweptFile* const begin = table.files;
    if (scan.found < kSweepCapacity) {
        begin[scan.found++] = entry;
        std::push_heap(begin, begin + scan.found, younger_first);
        return;
    }
    scan.more = true;
    if (!scheme.older(entry, begin[0])) return;
    std::pop_heap(begin, begin + scan.found, younger_first);
    begin[scan.found - 1] = entry;
    std::push_heap(begin, begin + scan.found, younger_first);
}

bool Expired(const SweptFile& swept, int32_t max_age_days, int32_t today) {
    return max_age_days > 0 && swept.date != 0 && DayCount(today) - DayCount(swept.date) > max_age_days;
}

}  // namespace

SweepScan ScanChannelFiles(const NamingScheme& scheme, const ChannelFiles& files, const char* keep, int32_t date) {
    SweepScan scan;
    const size_t stem_offset = StemOffset(files.base_path);
    const char* stem = files.base_path + stem_offset;
    const size_t rest_offset = std::strlen(stem) + 5;  // past "<stem>.log_"
    NameBuffer pattern;
    BuildSearchPattern(pattern, files.base_path);
    DirectorySearch search(pattern);
    FoundEntry entry;
    while (search.Next(entry)) {
        if (!HasBackupStart(entry.name, stem)) continue;
        NumberedName numbered;
        const bool is_numbered = ParseNumberedName(entry.name, stem, numbered);
        if (!is_numbered && !scheme.counts_unnumbered) continue;
        // The largest number is counted but never numbered past: the
        // numbers go on below it.
        if (is_numbered && numbered.date == date && numbered.number != UINT64_MAX) {
            MarkIndexUsed(scan.used, numbered.number);
            if (!scan.any_of_date || numbered.number > scan.highest) scan.highest = numbered.number;
            scan.any_of_date = true;
        }
        if (std::strcmp(entry.name, keep) == 0) continue;
        ++scan.count;
        if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) continue;
        // Its full path must fit a name buffer to be named at all.
        if (stem_offset + std::strlen(entry.name) >= kNameBufferSize) continue;
        SweptFile swept;
        swept.time = entry.last_write;
        swept.number = is_numbered ? numbered.number : 0;
        swept.date = is_numbered ? numbered.date : 0;
        const char* rest = entry.name + rest_offset;
        if (std::strlen(rest) < sizeof swept.rest) {
            std::memcpy(swept.rest, rest, std::strlen(rest) + 1);
        } else if (is_numbered) {
            swept.rest[0] = '\0';
        } else {
            continue;  // nothing to name it by
        }
        LineUp(scheme, *files.table, scan, swept);
    }
    auto younger_first = [&scheme](const SweptFile& a, const SweptFile& b) { return scheme.older(a, b); };
    std::sort_heap(files.table->files, files.table->files + scan.found, younger_first);
    return scan;
}

bool PathOfSwept(const ChannelFiles& files, const SweptFile& swept, NameBuffer& out) {
    if (swept.rest[0] == '\0') {
        const int32_t date = swept.date;
        BuildBackupName(out, files.base_path, date / 10000, date / 100 % 100, date % 100, swept.number);
        return true;
    }
    const int length = std::snprintf(out, sizeof out, "%s.log_%s", files.base_path, swept.rest);
    return length > 0 && static_cast<size_t>(length) < sizeof out;
}

void DeleteOldFiles(const NamingScheme& scheme, const ChannelFiles& files, SweepScan& scan, size_t first,
                    const char* keep, int32_t today) {
    for (;;) {
        int32_t deleted = 0;
        for (size_t i = first; i < scan.found; ++i) {
            const SweptFile& swept = files.table->files[i];
            if (scan.count <= files.kept && !Expired(swept, files.max_age_days, today)) {
                // Without an age limit nothing more is to go.
                if (files.max_age_days <= 0) return;
                continue;
            }
            NameBuffer path;
            if (PathOfSwept(files, swept, path) && DeleteOneFile(path)) {
                --scan.count;
                ++deleted;
            }
        }
        // A table of files that all stayed (held open elsewhere) is not
        // searched for again.
        if (!scan.more || scan.count <= files.kept || deleted == 0) return;
        scan = ScanChannelFiles(scheme, files, keep, 0);
        first = 0;
    }
}

}  // namespace Taquil
