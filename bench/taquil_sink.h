// Taquil.dll as a host uses it: loaded with LoadLibraryA, its exports
// resolved by name and checked against their ordinals, called stdcall.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

#include "record_sink.h"

namespace TaquilBench {

using SetPrintOptionsFn = int(__stdcall*)(const char*, const char*, int);
using SetLogLevelFn = int(__stdcall*)(const char*, int);
using LogFn = int(__stdcall*)(const char*, const char*, int, const char*, va_list);

// A size in KiB that works out to 0 bytes: the channel has no size limit.
constexpr int kNoSizeLimitKb = 4194304;

class TaquilDll {
public:
    // Throws when the DLL or one of its exports cannot be found.
    explicit TaquilDll(const std::string& path);
    ~TaquilDll();
    TaquilDll(const TaquilDll&) = delete;
    TaquilDll& operator=(const TaquilDll&) = delete;

    SetPrintOptionsFn SetPrintOptions;
    SetLogLevelFn SetLogLevel;
    LogFn LogInfo;
    LogFn LogDebug;

private:
    void* Resolve(const char* name, int ordinal);

    HMODULE module_;
};

// Writes info records into one channel through `log`.
class TaquilSink : public RecordSink {
public:
    TaquilSink(LogFn log, std::string channel) : log_(log), channel_(std::move(channel)) {}

    void Write(int i) override;

private:
    void Call(const char* format, ...);

    LogFn log_;
    std::string channel_;
};

}  // namespace TaquilBench
