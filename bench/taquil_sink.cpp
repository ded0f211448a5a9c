#include "taquil_sink.h"

#include <stdexcept>

#include "bench_record.h"

namespace TaquilBench {

TaquilDll::TaquilDll(const std::string& path) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) throw std::runtime_error("cannot load " + path);
    SetPrintOptions = reinterpret_cast<SetPrintOptionsFn>(Resolve("TAQUIL_SetPrintOptions", 1));
    SetLogLevel = reinterpret_cast<SetLogLevelFn>(Resolve("TAQUIL_SetLogLevel", 3));
    LogDebug = reinterpret_cast<LogFn>(Resolve("TAQUIL_LogDebug", 4));
    LogInfo = reinterpret_cast<LogFn>(Resolve("TAQUIL_LogInfo", 6));
}

TaquilDll::~TaquilDll() { FreeLibrary(module_); }

void* TaquilDll::Resolve(const char* name, int ordinal) {
    FARPROC by_name = GetProcAddress(module_, name);
    if (by_name == nullptr || by_name != GetProcAddress(module_, MAKEINTRESOURCEA(ordinal))) {
        FreeLibrary(module_);
        throw std::runtime_error(std::string("export missing or at another ordinal: ") + name);
    }
    return reinterpret_cast<void*>(by_name);
}

void TaquilSink::Write(int i) { Call(kMessageFormat, i, kPeer, kMicros); }

void TaquilSink::Call(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_(channel_.c_str(), kSourceFile, kSourceLine, format, args);
    va_end(args);
}

}  // namespace TaquilBench
