// Opening a channel's log file: in the renaming scheme for appending, with
// numbered fallbacks when the current name cannot be opened; in the direct
// scheme a new file (direct_files.cpp).
#include "files/file_system.h"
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

OpenedFile OpenForAppend(const FileFolder& folder, const char* name) {
    bool existed = false;
    HANDLE handle = OpenForWriting(folder, name, existed);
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

// Opens "<base_path>.log", else the fallbacks: `base_path` becomes the stem
// of each fallback tried, and each uses up its number. A missing folder
// takes no number: the fallbacks would lie in it too.
OpenedFile OpenWithFallbacks(const FileFolder& folder, char* base_path, size_t base_path_size,
                             const char* configured_path, int32_t& fallback_index) {
    NameBuffer name = {};
    BuildCurrentName(name, base_path);
    OpenedFile opened = OpenForAppend(folder, name);
    if (opened.error == ERROR_PATH_NOT_FOUND) return opened;

    // A name held by another writer (a sharing violation) moves on to the
    // next number at once; any other failure waits for the next record.
    for (int tries = 0; opened.handle == INVALID_HANDLE_VALUE && tries < kMaxFallbacksPerOpen;
         ++tries) {
        if (tries > 0 && opened.error != ERROR_SHARING_VIOLATION) break;
        BuildFallbackStem(base_path, base_path_size, configured_path, fallback_index);
        ++fallback_index;
        BuildCurrentName(name, base_path);
        opened = OpenForAppend(folder, name);
    }
    return opened;
}

}  // namespace

void LogChannel::OpenLogFile(const LocalTime& now) {
    std::lock_guard<RecursiveLock> guard(open_lock);
    const FileNaming scheme = Naming();
    auto open = [&] {
        OpenedFile opened = {INVALID_HANDLE_VALUE, 0, ERROR_SUCCESS};
        if (scheme == FileNaming::kDirect) {
            opened.handle = CreateDirectFile(now);
            if (opened.handle == INVALID_HANDLE_VALUE) opened.error = GetLastError();
        } else {
            opened = OpenWithFallbacks(folder, base_path, folder.StemInUseSize(), folder.Stem(), fallback_index);
        }
        return opened;
    };
    OpenedFile opened = open();
    // A folder removed since (a cleanup job) is made again, as when the path
    // was set, and the open tried once more.
    if (opened.handle == INVALID_HANDLE_VALUE && RemadeMissingFolders(folder, opened.error)) opened = open();
    if (opened.handle == INVALID_HANDLE_VALUE) return;
    open_naming = scheme;
    file = opened.handle;
    file_size = opened.size;
    file_year = now.year;
    file_month = now.month;
    file_day = now.day;
}

}  // namespace Taquil
