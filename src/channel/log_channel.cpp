#include "channel/log_channel.h"

#include <cstdio>
#include <new>

#include "files/file_system.h"

namespace Taquil {

// A batch still held at unload holds lines that no thread writes any more;
// the pool may be gone before the channel.
LogChannel::~LogChannel() { delete open_batch; }

void LogChannel::SetPrintOptions(const char* path, int32_t size_kb) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    if (path == nullptr) return;
    PathField given;
    std::snprintf(given, kGivenPathLength + 1, "%s", path);
    max_file_bytes = NextLimitBytes(size_kb, max_file_bytes);
    CloseFile();
    // The fallbacks of the new path are sought from the first number again,
    // so that setting options over and over while another writer holds the
    // file reuses the fallback file rather than making one more each time.
    fallback_index = 0;
    base_path = no_path;

    // The folder made absolute against the current directory of this
    // moment, and the stems, in one block taken here so that no record
    // takes memory; an unusable path (the empty one among them), or no
    // memory for it, leaves the channel without output until the next path.
    if (given[0] == '\0' || !ResolveLogPath(given, folder)) {
        folder.Clear();
        return;
    }
    base_path = folder.StemInUse();
    if (!ReserveBatches()) {
        folder.Clear();
        base_path = no_path;
        return;
    }
    has_path.store(true, std::memory_order_relaxed);
    // A folder that cannot be made now (a drive not there yet) is made by
    // the first open that finds it missing, as is one removed later.
    CreateFolders(folder);
}

void LogChannel::SetFileOptions(int32_t backups, int32_t scheme) {
    if (backups >= 1 && backups <= kMostBackups) max_backups.store(backups, std::memory_order_relaxed);
    if (SchemeOfNumber(scheme) != nullptr) naming.store(scheme, std::memory_order_relaxed);
}

bool LogChannel::AcceptsOption(int32_t option, int32_t value) {
    switch (static_cast<ChannelOption>(option)) {
    case ChannelOption::kLayout:
        return value == static_cast<int32_t>(LineLayout::kClassic) || value == static_cast<int32_t>(LineLayout::kJson);
    case ChannelOption::kTimeStamps:
        return value >= static_cast<int32_t>(TimeStamps::kLocal) && value <= static_cast<int32_t>(TimeStamps::kUtc);
    case ChannelOption::kDailyWithLimit:
        return value == 0 || value == 1;
    case ChannelOption::kMaxAgeDays:
        return value >= 0 && value <= kMostAgeDays;
    }
    return false;
}

bool LogChannel::SetOption(int32_t option, int32_t value) {
    if (!AcceptsOption(option, value)) return false;
    switch (static_cast<ChannelOption>(option)) {
    case ChannelOption::kLayout:
        layout.store(value, std::memory_order_relaxed);
        break;
    case ChannelOption::kTimeStamps:
        stamps.store(value, std::memory_order_relaxed);
        break;
    case ChannelOption::kDailyWithLimit:
        daily_with_limit.store(value, std::memory_order_relaxed);
        break;
    case ChannelOption::kMaxAgeDays:
        max_age_days.store(value, std::memory_order_relaxed);
        break;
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
