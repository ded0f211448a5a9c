// Helpers for tests that drive a channel on real files through its public
// calls, as a host does, with a clock of the test's own: the unit tests and
// the change of day. What a test checks is what is on disk afterwards.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "line/record_line.h"
#include "channel/log_channel.h"
#include "support/test_files.h"

namespace TaquilTest {

// Noon of a date: the time of the records that tests date by day only.
constexpr Taquil::LocalTime Date(int32_t year, int32_t month, int32_t day) { return {year, month, day, 12, 0, 0, 0}; }

// The test clock: each thread reads the time it set last.
inline Taquil::LocalTime& ThreadNow() {
    static thread_local Taquil::LocalTime now = Date(2024, 3, 5);
    return now;
}
inline void TestClock(Taquil::LocalTime& now) { now = ThreadNow(); }

// The record a TestChannel writes: level info, from "unit.cpp" line 7, on
// the channel named "net".
constexpr int32_t kRecordSeverity = 4;
constexpr int32_t kRecordSourceLine = 7;

// Makes a record's line in `made` of `format` and its arguments.
inline void MakeTestLine(const Taquil::RecordFields& fields, Taquil::RecordLine& made, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Taquil::MakeRecordLine(fields, format, args, made);
    va_end(args);
}

// The line the record writer makes of `message` at `when` on this thread,
// in the classic layout with local time stamps.
inline std::string LineOf(const Taquil::LocalTime& when, const std::string& message) {
    Taquil::RecordFields fields;
    fields.severity = kRecordSeverity;
    fields.channel = "net";
    fields.source_file = "C:\\src\\unit.cpp";
    fields.line = kRecordSourceLine;
    fields.process_id = GetCurrentProcessId();
    fields.thread_id = GetCurrentThreadId();
    const std::unique_ptr<Taquil::RecordLine> made(new Taquil::RecordLine);
    MakeTestLine(fields, *made, "%s", message.c_str());
    size_t size = 0;
    const char* text = Taquil::StampRecordLine(*made, when, 1, size);
    return std::string(text, size);
}

// A channel that closes its log file when the test ends (a real channel
// never does, and the test's TempDir could not be removed under it), with
// the record writer driven as a host drives it, on the test clock.
struct TestChannel : Taquil::LogChannel {
    TestChannel() { SetSeams(Taquil::ChannelSeams{TestClock}); }
    ~TestChannel() { CloseFileIfIdle(); }

    // Sets the path and the size in KiB, and a threshold that lets every
    // record through.
    void Start(const std::string& path, int32_t size_kb) {
        SetPrintOptions(path.c_str(), size_kb);
        SetLevel(6);
    }

    // Writes a record of `message` dated `when`; the line it makes
    // (written or not).
    std::string Write(const Taquil::LocalTime& when, const std::string& message) {
        ThreadNow() = when;
        Record("%s", message.c_str());
        return LineOf(when, message);
    }

    // Writes a record whose line is `size` bytes, a line end included.
    std::string WriteLineOf(const Taquil::LocalTime& when, size_t size) {
        const size_t header = LineOf(when, "").size();
        return Write(when, std::string(size - header - 1, 'x') + "\n");
    }

private:
    void Record(const char* format, ...) {
        va_list args;
        va_start(args, format);
        WriteRecord(kRecordSeverity, "C:\\src\\unit.cpp", kRecordSourceLine, "net", format, args);
        va_end(args);
    }
};

// The "\\?\" form of an absolute path, which the wide file functions take
// past MAX_PATH.
inline std::wstring LongPath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    return L"\\\\?\\" + wide;
}

// An absolute path of `length` characters under `dir`, longer than
// MAX_PATH: folders of 99 characters, then a stem of what is left (50 to
// 150 characters), so that every component is a name the system takes.
inline std::string LongStem(const std::string& dir, size_t length) {
    std::string path = dir;
    while (length - path.size() > 150) path += std::string(99, 'd') + "\\";
    return path + std::string(length - path.size(), 'n');
}

// Whether a file is held by a writer (a channel, or another program's
// HeldFile): opening it for writing is a sharing violation.
inline bool HeldByAWriter(const std::string& path) {
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// `length` bytes of a file from `offset`, for files past 4 GiB and past
// MAX_PATH; "<cannot open>" when there is no such file.
inline std::string ReadAt(const std::string& path, uint64_t offset, size_t length) {
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    std::string content(length, '\0');
    DWORD got = 0;
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ||
        !::ReadFile(file, &content[0], static_cast<DWORD>(length), &got, nullptr)) {
        got = 0;
    }
    CloseHandle(file);
    content.resize(got);
    return content;
}

// The whole size of a file; UINT64_MAX when there is no such file.
inline uint64_t FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return UINT64_MAX;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Makes a file (closed) `length` bytes long, sparse, so that sizes near and
// past 4 GiB cost no disk: what it held up to there stays, zeros follow.
inline bool SetFileLength(const std::string& path, uint64_t length) {
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    const bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

// A file held open the way another writer holds a log file: for writing,
// shared for reading only. It can be neither opened for writing, renamed
// nor deleted while held.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : handle(CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// A file held open the way a log viewer holds one: for reading, sharing
// reading and writing but not deletion, so that the file can be neither
// renamed nor deleted while it is held.
class Viewer {
public:
    explicit Viewer(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Viewer() { Release(); }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }
    void Release() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle;
};

// Makes `directory` the process's current directory until the object goes.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& directory) {
        GetCurrentDirectoryA(sizeof saved, saved);
        SetCurrentDirectoryA(directory.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryA(saved); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    char saved[MAX_PATH] = {};
};

// Writes a file and gives it a modification time.
inline void WriteFileAt(const std::string& path, const std::string& content, int64_t unix_seconds) {
    WriteFile(path, content);
    SetModifiedTime(path, unix_seconds);
}

}  // namespace TaquilTest
