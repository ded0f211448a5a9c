// The direct scheme: each file is written under its final name,
// "<base>.log_YYYY-MM-DD_N", created new with N one more than the highest
// number of that date on disk, and never renamed. Once more than the
// channel's count of such files are there besides the one being written,
// the oldest that can be deleted goes. Age is the date and the number in
// the name, which stays exact where last-write times tie (a file system
// with 2-second times): "_10" is younger than "_9". Names of any other form
// (another program's, another letter case) are neither counted nor deleted.
// No heap: every name is a fixed buffer on the stack.
#include <cstdio>
#include <cstring>

#include "files/file_system.h"
#include "channel/log_channel.h"

namespace Taquil {

namespace {

// Names tried in one open while each turns out taken (by another host on
// the same path, which creates its own files): a bound on what one record
// costs.
constexpr int kMaxNamesPerOpen = 64;

struct DirectFile {
    int32_t date = 0;
    int32_t index = 0;
    NameBuffer name = {};  // bare
};

bool Older(const DirectFile& a, const DirectFile& b) {
    return a.date < b.date || (a.date == b.date && a.index < b.index);
}

// What one search of the directory found.
struct DirectScan {
    int32_t count = 0;     // the scheme's files, but `keep`
    int32_t highest = -1;  // the highest number of the date searched for
    bool have_oldest = false;
    DirectFile oldest;     // the oldest that can be deleted, but `keep`
};

struct DirectPass {
    DirectPass(const FileFolder& in, const char* base, int32_t y, int32_t m, int32_t d)
        : folder(in), base_path(base), year(y), month(m), day(d) {
        BuildSearchPattern(pattern, base_path);
        BuildDirectoryPrefix(prefix, base_path);
        BuildBackupNeedle(needle, base_path + std::strlen(prefix));
        date = DateNumber(year, month, day);
    }

    const FileFolder& folder;
    const char* base_path;
    int32_t year, month, day;
    int32_t date;
    NameBuffer pattern;  // "<base>.log*"
    NameBuffer prefix;   // the base path's directory, with its separator
    NameBuffer needle;   // "<stem>.log_"
};

// Counts the scheme's files other than `keep`, the highest number of the
// pass's date, and the oldest that can be deleted, younger than `after`
// when that is given. The search ignores letter case and also matches
// short 8.3 names, so each entry's own name decides.
DirectScan ScanDirectFiles(const DirectPass& pass, const char* keep, const DirectFile* after) {
    DirectScan scan;
    DirectorySearch search(pass.folder, pass.pattern);
    FoundEntry entry;
    DirectFile found;
    while (search.Next(entry)) {
        if (!ParseDatedName(entry.name, pass.needle, found.date, found.index)) continue;
        if (found.date == pass.date && found.index > scan.highest) scan.highest = found.index;
        if (std::strcmp(entry.name, keep) == 0) continue;
        ++scan.count;
        if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) continue;
        if (std::strlen(pass.prefix) + std::strlen(entry.name) >= kNameBufferSize) continue;
        if (after != nullptr && !Older(*after, found)) continue;
        if (scan.have_oldest && !Older(found, scan.oldest)) continue;
        scan.have_oldest = true;
        scan.oldest.date = found.date;
        scan.oldest.index = found.index;
        std::snprintf(scan.oldest.name, sizeof scan.oldest.name, "%s", entry.name);
    }
    return scan;
}

// Deletes the oldest files until no more than `kept` are left besides
// `keep`; one that cannot be deleted (held open elsewhere) is passed over
// for the next oldest.
void DeleteOldestDirectFiles(const DirectPass& pass, const char* keep, int32_t kept, DirectScan& scan) {
    while (scan.count > kept && scan.have_oldest) {
        NameBuffer path;
        std::snprintf(path, sizeof path, "%s%s", pass.prefix, scan.oldest.name);
        if (DeleteOneFile(pass.folder, path)) --scan.count;
        if (scan.count <= kept) break;
        const DirectFile tried = scan.oldest;
        const DirectScan next = ScanDirectFiles(pass, keep, &tried);
        scan.have_oldest = next.have_oldest;
        scan.oldest = next.oldest;
    }
}

}  // namespace

HANDLE LogChannel::CreateDirectFile(const LocalTime& now) {
    const DirectPass pass(folder, base_path, now.year, now.month, now.day);
    DirectScan scan = ScanDirectFiles(pass, "", nullptr);

    NameBuffer name;
    HANDLE handle = INVALID_HANDLE_VALUE;
    int32_t index = scan.highest + 1;
    for (int tries = 0; tries < kMaxNamesPerOpen; ++tries, ++index) {
        BuildBackupName(name, base_path, now.year, now.month, now.day, index);
        handle = CreateNewForWriting(folder, name);
        if (handle != INVALID_HANDLE_VALUE) break;
        // Taken meanwhile (another host on this path), or a folder of that
        // name: the next number. Any other failure waits for the next record.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED &&
            error != ERROR_SHARING_VIOLATION) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) return handle;

    // Made room for only now that the new file is there, so that a failure
    // on the way never leaves the channel with fewer files than it keeps.
    DeleteOldestDirectFiles(pass, name + std::strlen(pass.prefix), MaxBackups(), scan);
    return handle;
}

void LogChannel::MoveAsideToDirectName(const char* current, const LocalTime& now) {
    const DirectPass pass(folder, base_path, now.year, now.month, now.day);
    int32_t index = ScanDirectFiles(pass, "", nullptr).highest + 1;
    NameBuffer name;
    // Held open elsewhere, or the folder not writable: the file stays, and
    // the scheme's files go on beside it.
    for (int tries = 0; tries < kMaxNamesPerOpen; ++tries, ++index) {
        BuildBackupName(name, base_path, now.year, now.month, now.day, index);
        if (RenameFile(folder, current, name)) return;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return;
    }
}

}  // namespace Taquil
