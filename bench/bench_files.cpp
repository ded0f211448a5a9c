#include "bench_files.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

namespace TaquilBench {

std::string MakeTempFolder(const char* stem) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char name[MAX_PATH + 64];
    std::snprintf(name, sizeof name, "%s%s-%lu-%lu", temp, stem, GetCurrentProcessId(), GetTickCount());
    if (!CreateDirectoryA(name, nullptr)) throw std::runtime_error("cannot create the temporary folder");
    return std::string(name) + "\\";
}

std::string MakeFolder(const std::string& parent, const std::string& name) {
    const std::string path = parent + name;
    if (!CreateDirectoryA(path.c_str(), nullptr)) throw std::runtime_error("cannot create " + path);
    return path + "\\";
}

void RemoveTree(const std::string& path) {
    std::string dir = path;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = dir + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

void FillWithOtherFiles(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "other-%05d.dat", i);
        HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + folder + name);
        DWORD written = 0;
        WriteFile(file, name, sizeof name, &written, nullptr);
        CloseHandle(file);
    }
}

bool CopyFileTo(const std::string& from, const std::string& to) {
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

}  // namespace TaquilBench
