/*
 * Builds, reads and clears the real folders and files that tests work on, through Win32 calls.
 * Setup helpers throw when a folder or file cannot be made or opened, while the removers return
 * false and the readers give an empty or marker value, so a test can assert on the outcome. Both
 * removers judge success by whether the folder is still there, not by the results of the single
 * deletions. Apart from the counter behind temporary names, no state is kept between calls.
 */
#include "support/test_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace TaquilTest {

std::string MakeTempFolder(const char* stem) {
    // Tells apart folders made by one process within the same tick; it is atomic, so threads may
    // call this at once.
    static std::atomic<unsigned> counter{0};
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char name[MAX_PATH + 64];
    std::snprintf(name, sizeof name, "%s%s-%lu-%lu-%u\\", temp, stem, GetCurrentProcessId(), GetTickCount(),
                  counter++);
    // Creation fails on a name already taken, so a caller never gets a folder with old content in
    // it.
    if (!CreateDirectoryA(name, nullptr)) throw std::runtime_error("cannot create temp folder");
    return name;
}

std::string MakeFolder(const std::string& parent, const std::string& name) {
    const std::string path = parent + name;
    if (!CreateDirectoryA(path.c_str(), nullptr)) throw std::runtime_error("cannot create " + path);
    return path + "\\";
}

namespace {

// Removes what is in `dir` (a "\\?\" path, no trailing backslash), then the
// folder itself: the long form reaches folders deeper than MAX_PATH, which
// channels make under a test's folder.
void RemoveWideTree(const std::wstring& dir) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = dir + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveWideTree(full);
            } else {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(search, &entry));
        // An open search keeps a handle on the folder, which would hinder its removal below.
        FindClose(search);
    }
    // Succeeds on an empty folder only: one file that stayed keeps every folder above it, which is
    // how RemoveTree notices.
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

bool RemoveTree(const std::string& path) {
    std::string dir = path;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    wchar_t full[MAX_PATH];
    // The length counts the terminating null, as -1 is passed for the size: "C:\t" gives 5, and
    // the string gets 4 characters. A failed conversion gives 0 and an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, dir.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, dir.c_str(), -1, &wide[0], length);
    // The "\\?\" prefix switches off the resolving of relative parts and forward slashes, so the
    // path is made absolute before it is added. A result of MAX_PATH or more is the size needed,
    // with no usable path in the buffer.
    const DWORD full_length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
    if (full_length == 0 || full_length >= MAX_PATH) return false;
    RemoveWideTree(std::wstring(L"\\\\?\\") + full);
    return !DirectoryExists(dir);
}

bool RemoveTreeAsLinuxDoes(const std::string& path) {
    // Wine's own calls: the Unix name of a Windows path, and a Unix program
    // run to its end.
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    using UnixSpawn = LONG(WINAPI*)(char* const* argv, int wait);
    const auto unix_file_name = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    const auto unix_spawn = reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
    // Windows itself has neither export, so there the call returns false and deletes nothing.
    if (unix_file_name == nullptr || unix_spawn == nullptr) return false;
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    char* unix_path = unix_file_name(wide.c_str());
    if (unix_path == nullptr) return false;
    char rm[] = "/bin/rm";
    char recursive[] = "-rf";
    char* const argv[] = {rm, recursive, unix_path, nullptr};
    // The 1 makes the call wait, so that the check below sees the finished removal.
    unix_spawn(argv, 1);
    HeapFree(GetProcessHeap(), 0, unix_path);
    return !DirectoryExists(path);
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too: without the first test a
    // missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFile(const std::string& path) {
    // Sharing everything lets a log be read while a channel still has it open for writing. A file
    // that cannot be opened reads as empty, so use FileExists to tell the two apart.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string content;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
    CloseHandle(file);
    return content;
}

void WriteFile(const std::string& path, const std::string& content) {
    // CREATE_ALWAYS empties a file that exists already.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

std::vector<std::string> ListDirectory(const std::string& directory) {
    std::string dir = directory;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
    // A missing folder gives an empty list, just like an empty one.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void SetModifiedTime(const std::string& path, int64_t unix_seconds) {
    // The backup flag is what lets CreateFileA open a folder as well as a file.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    ULARGE_INTEGER ticks;
    // FILETIME counts 100 ns ticks from 1601, which lies 11644473600 seconds before 1970:
    // 1700000000 becomes 13344473600 seconds, or 133444736000000000 ticks.
    ticks.QuadPart = (static_cast<uint64_t>(unix_seconds) + 11644473600ull) * 10000000ull;
    FILETIME time;
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = ticks.HighPart;
    // The null pointers leave the creation and access times as they are.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

uint32_t FileSizeLow(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The same value GetFileSize returns on failure, so both failures look alike to the caller.
    if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFFu;
    DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return size;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\nb" gives "a\n" and then "b" through the branch without a line end; "a\n" gives one line,
    // with no empty one after it, and empty text gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string result(path, length);
    // Adding 1 keeps the separator; with none found, npos + 1 wraps to 0 and the result is empty.
    return result.substr(0, result.find_last_of("\\/") + 1);
}

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

}  // namespace TaquilTest
