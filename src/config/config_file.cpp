#include "config/config_file.h"

#include <windows.h>

#include <cwchar>

#include "files/path_root.h"
#include "config/ini_number.h"
#include "taquil.h"

namespace Taquil {

namespace {

// A value counts with at most its first 63 characters.
constexpr DWORD kValueBufferSize = 64;
constexpr wchar_t kConfigFileName[] = L"OrvaneConfig.ini";
constexpr wchar_t kConfigSection[] = L"DEBUG";

using ConfigPath = wchar_t[kHostDirectorySize + sizeof kConfigFileName / sizeof(wchar_t)];

void BuildConfigPath(ConfigPath& path) {
    wchar_t directory[kHostDirectorySize];
    GetHostDirectory(directory);
    std::wcscpy(path, directory);
    std::wcscat(path, kConfigFileName);
}

// The number in a key's value; a character outside ASCII is no digit.
int32_t ReadNumber(const wchar_t* path, const wchar_t* key, bool& present) {
    wchar_t value[kValueBufferSize] = {};
    present = GetPrivateProfileStringW(kConfigSection, key, L"", value, kValueBufferSize, path) != 0;
    char text[kValueBufferSize] = {};
    for (DWORD i = 0; i + 1 < kValueBufferSize && value[i] != L'\0'; ++i) {
        text[i] = value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    }
    return ParseIniNumber(text);
}

// The keys of the channel options (TAQUIL_SetChannelOption), each with the
// option's value as its own.
struct OptionKey {
    const wchar_t* key;
    int option;
};
constexpr OptionKey kOptionKeys[] = {
    {L"layout", TAQUIL_OPTION_LAYOUT},
    {L"timestamps", TAQUIL_OPTION_TIME_STAMPS},
    {L"dailyturnover", TAQUIL_OPTION_DAILY_WITH_LIMIT},
    {L"maxagedays", TAQUIL_OPTION_MAX_AGE_DAYS},
};

}  // namespace

// Wide, so that a folder whose name the ANSI code page cannot spell (a
// user's folder in another script) is found as it is, not as '?'s.
void GetHostDirectory(wchar_t (&directory)[kHostDirectorySize]) {
    std::wmemset(directory, L'\0', kHostDirectorySize);
    GetModuleFileNameW(nullptr, directory, kHostDirectorySize);
    directory[kHostDirectorySize - 1] = L'\0';
    if (directory[0] == L'\0') {
        std::wcscpy(directory, L"./");
        return;
    }
    wchar_t* after_separator = directory;
    for (wchar_t* p = directory; *p != L'\0'; ++p) {
        if (IsPathSeparator(*p)) after_separator = p + 1;
    }
    std::wmemset(after_separator, L'\0', static_cast<size_t>(directory + kHostDirectorySize - after_separator));
}

bool ConfigFileExists() {
    ConfigPath path;
    BuildConfigPath(path);
    return ConfigFileExistsAt(path);
}

// Asks for the attributes, which opens no handle: a handle opened here,
// even for a moment, could be inherited by a child process the host starts
// at that moment, which would then hold the file open.
bool ConfigFileExistsAt(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void ApplyConfig() {
    ConfigPath path;
    BuildConfigPath(path);
    ApplyConfigFrom(path);
}

void ApplyConfigFrom(const wchar_t* path) {
    bool present = false;
    const int32_t level = ReadNumber(path, L"loglevel", present);
    if (present) TAQUIL_SetLogLevel(nullptr, level);
    const int32_t concise = ReadNumber(path, L"enableconcisemode", present);
    if (present) TAQUIL_EnableConciseMode(nullptr, concise == 1 ? 1 : 0);
    // A missing key keeps what is set (0 changes nothing).
    const int32_t backups = ReadNumber(path, L"maxbackups", present);
    const int32_t naming = ReadNumber(path, L"filenaming", present);
    if (backups != 0 || naming != 0) TAQUIL_SetFileOptions(nullptr, backups, naming);
    // The same for the options: 0 keeps, so a file never turns an option
    // to its 0 (off, no limit); a value out of range changes nothing.
    for (const OptionKey& key : kOptionKeys) {
        const int32_t value = ReadNumber(path, key.key, present);
        if (value != 0) TAQUIL_SetChannelOption(nullptr, key.option, value);
    }
}

}  // namespace Taquil
