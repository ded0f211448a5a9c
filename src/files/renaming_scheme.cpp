// The renaming scheme: the channel appends to "<base>.log", falling back to
// numbered stems when another writer holds it; at a turnover the file
// becomes a dated, numbered backup "<base>.log_YYYY-MM-DD_N", and once the
// channel's count of backups is reached the oldest that can go makes room.
// Every "<base>.log_*" counts as a backup, the oldest being the one with the
// earliest last-write time (by bare name among equal times).
//
// What keeps the files bounded and whole, whatever is on disk:
// - a backup is never overwritten: when the name a backup should take is
//   taken, it takes the smallest free index of that date instead, or with
//   indices 0 to 63 all taken, one past the highest of the date. The one
//   exception is the oldest backup when it is due to be deleted and bears
//   that very name: one replacing rename deletes it and puts the new one
//   in its place;
// - a backup is deleted only once the current file has become one;
// - what is deleted is the oldest backup that can be (not a directory, not
//   read-only, not held open elsewhere), as many as bring the count back to
//   the channel's count, and those past the age limit.
#include <algorithm>
#include <cstring>

#include "files/file_sweep.h"
#include "files/file_system.h"

namespace Taquil {

extern const NamingScheme kRenamingScheme;

namespace {

// Fallback names tried in one open while each is held by another writer:
// more than the processes that share one path, so that none of them loses
// a record for want of a free name, yet a bound on what one record costs
// (one open a name) when every name is held.
constexpr int kMaxFallbacksPerOpen = 64;

// Backup names tried in one move when each turns out taken although the
// search did not see it so (a name in other letter case, another process).
constexpr int kBackupNameTries = 16;

struct Opened {
    OpenedFile file;
    DWORD error = ERROR_SUCCESS;
};

Opened OpenForAppend(const FileFolder& folder, const char* name) {
    Opened opened;
    bool existed = false;
    opened.file.handle = OpenForWriting(folder, name, existed);
    if (opened.file.handle == INVALID_HANDLE_VALUE) {
        opened.error = GetLastError();
        return opened;
    }
    // A file just created is empty and written from its start: no seek.
    if (!existed) return opened;
    // A 64-bit seek, so that a file of 4 GiB or more is appended to at its
    // end rather than overwritten from its start.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(opened.file.handle, zero, &end, FILE_END)) {
        opened.error = GetLastError();
        CloseHandle(opened.file.handle);
        opened.file.handle = INVALID_HANDLE_VALUE;
        return opened;
    }
    opened.file.size = static_cast<uint64_t>(end.QuadPart);
    return opened;
}

// Opens "<base_path>.log", else the fallbacks: `base_path` becomes the stem
// of each fallback tried, and each uses up its number. A missing folder
// takes no number: the fallbacks would lie in it too.
OpenedFile OpenCurrent(ChannelFiles& files, const LocalTime&) {
    NameBuffer name;
    BuildCurrentName(name, files.base_path);
    Opened opened = OpenForAppend(*files.folder, name);
    opened.file.error = opened.error;
    if (opened.error == ERROR_PATH_NOT_FOUND) return opened.file;

    // A name held by another writer (a sharing violation) moves on to the
    // next number at once; any other failure waits for the next record.
    for (int tries = 0; opened.file.handle == INVALID_HANDLE_VALUE && tries < kMaxFallbacksPerOpen; ++tries) {
        if (tries > 0 && opened.error != ERROR_SHARING_VIOLATION) break;
        BuildFallbackStem(files.base_path, files.base_path_size, files.configured_path, *files.fallback_index);
        ++*files.fallback_index;
        BuildCurrentName(name, files.base_path);
        opened = OpenForAppend(*files.folder, name);
    }
    opened.file.error = opened.error;
    return opened.file;
}

// Every "<stem>.log_*" is a backup; a dated and numbered one says so.
bool ReadName(const char* name, const char* stem, NameFacts& out) {
    ReadDatedNumberedName(name, stem, out);
    return true;
}

bool Older(const SweptFile& a, const SweptFile& b) {
    return a.time < b.time || (a.time == b.time && std::strcmp(a.rest, b.rest) < 0);
}

// The number that ends a backup's name: "_7" gives 7, "_123" 123; a name
// that ends in no digit, or in more than a number holds, gives 0.
uint64_t TrailingNumber(const SweptFile& swept) {
    const size_t length = std::strlen(swept.rest);
    size_t start = length;
    while (start > 0 && swept.rest[start - 1] >= '0' && swept.rest[start - 1] <= '9') --start;
    uint64_t number = 0;
    for (size_t i = start; i < length; ++i) {
        const uint64_t digit = static_cast<uint64_t>(swept.rest[i] - '0');
        if (number > (UINT64_MAX - digit) / 10) return 0;
        number = number * 10 + digit;
    }
    return number;
}

uint64_t OneMore(uint64_t number) { return number == UINT64_MAX ? number : number + 1; }

// Renames `from` to a free backup name of `now`'s date into `backup`:
// `index` when that is free, else the smallest free index, else one past
// the highest index of the date that the scan found. False when the file
// cannot be moved at all (held open elsewhere, the folder not writable):
// it then keeps its name.
bool MoveToFreeBackupName(const ChannelFiles& files, const char* from, uint64_t index, SweepScan& scan,
                          const LocalTime& now, NameBuffer& backup) {
    if (IndexIsUsed(scan.used, index)) index = static_cast<uint64_t>(SmallestFreeIndex(scan.used));
    for (int tries = 0; tries < kBackupNameTries; ++tries) {
        BuildBackupName(backup, files.base_path, now.year, now.month, now.day, index);
        if (RenameFile(*files.folder, from, backup)) {
            MarkIndexUsed(scan.used, index);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
        MarkIndexUsed(scan.used, index);
        // With every index of the set taken, one past the highest of the
        // date, then the numbers past it in turn: the names between the set
        // and the highest may all be taken, more than the tries.
        const int32_t smallest = SmallestFreeIndex(scan.used);
        const uint64_t past = scan.any_in_span ? OneMore(scan.highest) : 0;
        index = smallest < kIndexSetSize ? static_cast<uint64_t>(smallest)
                                         : std::max({static_cast<uint64_t>(kIndexSetSize), OneMore(index), past});
    }
    return false;
}

// Moves the current file to a backup and deletes what is then one too many
// or too old. When the backup that would be deleted is the one whose name
// the new backup wants, a single replacing rename does both: it is due to
// go, it can be deleted (the scan passed over read-only ones and
// directories), and the new backup is in place at the moment it goes. Held
// open elsewhere, it refuses the rename; the file then takes a free name
// and the next oldest goes.
void TurnOver(ChannelFiles& files, bool earlier_run, const LocalTime& now) {
    NameBuffer current;
    BuildCurrentName(current, files.base_path);
    // The first file of a run may find no file of an earlier one: then
    // there is nothing to move and nothing to count.
    if (earlier_run && !PathExists(*files.folder, current)) return;
    const int32_t today = DateNumber(now.year, now.month, now.day);
    SweepRoom room;
    SweepScan scan = ScanChannelFiles(kRenamingScheme, files, "", now, room);
    const SweptFile* oldest = scan.found > 0 ? &room.files[0] : nullptr;

    // An earlier run's file takes the next number while fewer than the
    // count are kept, else 0; a rotation, once the count is reached, the
    // number of the oldest backup it replaces. When the file cannot be
    // moved (held open elsewhere) it stays, and is appended to.
    uint64_t index = static_cast<uint64_t>(scan.count);
    if (earlier_run) {
        if (scan.count >= files.kept) index = 0;
    } else if (oldest != nullptr && scan.count >= files.kept) {
        index = TrailingNumber(*oldest);
    }

    NameBuffer backup;
    size_t first = 0;
    if (oldest != nullptr && scan.count == files.kept && oldest->date == today && oldest->number == index) {
        first = 1;  // replaced now, or known to be held
        if (PathOfSwept(files, *oldest, backup) && RenameReplacing(*files.folder, current, backup)) {
            DeleteOldFiles(kRenamingScheme, files, scan, room, first, backup + StemOffset(files.base_path), true, now);
            return;
        }
    }
    if (!MoveToFreeBackupName(files, current, index, scan, now, backup)) return;
    ++scan.count;
    DeleteOldFiles(kRenamingScheme, files, scan, room, first, backup + StemOffset(files.base_path), true, now);
}

}  // namespace

extern const NamingScheme kRenamingScheme = {FileNaming::kRenamed, OpenCurrent, /*reopens_closed_file=*/true,
                                              TurnOver, DayPeriod, ReadName, Older};

}  // namespace Taquil
