// The direct scheme: each file is written under its final name,
// "<base>.log_YYYY-MM-DD_N", created new with N one more than the highest
// number of that date on disk, and never renamed, so that a reader
// following the files by name sees each one once. Once more than the
// channel's count of such files are there besides the one being written,
// the oldest that can be deleted goes. Age is the date and the number in
// the name, which stays exact where last-write times tie (a file system
// with 2-second times): "_10" is younger than "_9". Names of any other form
// (another program's, another letter case) are neither counted nor deleted.
#include "files/file_sweep.h"
#include "files/file_system.h"

namespace Taquil {

extern const NamingScheme kDirectScheme;

namespace {

// Names tried in one open or move while each turns out taken (by another
// host on the same path, which creates its own files): a bound on what one
// record costs.
constexpr int kMaxNamesPerOpen = 64;

// The number after the highest of the day, 0 for its first file.
uint64_t NextNumber(const SweepScan& scan) { return scan.any_in_span ? scan.highest + 1 : 0; }

bool NameIsTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Creates the next file of `now`'s date; the oldest files beyond the count
// go once it is there, so that a failure on the way never leaves the
// channel with fewer files than it keeps.
OpenedFile OpenNext(ChannelFiles& files, const LocalTime& now) {
    SweepRoom room;
    SweepScan scan = ScanChannelFiles(kDirectScheme, files, "", now, room);
    OpenedFile opened;
    NameBuffer name;
    uint64_t number = NextNumber(scan);
    for (int tries = 0; tries < kMaxNamesPerOpen; ++tries) {
        BuildBackupName(name, files.base_path, now.year, now.month, now.day, number);
        opened.handle = CreateNewForWriting(*files.folder, name);
        if (opened.handle != INVALID_HANDLE_VALUE) break;
        // Taken meanwhile (another host on this path), or a folder of that
        // name: the next number. Any other failure waits for the next record.
        const DWORD error = GetLastError();
        opened.error = error;
        if (!NameIsTaken(error) && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
        if (number == UINT64_MAX) break;
        ++number;
    }
    if (opened.handle == INVALID_HANDLE_VALUE) return opened;
    opened.error = ERROR_SUCCESS;
    DeleteOldFiles(kDirectScheme, files, scan, room, 0, name + StemOffset(files.base_path), false, now);
    return opened;
}

// A file of the scheme keeps its name: the next open makes room. The first
// turnover of a run moves an earlier run's "<base>.log" to the scheme's
// next name of `now`'s date, a name never used before; it deletes nothing,
// since the open that follows makes room by the scheme's own rules. Held
// open elsewhere, or the folder not writable, the file stays, and the
// scheme's files go on beside it.
void TurnOver(ChannelFiles& files, bool earlier_run, const LocalTime& now) {
    if (!earlier_run) return;
    NameBuffer current;
    BuildCurrentName(current, files.base_path);
    if (!PathExists(*files.folder, current)) return;
    SweepRoom room;
    SweepScan scan = ScanChannelFiles(kDirectScheme, files, "", now, room);
    NameBuffer name;
    uint64_t number = NextNumber(scan);
    for (int tries = 0; tries < kMaxNamesPerOpen; ++tries) {
        BuildBackupName(name, files.base_path, now.year, now.month, now.day, number);
        if (RenameFile(*files.folder, current, name) || !NameIsTaken(GetLastError()) || number == UINT64_MAX) return;
        ++number;
    }
}

bool Older(const SweptFile& a, const SweptFile& b) {
    return a.period < b.period || (a.period == b.period && a.number < b.number);
}

}  // namespace

extern const NamingScheme kDirectScheme = {FileNaming::kDirect, OpenNext, /*reopens_closed_file=*/false, TurnOver,
                                           DayPeriod, ReadDatedNumberedName, Older};

}  // namespace Taquil
