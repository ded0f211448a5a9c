// The rotation pass of the renaming scheme: the current file becomes a
// dated, numbered backup, and once the channel's count of backups is
// reached the oldest one that can go makes room.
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
//   the channel's count.
// A pass keeps everything it works with on its stack: no heap.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/file_system.h"
#include "channel/log_channel.h"

namespace Taquil {

namespace {

// Backup names tried in one move when each turns out taken although the
// search did not see it so (a name in other letter case, another process).
constexpr int kBackupNameTries = 16;

// One pass: its date and the names it works with, built from the base path.
struct Pass {
    Pass(const FileFolder& in, const char* base, int32_t max, int32_t y, int32_t m, int32_t d)
        : folder(in), base_path(base), max_backups(max), year(y), month(m), day(d) {
        BuildCurrentName(current, base_path);
        BuildSearchPattern(pattern, base_path);
        BuildDirectoryPrefix(prefix, base_path);
        const char* stem = base_path + std::strlen(prefix);
        BuildBackupNeedle(needle, stem);
        BuildDatedBackupStart(dated, stem, year, month, day);
    }

    const FileFolder& folder;
    const char* base_path;
    int32_t max_backups;
    int32_t year, month, day;
    NameBuffer current;  // "<base>.log"
    NameBuffer pattern;  // "<base>.log*"
    NameBuffer prefix;   // the base path's directory, with its separator
    NameBuffer needle;   // "<stem>.log_": a name that begins so is a backup
    NameBuffer dated;    // "<stem>.log_YYYY-MM-DD_" of the pass's date
};

// Backups by age: by last-write time, and by bare name among equal times.
bool Older(int64_t time, const char* name, int64_t than_time, const char* than_name) {
    return time < than_time || (time == than_time && std::strcmp(name, than_name) < 0);
}

struct Backup {
    int64_t time = 0;
    NameBuffer name = {};  // bare
};

// What one search of the directory found.
struct BackupScan {
    int32_t count = 0;  // backups, whether they can be deleted or not
    IndexSet used = 0;  // indices of the pass's date that are taken
    int32_t highest = -1;  // the highest index of the pass's date
    bool have_oldest = false;
    Backup oldest;      // the oldest that can be deleted
};

bool IsBackup(const Pass& pass, const FoundEntry& entry) {
    return std::strncmp(entry.name, pass.needle, std::strlen(pass.needle)) == 0;
}

bool CanBeDeleted(const Pass& pass, const FoundEntry& entry) {
    if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
    // Its full path must fit a name buffer to be named at all.
    return std::strlen(pass.prefix) + std::strlen(entry.name) < kNameBufferSize;
}

// Counts the backups, marks the taken indices of the pass's date, and finds
// the oldest backup that can be deleted, other than `keep`, and younger
// than `after` when that is given. The search matches names ignoring letter
// case and also by their short 8.3 names, so each entry's own name decides.
BackupScan ScanBackups(const Pass& pass, const char* keep, const Backup* after) {
    BackupScan scan;
    DirectorySearch search(pass.folder, pass.pattern);
    FoundEntry entry;
    while (search.Next(entry)) {
        if (!IsBackup(pass, entry)) continue;
        ++scan.count;
        const int32_t dated = DatedBackupIndex(entry.name, pass.dated);
        MarkIndexUsed(scan.used, dated);
        if (dated > scan.highest) scan.highest = dated;
        if (!CanBeDeleted(pass, entry) || std::strcmp(entry.name, keep) == 0) continue;
        if (after != nullptr && !Older(after->time, after->name, entry.last_write, entry.name)) continue;
        if (scan.have_oldest && !Older(entry.last_write, entry.name, scan.oldest.time, scan.oldest.name)) continue;
        scan.have_oldest = true;
        scan.oldest.time = entry.last_write;
        std::snprintf(scan.oldest.name, sizeof scan.oldest.name, "%s", entry.name);
    }
    return scan;
}

// Renames `from` to a free backup name of the pass's date, `index` when
// that is free, else the smallest free index, else one past `highest`, the
// highest index of the date that the scan found. Fills `bare` with the new
// backup's bare name. False when the file cannot be moved at all (held open
// elsewhere, the folder not writable): it then keeps its name.
bool MoveToFreeBackupName(const Pass& pass, const char* from, int32_t index, int32_t highest, IndexSet& used,
                          NameBuffer& bare) {
    if (IndexIsUsed(used, index)) index = SmallestFreeIndex(used);
    NameBuffer backup;
    for (int tries = 0; tries < kBackupNameTries; ++tries) {
        BuildBackupName(backup, pass.base_path, pass.year, pass.month, pass.day, index);
        if (RenameFile(pass.folder, from, backup)) {
            MarkIndexUsed(used, index);
            std::snprintf(bare, sizeof bare, "%s", backup + std::strlen(pass.prefix));
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
        MarkIndexUsed(used, index);
        // With every index of the set taken, one past the highest of the
        // date, then the numbers past it in turn: the names between the set
        // and the highest may all be taken, more than the tries.
        const int32_t smallest = SmallestFreeIndex(used);
        index = smallest < kIndexSetSize ? smallest : std::max({kIndexSetSize, index + 1, highest + 1});
    }
    return false;
}

// Deletes the oldest backups that can be deleted, other than `keep`, until
// no more than max_backups are left; a backup that cannot be deleted is
// passed over for the next oldest. `oldest_refused`: the scan's oldest is
// known to be held already, and is not tried again.
void DeleteOldestBackups(const Pass& pass, const char* keep, BackupScan& scan, bool oldest_refused) {
    while (scan.count > pass.max_backups && scan.have_oldest) {
        if (!oldest_refused) {
            NameBuffer path;
            std::snprintf(path, sizeof path, "%s%s", pass.prefix, scan.oldest.name);
            if (DeleteOneFile(pass.folder, path)) --scan.count;
            if (scan.count <= pass.max_backups) break;
        }
        oldest_refused = false;
        const Backup tried = scan.oldest;
        const BackupScan next = ScanBackups(pass, keep, &tried);
        scan.have_oldest = next.have_oldest;
        scan.oldest = next.oldest;
    }
}

// Moves `from` to a backup and deletes what is then one too many. When the
// backup the pass would delete is the one whose name the new backup wants,
// a single replacing rename does both: it is due to go, it can be deleted
// (the scan passed over read-only ones and directories), and the new
// backup is in place at the moment it goes. Held open elsewhere, it refuses
// the rename; the file then takes a free name and the next oldest goes.
bool MakeBackup(const Pass& pass, const char* from, int32_t index, BackupScan& scan) {
    bool oldest_refused = false;
    if (scan.have_oldest && scan.count == pass.max_backups && DatedBackupIndex(scan.oldest.name, pass.dated) == index) {
        NameBuffer oldest;
        std::snprintf(oldest, sizeof oldest, "%s%s", pass.prefix, scan.oldest.name);
        if (RenameReplacing(pass.folder, from, oldest)) {
            scan.have_oldest = false;
            return true;
        }
        oldest_refused = true;
    }
    NameBuffer bare;
    if (!MoveToFreeBackupName(pass, from, index, scan.highest, scan.used, bare)) return false;
    ++scan.count;
    DeleteOldestBackups(pass, bare, scan, oldest_refused);
    return true;
}

}  // namespace

void LogChannel::RotateLogFiles(Turnover reason, const LocalTime& now) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    // A file of the direct scheme keeps its name: the next open makes room.
    const bool direct_file = FileIsOpen() && open_naming == FileNaming::kDirect;
    CloseFile();
    if (direct_file) return;
    const bool earlier_run = reason == Turnover::kEarlierRun;
    pending_move_aside = false;

    const int32_t kept = MaxBackups();
    const Pass pass(folder, base_path, kept, now.year, now.month, now.day);
    // The first file of a run may find no file of an earlier one: then
    // there is nothing to move and nothing to count.
    if (earlier_run && !PathExists(folder, pass.current)) return;
    // The direct scheme counts and deletes only its own files, by the age in
    // their names: this pass's count of every "<path>.log_*" is not its own.
    if (earlier_run && Naming() == FileNaming::kDirect) {
        MoveAsideToDirectName(pass.current, now);
        return;
    }
    BackupScan scan = ScanBackups(pass, "", nullptr);

    // An earlier run's file takes the next number while fewer than
    // max_backups are counted, else 0; a rotation, once max_backups are
    // counted, the number of the oldest backup it replaces. When the file
    // cannot be moved (held open elsewhere) it stays, and is appended to.
    int32_t index = scan.count;
    if (earlier_run) {
        if (scan.count >= kept) index = 0;
    } else if (scan.have_oldest && scan.count >= kept) {
        index = IndexFromBackupName(scan.oldest.name);
    }
    MakeBackup(pass, pass.current, index, scan);
}

}  // namespace Taquil
