// Taquil.dll as a host sees it: loaded with LoadLibraryA, every export
// resolved by name and by ordinal, called through stdcall pointers.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

namespace TaquilTest {

using SetPrintOptionsFn = int(__stdcall*)(const char*, const char*, int);
using EnableConciseModeFn = int(__stdcall*)(const char*, int);
using SetLogLevelFn = int(__stdcall*)(const char*, int);
using LogFn = int(__stdcall*)(const char*, const char*, int, const char*, va_list);
using SetFileOptionsFn = int(__stdcall*)(const char*, int, int);
using SetChannelOptionFn = int(__stdcall*)(const char*, int, int);

class TaquilDll {
public:
    // Loads the DLL beside the executable; `ok()` tells whether every export
    // was found by name and by ordinal at the same address.
    explicit TaquilDll(const char* path = "Taquil.dll");
    // Frees the DLL and returns once it is unloaded.
    ~TaquilDll();
    TaquilDll(const TaquilDll&) = delete;
    TaquilDll& operator=(const TaquilDll&) = delete;

    bool ok() const { return resolved; }
    const std::string& error() const { return problems; }
    HMODULE module() const { return loaded_module; }

    SetPrintOptionsFn SetPrintOptions = nullptr;
    EnableConciseModeFn EnableConciseMode = nullptr;
    SetLogLevelFn SetLogLevel = nullptr;
    // Indexed by severity, 1 fatal to 6 debug.
    LogFn Log[7] = {};
    SetFileOptionsFn SetFileOptions = nullptr;
    SetChannelOptionFn SetChannelOption = nullptr;

    // Calls the Log export of `severity` with a list started here.
    int Write(int severity, const char* name, const char* source_file, int line, const char* format, ...);

private:
    template <typename Fn>
    Fn Resolve(const char* name, int ordinal);

    HMODULE loaded_module = nullptr;
    bool resolved = false;
    std::string problems;
};

}  // namespace TaquilTest
