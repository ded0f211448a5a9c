// The rotation pass: the current file becomes a dated, numbered backup,
// and once five backups are counted the oldest one makes room for it.
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "channel/log_channel.h"

namespace Taquil {

namespace {

// The last-write time in 100-ns ticks. Whole seconds would not do: a busy
// channel rotates many times a second, and backups of one second would
// tie, so that the search order, not the age, picked the one to delete.
bool LastWriteTime(const char* path, int64_t& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    time = static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool FileNameExists(const char* name) {
    _finddata_t entry;
    intptr_t search = _findfirst(name, &entry);
    if (search == -1) return false;
    _findclose(search);
    return true;
}

}  // namespace

int32_t LogChannel::RotateLogFiles(int32_t year, int32_t month, int32_t day) {
    std::lock_guard<RecursiveLock> guard(channel_lock);

    // With no file to move aside or rotate, a pass only counts backups and
    // forgets the count: the reopen after a rotation needs no second search.
    if (!pending_move_aside && !FileIsOpen()) return 0;

    NameBuffer current_name = {};
    NameBuffer pattern = {};
    NameBuffer prefix = {};
    BuildCurrentName(current_name, base_path);
    BuildSearchPattern(pattern, base_path);
    BuildDirectoryPrefix(prefix, base_path);
    const std::string needle = BackupNeedle(base_path);

    // The search ignores letter case and also matches short 8.3 names, so
    // every entry is checked again by its full name against the needle.
    NameBuffer oldest_path = {};
    int64_t oldest_time = 0;
    _finddata_t entry;
    intptr_t search = _findfirst(pattern, &entry);
    if (search != -1) {
        do {
            const std::string full_path = std::string(prefix) + entry.name;
            if (full_path.find(needle) == std::string::npos) continue;
            int64_t time = 0;
            if (LastWriteTime(full_path.c_str(), time) && (oldest_time == 0 || time < oldest_time)) {
                std::snprintf(oldest_path, sizeof oldest_path, "%s", full_path.c_str());
                oldest_time = time;
            }
            ++backup_count;
        } while (_findnext(search, &entry) == 0);
        _findclose(search);
    }

    if (pending_move_aside) {
        if (FileNameExists(current_name)) MoveAside(current_name, year, month, day);
        pending_move_aside = false;
    }

    if (FileIsOpen()) Rotate(current_name, oldest_path, oldest_time, year, month, day);

    backup_count = 0;
    return 0;
}

void LogChannel::MoveAside(const char* current_name, int32_t year, int32_t month, int32_t day) {
    int32_t index = backup_count < max_backups ? backup_count : 0;
    NameBuffer backup_name = {};
    BuildBackupName(backup_name, base_path, year, month, day, index);
    // When the backup name is taken the file keeps its name and the channel
    // appends to it: a file left from an earlier run is never deleted.
    MoveFileA(current_name, backup_name);
}

void LogChannel::Rotate(const char* current_name, const char* oldest_path, int64_t oldest_time,
                        int32_t year, int32_t month, int32_t day) {
    CloseFile();
    const bool replace_oldest = oldest_time != 0 && backup_count >= max_backups;
    if (replace_oldest) backup_count = IndexFromBackupName(oldest_path);

    NameBuffer backup_name = {};
    BuildBackupName(backup_name, base_path, year, month, day, backup_count);

    // The rename comes first and the oldest backup goes only once the file
    // has moved, so a file that cannot be renamed (held open elsewhere)
    // costs no backup. Only when the oldest holds the very name is it
    // deleted first.
    if (MoveFileA(current_name, backup_name)) {
        if (replace_oldest) DeleteFileA(oldest_path);
    } else if (replace_oldest && std::strcmp(backup_name, oldest_path) == 0 &&
               GetLastError() == ERROR_ALREADY_EXISTS) {
        DeleteFileA(oldest_path);
        MoveFileA(current_name, backup_name);
    }
}

}  // namespace Taquil
