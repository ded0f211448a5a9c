#include "files/file_system.h"

#include <cstring>
#include <cwchar>

#include "files/path_root.h"

namespace Taquil {

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr size_t kLongPrefixLength = 4;
constexpr wchar_t kUncPrefix[] = L"\\\\?\\UNC";  // followed by "\server\share"
constexpr size_t kUncPrefixLength = 7;
// Where GetFullPathNameW writes, so that any prefix fits in front of it.
constexpr size_t kFullPathOffset = 8;

bool StartsWithDevicePrefix(const wchar_t* path) {
    return path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

// The name in the ANSI code page, false when some character has no exact
// form there.
bool ToAnsiName(const wchar_t* name, char* out, size_t size) {
    BOOL used_default = FALSE;
    // The UTF-8 code page takes no default character and no flags.
    const bool utf8 = GetACP() == CP_UTF8;
    const int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, name, -1, out,
                                           static_cast<int>(size), nullptr, utf8 ? nullptr : &used_default);
    return length > 0 && !used_default;
}

}  // namespace

bool ToWidePath(const char* path, WidePath& out) {
    WidePath wide;
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, static_cast<int>(kWidePathSize)) == 0) return false;
    for (wchar_t* c = wide; *c != L'\0'; ++c) {
        if (*c == L'/') *c = L'\\';
    }
    // Taken as it stands, as the system takes a "\\?\" path.
    if (std::wcsncmp(wide, kLongPrefix, kLongPrefixLength) == 0) {
        std::wcscpy(out, wide);
        return true;
    }

    wchar_t* full = out + kFullPathOffset;
    const DWORD room = static_cast<DWORD>(kWidePathSize - kFullPathOffset);
    const DWORD length = GetFullPathNameW(wide, room, full, nullptr);
    if (length == 0) return false;
    if (length >= room) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (StartsWithDevicePrefix(full)) {
        std::memmove(out, full, (length + 1) * sizeof(wchar_t));
        out[2] = L'?';
    } else if (full[0] == L'\\' && full[1] == L'\\') {
        std::memmove(out + kUncPrefixLength, full + 1, length * sizeof(wchar_t));
        std::memcpy(out, kUncPrefix, kUncPrefixLength * sizeof(wchar_t));
    } else {
        std::memmove(out + kLongPrefixLength, full, (length + 1) * sizeof(wchar_t));
        std::memcpy(out, kLongPrefix, kLongPrefixLength * sizeof(wchar_t));
    }
    return true;
}

bool MakeAbsolutePath(const char* path, PathField& out) {
    NameBuffer current;
    BuildCurrentName(current, path);
    WidePath wide;
    if (!ToWidePath(current, wide)) return false;
    const size_t length = std::wcslen(wide);
    constexpr size_t kSuffixLength = 4;  // ".log"
    if (length < kSuffixLength || std::wcscmp(wide + length - kSuffixLength, L".log") != 0) return false;
    wide[length - kSuffixLength] = L'\0';
    return ToAnsiName(wide, out, sizeof out);
}

void LoadAnsiLeadBytes() {
    LeadBytes bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes.lead[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != 0;
    SetLeadBytes(bytes);
}

bool PathExists(const char* path) {
    WidePath wide;
    return ToWidePath(path, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

bool CreateOneDirectory(const char* path) {
    WidePath wide;
    return ToWidePath(path, wide) && CreateDirectoryW(wide, nullptr);
}

HANDLE OpenForWriting(const char* name, bool& existed) {
    existed = false;
    WidePath wide;
    if (!ToWidePath(name, wide)) return INVALID_HANDLE_VALUE;
    HANDLE handle =
        CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    existed = handle != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
    return handle;
}

HANDLE CreateNewForWriting(const char* name) {
    WidePath wide;
    if (!ToWidePath(name, wide)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool RenameFile(const char* from, const char* to) {
    WidePath wide_from;
    WidePath wide_to;
    return ToWidePath(from, wide_from) && ToWidePath(to, wide_to) && MoveFileW(wide_from, wide_to);
}

bool RenameReplacing(const char* from, const char* to) {
    WidePath wide_from;
    WidePath wide_to;
    return ToWidePath(from, wide_from) && ToWidePath(to, wide_to) &&
           MoveFileExW(wide_from, wide_to, MOVEFILE_REPLACE_EXISTING);
}

bool DeleteOneFile(const char* path) {
    WidePath wide;
    return ToWidePath(path, wide) && DeleteFileW(wide);
}

bool GetFileFacts(const char* path, uint64_t& size, int32_t& written_date) {
    WidePath wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!ToWidePath(path, wide) || !GetFileAttributesExW(wide, GetFileExInfoStandard, &data)) return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FILETIME local;
    SYSTEMTIME date;
    written_date = 0;
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &date)) {
        written_date = date.wYear * 10000 + date.wMonth * 100 + date.wDay;
    }
    return true;
}

DirectorySearch::DirectorySearch(const char* pattern) {
    WidePath wide;
    if (!ToWidePath(pattern, wide)) return;
    search = FindFirstFileW(wide, &found);
    pending = search != INVALID_HANDLE_VALUE;
}

DirectorySearch::~DirectorySearch() {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

bool DirectorySearch::Next(FoundEntry& entry) {
    while (pending || (search != INVALID_HANDLE_VALUE && FindNextFileW(search, &found))) {
        pending = false;
        if (!ToAnsiName(found.cFileName, entry.name, sizeof entry.name)) continue;
        entry.last_write = static_cast<int64_t>(
            (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime);
        entry.attributes = found.dwFileAttributes;
        return true;
    }
    return false;
}

}  // namespace Taquil
