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

SweepScan ScanChannelFiles(const NamingScheme& scheme, const ChannelFiles& files, const char* keep,
                           const LocalTime& now, SweepRoom& room) {
    SweepScan scan;
    const int64_t span = scheme.period_of(now);
    const int32_t today = DateNumber(now.year, now.month, now.day);
    const size_t stem_offset = StemOffset(files.base_path);
    const char* stem = files.base_path + stem_offset;
    const size_t rest_offset = std::strlen(stem) + 5;  // past "<stem>.log_"
    NameBuffer pattern;
    BuildSearchPattern(pattern, files.base_path);
    DirectorySearch search(*files.folder, pattern);
    FoundEntry entry;
    while (search.Next(entry)) {
        NameFacts facts;
        if (!HasBackupStart(entry.name, stem) || !scheme.read_name(entry.name, stem, facts)) continue;
        // The largest number is counted but never numbered past: the
        // numbers go on below it.
        if (facts.numbered && facts.period == span && facts.number != UINT64_MAX) {
            MarkIndexUsed(scan.used, facts.number);
            if (!scan.any_in_span || facts.number > scan.highest) scan.highest = facts.number;
            scan.any_in_span = true;
        }
        if (std::strcmp(entry.name, keep) == 0) continue;
        ++scan.count;
        if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) continue;
        // Its full path must fit a name buffer to be named at all.
        const char* rest = entry.name + rest_offset;
        const size_t rest_length = std::strlen(rest);
        if (stem_offset + std::strlen(entry.name) >= kNameBufferSize || rest_length >= kSweptRestSize) continue;
        SweptFile swept;
        swept.time = entry.last_write;
        swept.period = facts.period;
        swept.number = facts.number;
        swept.date = facts.date;
        swept.expired = Expired(swept.date, files.max_age_days, today);
        std::memcpy(swept.rest, rest, rest_length + 1);
        LineUp(scheme, room, scan, swept);
    }
    std::sort_heap(room.files, room.files + scan.found, LinedUpBefore{scheme});
    return scan;
}

bool PathOfSwept(const ChannelFiles& files, const SweptFile& swept, NameBuffer& out) {
    const int length = std::snprintf(out, sizeof out, "%s.log_%s", files.base_path, swept.rest);
    return length > 0 && static_cast<size_t>(length) < sizeof out;
}

void DeleteOldFiles(const NamingScheme& scheme, const ChannelFiles& files, SweepScan& scan, SweepRoom& room,
                    size_t first, const char* keep, bool keep_counts, const LocalTime& now) {
    for (;;) {
        int32_t deleted = 0;
        for (size_t i = first; i < scan.found; ++i) {
            const SweptFile& swept = room.files[i];
            // The rest are within the age limit and younger.
            if (!swept.expired && scan.count <= files.kept) return;
            NameBuffer path;
            if (PathOfSwept(files, swept, path) && DeleteOneFile(*files.folder, path)) {
                --scan.count;
                ++deleted;
            }
        }
        // A room of files that all stayed (held open elsewhere) is not
        // searched for again.
        if (!scan.more || deleted == 0) return;
        if (scan.count <= files.kept && !room.files[scan.found - 1].expired) return;
        scan = ScanChannelFiles(scheme, files, keep, now, room);
        if (keep_counts) ++scan.count;
        first = 0;
    }
}

}  // namespace Taquil
