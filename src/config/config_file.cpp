#include "config/config_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "channel/path_root.h"
#include "config/ini_number.h"
#include "taquil.h"

namespace Taquil {

namespace {

// A value counts with at most its first 63 characters.
constexpr DWORD kValueBufferSize = 64;

using ConfigPath = char[kHostDirectorySize + sizeof kConfigFileName];

void BuildConfigPath(ConfigPath& path) {
    char directory[kHostDirectorySize];
    GetHostDirectory(directory);
    std::snprintf(path, sizeof path, "%s%s", directory, kConfigFileName);
}

}  // namespace

void GetHostDirectory(char (&directory)[kHostDirectorySize]) {
    std::memset(directory, 0, sizeof directory);
    GetModuleFileNameA(nullptr, directory, sizeof directory);
    directory[sizeof directory - 1] = '\0';
    if (directory[0] == '\0') {
        std::snprintf(directory, sizeof directory, "%s", "./");
        return;
    }
    char* after_separator = directory;
    for (char* p = directory; *p != '\0'; ++p) {
        if (IsPathSeparator(*p)) after_separator = p + 1;
    }
    std::memset(after_separator, 0, directory + sizeof directory - after_separator);
}

bool ConfigFileExists() {
    ConfigPath path;
    BuildConfigPath(path);
    return ConfigFileExistsAt(path);
}

// Asks for the attributes, which opens no handle: a handle opened here,
// even for a moment, could be inherited by a child process the host starts
// at that moment, which would then hold the file open.
bool ConfigFileExistsAt(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void ApplyConfig() {
    ConfigPath path;
    BuildConfigPath(path);
    ApplyConfigFrom(path);
}

void ApplyConfigFrom(const char* path) {
    char value[kValueBufferSize] = {};
    if (GetPrivateProfileStringA(kConfigSection, "loglevel", "", value, sizeof value, path) != 0) {
        TAQUIL_SetLogLevel(nullptr, ParseIniNumber(value));
    }
    std::memset(value, 0, sizeof value);
    if (GetPrivateProfileStringA(kConfigSection, "enableconcisemode", "", value, sizeof value, path) != 0) {
        TAQUIL_EnableConciseMode(nullptr, ParseIniNumber(value) == 1 ? 1 : 0);
    }
}

}  // namespace Taquil
