#include "support/taquil_dll.h"

namespace TaquilTest {

template <typename Fn>
Fn TaquilDll::Resolve(const char* name, int ordinal) {
    FARPROC by_name = GetProcAddress(loaded_module, name);
    FARPROC by_ordinal = GetProcAddress(loaded_module, MAKEINTRESOURCEA(ordinal));
    if (by_name == nullptr || by_name != by_ordinal) {
        resolved = false;
        problems += std::string(name) + " differs by name and ordinal; ";
        return nullptr;
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(by_name));
}

TaquilDll::TaquilDll(const char* path) {
    loaded_module = LoadLibraryA(path);
    if (loaded_module == nullptr) {
        problems = "LoadLibraryA failed";
        return;
    }
    resolved = true;
    SetPrintOptions = Resolve<SetPrintOptionsFn>("TAQUIL_SetPrintOptions", 1);
    EnableConciseMode = Resolve<EnableConciseModeFn>("TAQUIL_EnableConciseMode", 2);
    SetLogLevel = Resolve<SetLogLevelFn>("TAQUIL_SetLogLevel", 3);
    Log[6] = Resolve<LogFn>("TAQUIL_LogDebug", 4);
    Log[5] = Resolve<LogFn>("TAQUIL_LogTrace", 5);
    Log[4] = Resolve<LogFn>("TAQUIL_LogInfo", 6);
    Log[3] = Resolve<LogFn>("TAQUIL_LogWarn", 7);
    Log[2] = Resolve<LogFn>("TAQUIL_LogError", 8);
    Log[1] = Resolve<LogFn>("TAQUIL_LogFatal", 9);
    SetFileOptions = Resolve<SetFileOptionsFn>("TAQUIL_SetFileOptions", 10);
    SetChannelOption = Resolve<SetChannelOptionFn>("TAQUIL_SetChannelOption", 11);
}

namespace {

// Longer than any watcher pass takes.
constexpr int kUnloadWaitMs = 10000;

bool StillMapped(HMODULE module) {
    HMODULE found = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCSTR>(module), &found) != 0;
}

}  // namespace

// A watcher pass that runs at the FreeLibrary holds the library to the end
// of the pass, and the unload, which closes the channels' files, comes
// then: it is waited for, so that the test's folder can be removed.
TaquilDll::~TaquilDll() {
    if (loaded_module == nullptr) return;
    FreeLibrary(loaded_module);
    for (int waited = 0; waited < kUnloadWaitMs && StillMapped(loaded_module); ++waited) Sleep(1);
}

int TaquilDll::Write(int severity, const char* name, const char* source_file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = Log[severity](name, source_file, line, format, args);
    va_end(args);
    return result;
}

}  // namespace TaquilTest
