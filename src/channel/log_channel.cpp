#include "channel/log_channel.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "files/file_system.h"
#include "files/path_root.h"

namespace Taquil {

void LogChannel::SetPrintOptions(const char* path, int32_t size_kb) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    if (path == nullptr) return;
    // The path as given, cut to its length, then made absolute against the
    // current directory of this moment; kept as given when it has no
    // absolute form (the empty path is no path at all).
    PathField given;
    std::snprintf(given, kGivenPathLength + 1, "%s", path);
    PathField absolute;
    if (given[0] == '\0' || !MakeAbsolutePath(given, absolute)) CopyToPathField(absolute, given);
    max_file_bytes = NextLimitBytes(size_kb, max_file_bytes);
    CloseFile();
    // The fallbacks of the new path are sought from the first number again,
    // so that setting options over and over while another writer holds the
    // file reuses the fallback file rather than making one more each time.
    fallback_index = 0;

    // One block for both texts, taken here so that no record takes memory;
    // without it the channel has no output until the next path.
    const size_t length = std::strlen(absolute);
    const size_t base_size = length + 1 + kFallbackNumberLength;
    std::unique_ptr<char[]> block(new (std::nothrow) char[length + 1 + base_size]);
    path_block.reset();
    configured_path = no_path;
    base_path = no_path;
    base_path_size = sizeof no_path;
    if (!block) return;
    std::memcpy(block.get(), absolute, length + 1);
    path_block = std::move(block);
    configured_path = path_block.get();
    base_path = path_block.get() + length + 1;
    base_path_size = base_size;
    // Without its directories the channel has no output until the next path.
    base_path[0] = '\0';
    if (!CreateDirectories(configured_path)) return;
    std::memcpy(base_path, configured_path, length + 1);
}

void LogChannel::SetFileOptions(int32_t backups, int32_t scheme) {
    if (backups >= 1 && backups <= kMostBackups) max_backups.store(backups, std::memory_order_relaxed);
    if (scheme == static_cast<int32_t>(FileNaming::kRenamed) || scheme == static_cast<int32_t>(FileNaming::kDirect)) {
        naming.store(scheme, std::memory_order_relaxed);
    }
}

bool LogChannel::SetOption(int32_t option, int32_t value) {
    switch (static_cast<ChannelOption>(option)) {
    case ChannelOption::kLayout:
        if (value != static_cast<int32_t>(LineLayout::kClassic) && value != static_cast<int32_t>(LineLayout::kJson)) {
            return false;
        }
        layout.store(value, std::memory_order_relaxed);
        return true;
    case ChannelOption::kTimeStamps:
        if (value < static_cast<int32_t>(TimeStamps::kLocal) || value > static_cast<int32_t>(TimeStamps::kUtc)) {
            return false;
        }
        stamps.store(value, std::memory_order_relaxed);
        return true;
    case ChannelOption::kDailyWithLimit:
        if (value != 0 && value != 1) return false;
        daily_with_limit.store(value, std::memory_order_relaxed);
        return true;
    case ChannelOption::kMaxAgeDays:
        if (value < 0 || value > kMostAgeDays) return false;
        max_age_days.store(value, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool LogChannel::CreateDirectories(const char* path) {
    PathField prefix;
    CopyToPathField(prefix, path);
    const size_t length = std::strlen(prefix);
    // The drive, share or device the path starts from is never created.
    const size_t root = PathRootLength(prefix);
    // After the root, or else after the first character, which is never a
    // cut point.
    size_t i = root > 1 ? root : static_cast<size_t>(NextPathChar(prefix) - prefix);
    for (; i < length; i = static_cast<size_t>(NextPathChar(prefix + i) - prefix)) {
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

void LogChannel::CloseFileIfIdle() {
    std::unique_lock<RecursiveLock> lock(channel_lock, std::try_to_lock);
    if (lock.owns_lock()) CloseFile();
}

void LogChannel::CloseFile() {
    if (!FileIsOpen()) return;
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

}  // namespace Taquil
