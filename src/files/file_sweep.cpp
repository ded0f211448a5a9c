#include "files/file_sweep.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "files/file_system.h"

namespace Taquil {

namespace {

SweptFile g_shared_files[kSharedSweepFiles];
std::atomic<bool> g_shared_lent{false};

SweptFile* TakeShared() { return g_shared_lent.exchange(true, std::memory_order_acquire) ? nullptr : g_shared_files; }

// The order files are lined up and deleted in: those past the age limit,
// which go whatever the count, then the others by age.
struct LinedUpBefore {
    const NamingScheme& scheme;
    bool operator()(const SweptFile& a, const SweptFile& b) const {
        return a.expired != b.expired ? a.expired : scheme.older(a, b);
    }
};

// Lines `entry` up in the room, which holds the first files in that order
// found so far as a heap with the last of them on top.
void LineUp(const NamingScheme& scheme, SweepRoom& room, SweepScan& scan, const SweptFile& entry) {
    const LinedUpBefore before{scheme};
    SweptFile* const begin = room.files;
    if (scan.found < room.capacity) {
        begin[scan.found++] = entry;
        std::push_heap(begin, begin + scan.found, before);
        return;
    }
    scan.more = true;
    if (!before(entry, begin[0])) return;
    std::pop_heap(begin, begin + scan.found, before);
    begin[scan.found - 1] = entry;
    std::push_heap(begin, begin + scan.found, before);
}

bool Expired(int32_t date, int32_t max_age_days, int32_t today) {
    return max_age_days > 0 && date != 0 && DayCount(today) - DayCount(date) > max_age_days;
}

}  // namespace

SweepRoom::SweepRoom() : SweepRoom(TakeShared()) {}

SweepRoom::SweepRoom(SweptFile* shared)
    : files(shared != nullptr ? shared : own), capacity(shared != nullptr ? kSharedSweepFiles : kOwnSweepFiles) {}

SweepRoom::~SweepRoom() {
    if (files != own) g_shared_lent.store(false, std::memory_order_release);
}

SweepScan ScanChannelFiles(const NamingScheme& scheme, const ChannelFiles& files, const char* keep, int32_t today,
                           SweepRoom& room) {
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
        if (is_numbered && numbered.date == today && numbered.number != UINT64_MAX) {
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
        swept.expired = Expired(swept.date, files.max_age_days, today);
        const char* rest = entry.name + rest_offset;
        if (std::strlen(rest) < sizeof swept.rest) {
            std::memcpy(swept.rest, rest, std::strlen(rest) + 1);
        } else if (is_numbered) {
            swept.rest[0] = '\0';
        } else {
            continue;  // nothing to name it by
        }
        LineUp(scheme, room, scan, swept);
    }
    std::sort_heap(room.files, room.files + scan.found, LinedUpBefore{scheme});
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

void DeleteOldFiles(const NamingScheme& scheme, const ChannelFiles& files, SweepScan& scan, SweepRoom& room,
                    size_t first, const char* keep, bool keep_counts, int32_t today) {
    for (;;) {
        int32_t deleted = 0;
        for (size_t i = first; i < scan.found; ++i) {
            const SweptFile& swept = room.files[i];
            // The rest are within the age limit and younger.
            if (!swept.expired && scan.count <= files.kept) return;
            NameBuffer path;
            if (PathOfSwept(files, swept, path) && DeleteOneFile(path)) {
                --scan.count;
                ++deleted;
            }
        }
        // A room of files that all stayed (held open elsewhere) is not
        // searched for again.
        if (!scan.more || deleted == 0) return;
        if (scan.count <= files.kept && !room.files[scan.found - 1].expired) return;
        scan = ScanChannelFiles(scheme, files, keep, today, room);
        if (keep_counts) ++scan.count;
        first = 0;
    }
}

}  // namespace Taquil
