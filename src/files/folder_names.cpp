#include "files/folder_names.h"

#include <cwchar>

#include "files/path_root.h"

namespace Taquil {

namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameLetters(const wchar_t* name, const char* upper, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (Upper(name[i]) != static_cast<wchar_t>(upper[i])) return false;
    }
    return true;
}

bool IsDotOrDotDot(const wchar_t* name, size_t length) {
    return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

// The end of the component that starts at `start`.
size_t ComponentEnd(const wchar_t* path, size_t start) {
    while (path[start] != L'\0' && !IsPathSeparator(path[start])) ++start;
    return start;
}

}  // namespace

size_t PlainFolderNameLength(const wchar_t* name, size_t length) {
    while (length > 0 && (name[length - 1] == L' ' || name[length - 1] == L'.')) --length;
    return length;
}

bool IsDeviceName(const wchar_t* name, size_t length) {
    size_t base = 0;
    while (base < length && name[base] != L'.') ++base;
    while (base > 0 && name[base - 1] == L' ') --base;
    if (base == 3) {
        return SameLetters(name, "CON", 3) || SameLetters(name, "PRN", 3) || SameLetters(name, "AUX", 3) ||
               SameLetters(name, "NUL", 3);
    }
    if (base == 4 && name[3] >= L'1' && name[3] <= L'9') {
        return SameLetters(name, "COM", 3) || SameLetters(name, "LPT", 3);
    }
    return false;
}

bool UsePlainFolderNames(wchar_t* path) {
    size_t read = PathRootLength(path);
    size_t write = read;
    for (;;) {
        const size_t end = ComponentEnd(path, read);
        const size_t length = end - read;
        if (path[end] == L'\0') {
            // The last component is the stem: it stays as given.
            std::wmemmove(path + write, path + read, length + 1);
            return true;
        }
        size_t kept = length;
        if (length > 0 && !IsDotOrDotDot(path + read, length)) {
            kept = PlainFolderNameLength(path + read, length);
            if (kept == 0) return false;
        }
        std::wmemmove(path + write, path + read, kept);
        write += kept;
        path[write++] = path[end];
        read = end + 1;
    }
}

bool HasDeviceFolder(const wchar_t* path) {
    size_t start = PathRootLength(path);
    for (size_t end = ComponentEnd(path, start); path[end] != L'\0'; end = ComponentEnd(path, start)) {
        if (IsDeviceName(path + start, end - start)) return true;
        start = end + 1;
    }
    return false;
}

wchar_t* ResolvableForm(wchar_t* path) {
    if (!(IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == L'?' && IsPathSeparator(path[3]))) {
        return path;
    }
    wchar_t* rest = path + 4;
    const bool drive = ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z')) &&
                       rest[1] == L':';
    if (drive) return rest;
    if (SameLetters(rest, "UNC", 3) && IsPathSeparator(rest[3])) {
        // "\\?\UNC\server" from its "C": "\\server".
        rest[2] = L'\\';
        return rest + 2;
    }
    path[2] = L'.';
    return path;
}

LongForm LongFormOf(const wchar_t* path) {
    static const wchar_t kLong[] = L"\\\\?\\";
    static const wchar_t kUnc[] = L"\\\\?\\UNC";
    if (IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        if ((path[2] == L'.' || path[2] == L'?') && IsPathSeparator(path[3])) return {kLong, 4, 4};
        return {kUnc, 7, 1};
    }
    return {kLong, 4, 0};
}

}  // namespace Taquil
