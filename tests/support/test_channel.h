// Helpers for tests that drive a channel on real files: the unit tests and
// the change of day.
#pragma once

#include <windows.h>

#include <string>

#include "channel/log_channel.h"
#include "support/test_files.h"

namespace TaquilTest {

// A channel that closes its log file when the test ends (a real channel
// never does, and the test's TempDir could not be removed under it), and
// the tests' view of its state and of the steps of a record.
struct TestChannel : Taquil::LogChannel {
    ~TestChannel() { CloseFileIfIdle(); }
    bool HasFile() const { return FileIsOpen(); }

    // The steps of a record before its write, for a record of that date.
    void OpenLogFile(int32_t year, int32_t month, int32_t day) { PrepareFile(Date(year, month, day)); }
    // A rotation pass: the first moves an earlier run's file aside; a later
    // one turns the open file over, as at the size limit, and without an
    // open file does nothing.
    void RotateLogFiles(int32_t year, int32_t month, int32_t day) {
        if (pending_move_aside) {
            LogChannel::RotateLogFiles(Taquil::Turnover::kEarlierRun, Date(year, month, day));
        } else if (FileIsOpen()) {
            LogChannel::RotateLogFiles(Taquil::Turnover::kOverLimit, Date(year, month, day));
        }
    }
    static Taquil::LocalTime Date(int32_t year, int32_t month, int32_t day) { return {year, month, day, 12, 0, 0, 0}; }

    using LogChannel::base_path;
    using LogChannel::channel_lock;
    using LogChannel::concise_state;
    using LogChannel::configured_path;
    using LogChannel::fallback_index;
    using LogChannel::file;
    using LogChannel::file_day;
    using LogChannel::file_month;
    using LogChannel::file_size;
    using LogChannel::file_year;
    using LogChannel::max_backups;
    using LogChannel::max_file_bytes;
    using LogChannel::open_lock;
    using LogChannel::pending_move_aside;
};

// The form a channel keeps an absolute path in.
inline std::string Stored(const std::string& path) { return "\\\\?\\" + path; }

// Writes `text` through the channel's open handle, as the record writer does.
inline bool AppendToChannel(TestChannel& channel, const std::string& text) {
    DWORD written = 0;
    if (!::WriteFile(channel.file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        return false;
    }
    channel.file_size += written;
    return written == text.size();
}

// A file held open the way another writer holds a log file: for writing,
// shared for reading only. It can be neither opened for writing, renamed
// nor deleted while held.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A file held open the way a log viewer holds one: for reading, sharing
// reading and writing but not deletion, so that the file can be neither
// renamed nor deleted while it is held.
class Viewer {
public:
    explicit Viewer(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Viewer() { Release(); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// Makes `directory` the process's current directory until the object goes.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& directory) {
        GetCurrentDirectoryA(sizeof saved_, saved_);
        SetCurrentDirectoryA(directory.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(saved_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    char saved_[MAX_PATH] = {};
};

// Writes a file and gives it a modification time.
inline void WriteFileAt(const std::string& path, const std::string& content, int64_t unix_seconds) {
    WriteFile(path, content);
    SetModifiedTime(path, unix_seconds);
}

}  // namespace TaquilTest
