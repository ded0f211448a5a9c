#include "channel/log_channel.h"

#include <cstdio>
#include <cstring>

#include "channel/file_system.h"
#include "channel/path_root.h"

namespace Taquil {

namespace {

// Paths that CreateDirectories works on: far longer than a channel's.
constexpr size_t kDirectoryBufferSize = 4096;

}  // namespace

void LogChannel::SetPrintOptions(const char* path, int32_t size_kb) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    if (path == nullptr) return;
    CopyToPathField(configured_path, path);
    int32_t limit_kb = LimitKbFor(size_kb, max_file_bytes);
    max_file_bytes = LimitBytesBeforeSetup(size_kb, max_file_bytes);
    SetOutputPath(configured_path, limit_kb);
}

void LogChannel::SetOutputPath(const char* path, int32_t limit_kb) {
    max_file_bytes = LimitBytesFor(limit_kb, max_file_bytes);
    CloseFile();
    base_path[0] = '\0';
    if (!CreateDirectories(path)) return;
    CopyToPathField(base_path, path);
}

bool LogChannel::CreateDirectories(const char* path) {
    char prefix[kDirectoryBufferSize];
    std::snprintf(prefix, sizeof prefix, "%s", path);
    const size_t length = std::strlen(prefix);
    // The drive, share or device the path starts from is never created.
    const size_t root = PathRootLength(prefix);
    for (size_t i = root > 1 ? root : 1; i < length; ++i) {
        const char separator = prefix[i];
        if (!IsPathSeparator(separator)) continue;
        prefix[i] = '\0';
        // Another channel or process may create the same directory between
        // the test and the creation; it then exists all the same.
        if (!PathExists(prefix) && !CreateOneDirectory(prefix) && !PathExists(prefix)) return false;
        prefix[i] = separator;
    }
    return true;
}

bool LogChannel::PassesConciseFilter(const char* message) {
    return Taquil::PassesConciseFilter(concise_state, message);
}

void LogChannel::CloseFile() {
    if (!FileIsOpen()) return;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

}  // namespace Taquil
