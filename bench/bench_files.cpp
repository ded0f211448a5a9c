/*
 * Creates the files that fill a folder with unrelated names and copies single files, both through
 * the ANSI Win32 calls; the one throws when a file cannot be created, the other returns false.
 */
#include "bench_files.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

namespace TaquilBench {

void FillWithOtherFiles(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Zero-padded to five digits: 7 gives other-00007.dat.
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
