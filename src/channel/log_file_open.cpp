// Opening a channel's log file for appending, with numbered fallbacks when
// the current name cannot be opened.
#include "channel/file_system.h"
#include "channel/log_channel.h"

namespace Taquil {

namespace {

// Fallback names tried in one open while each is held by another writer:
// more than the processes that share one path, so that none of them loses
// a record for want of a free name, yet a bound on what one record costs
// (one open a name) when every name is held.
constexpr int kMaxFallbacksPerOpen = 64;

struct OpenedFile {
    HANDLE handle;
    uint64_t size;
    DWORD error;
};

OpenedFile OpenForAppend(const char* name) {
    bool existed = false;
    HANDLE handle = OpenForWriting(name, existed);
    if (handle == INVALID_HANDLE_VALUE) return {handle, 0, GetLastError()};
    // A file just created is empty and written from its start: no seek.
    if (!existed) return {handle, 0, ERROR_SUCCESS};
    // A 64-bit seek, so that a file of 4 GiB or more is appended to at its
    // end rather than overwritten from its start.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(handle, zero, &end, FILE_END)) {
        DWORD error = GetLastError();
        CloseHandle(handle);
        return {INVALID_HANDLE_VALUE, 0, error};
    }
    return {handle, static_cast<uint64_t>(end.QuadPart), ERROR_SUCCESS};
}

// Whether "<base_path>.log" was last written on a local date before the
// given one.
bool LastWrittenBefore(const char* base_path, int32_t year, int32_t month, int32_t day) {
    NameBuffer name = {};
    BuildCurrentName(name, base_path);
    FILETIME written;
    FILETIME local;
    SYSTEMTIME date;
    if (!GetLastWriteTime(name, written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &date)) {
        return false;
    }
    const int32_t written_date = date.wYear * 10000 + date.wMonth * 100 + date.wDay;
    return written_date < year * 10000 + month * 100 + day;
}

// Opens "<base_path>.log", else the fallbacks: `base_path` becomes the stem
// of each fallback tried, and each uses up its number.
OpenedFile OpenWithFallbacks(PathField& base_path, const PathField& configured_path, int32_t& fallback_index) {
    NameBuffer name = {};
    BuildCurrentName(name, base_path);
    OpenedFile opened = OpenForAppend(name);

    // A name held by another writer (a sharing violation) moves on to the
    // next number at once; any other failure waits for the next record.
    for (int tries = 0; opened.handle == INVALID_HANDLE_VALUE && tries < kMaxFallbacksPerOpen;
         ++tries) {
        if (tries > 0 && opened.error != ERROR_SHARING_VIOLATION) break;
        BuildFallbackStem(base_path, configured_path, fallback_index);
        ++fallback_index;
        BuildCurrentName(name, base_path);
        opened = OpenForAppend(name);
    }
    return opened;
}

}  // namespace

void LogChannel::OpenLogFile(int32_t year, int32_t month, int32_t day) {
    std::lock_guard<RecursiveLock> guard(open_lock);
    if (FileIsOpen() && file_year == year && file_month == month && file_day == day) return;

    RotateLogFiles(year, month, day);
    OpenedFile opened = OpenWithFallbacks(base_path, configured_path, fallback_index);

    // Without a size limit a file holds one day. One written on an earlier
    // day and opened again (the channel closed it when options were set
    // again) becomes a backup first, as it does at a change of day while it
    // is open; else a host that sets its options each day before its first
    // record would append to the same file for ever.
    if (opened.handle != INVALID_HANDLE_VALUE && max_file_bytes == 0 && opened.size > 0 &&
        LastWrittenBefore(base_path, year, month, day)) {
        file = opened.handle;
        RotateLogFiles(year, month, day);
        opened = OpenWithFallbacks(base_path, configured_path, fallback_index);
    }

    if (opened.handle == INVALID_HANDLE_VALUE) return;
    file = opened.handle;
    file_size = opened.size;
    file_year = year;
    file_month = month;
    file_day = day;
}

}  // namespace Taquil
