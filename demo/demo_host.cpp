// A small host program: loads Taquil.dll, logs from a few threads into a
// few channels with a small size limit so that files rotate, shows the
// files it made, then turns its own logging down through the configuration
// file beside the executable, without a call.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "taquil.h"

namespace {

using SetPrintOptionsFn = int(__stdcall*)(const char*, const char*, int);
using SetLogLevelFn = int(__stdcall*)(const char*, int);
using LogFn = int(__stdcall*)(const char*, const char*, int, const char*, va_list);

// Filled by Resolve in main before the worker threads start and not changed afterwards, so the
// workers read them without a lock.
SetPrintOptionsFn SetPrintOptions;
SetLogLevelFn SetLogLevel;
LogFn LogInfo;
LogFn LogWarn;
LogFn LogDebug;

// Turns a variadic call into the va_list the exports take. __FILE__ is expanded here, so the
// caller passes its own line but not its file.
int Log(LogFn fn, const char* channel, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = fn(channel, __FILE__, line, format, args);
    va_end(args);
    return result;
}

// Keeps the trailing separator, so names can be appended directly: "C:\demo\host.exe" gives
// "C:\demo\". With no separator, npos + 1 wraps to 0 and the result is empty.
std::string ExecutableDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string result(path, length);
    return result.substr(0, result.find_last_of("\\/") + 1);
}

// Gives an empty string for a file that is empty or cannot be opened; a line longer than 4095
// characters is cut there.
std::string FirstLine(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return std::string();
    char line[4096] = {};
    if (std::fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
    std::fclose(file);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Counts line ends, so text after the last one is not counted; a file that cannot be opened counts
// as 0.
int CountLines(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    int lines = 0;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) lines += c == '\n';
    std::fclose(file);
    return lines;
}

// Lists the files of `folder`, each with its size and first line.
void ShowFolder(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    std::printf("  %s\n", folder.c_str());
    do {
        // In a do-while loop, continue jumps to the condition, so the search still advances past a
        // directory.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = folder + entry.cFileName;
        std::printf("    %-28s %6lu bytes %4d lines | %s\n", entry.cFileName, entry.nFileSizeLow,
                    CountLines(path), FirstLine(path).c_str());
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

// Fn is deduced from the variable passed, which gives the address its signature; nothing checks
// that the export really has it.
template <typename Fn>
bool Resolve(HMODULE dll, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    if (fn == nullptr) std::fprintf(stderr, "Taquil.dll has no export %s\n", name);
    return fn != nullptr;
}

}  // namespace

int main() {
    const std::string here = ExecutableDirectory();
    HMODULE dll = LoadLibraryA((here + "Taquil.dll").c_str());
    if (dll == nullptr) {
        std::fprintf(stderr, "cannot load Taquil.dll (error %lu)\n", GetLastError());
        return 1;
    }
    // The chain stops at the first missing export, so one name is reported at most.
    if (!Resolve(dll, "TAQUIL_SetPrintOptions", SetPrintOptions) || !Resolve(dll, "TAQUIL_SetLogLevel", SetLogLevel) ||
        !Resolve(dll, "TAQUIL_LogInfo", LogInfo) || !Resolve(dll, "TAQUIL_LogWarn", LogWarn) ||
        !Resolve(dll, "TAQUIL_LogDebug", LogDebug)) {
        return 1;
    }
    // The version is the header's, compiled into the host; the DLL is not asked for its own.
    std::printf("Taquil %s loaded from %sTaquil.dll\n", TAQUIL_VERSION_STRING, here.c_str());

    SYSTEMTIME now;
    GetLocalTime(&now);
    char run[64];
    // The folder name carries the start time to the second, which keeps runs begun in different
    // seconds apart.
    std::snprintf(run, sizeof run, "demo-logs\\%04d%02d%02d-%02d%02d%02d\\", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    const std::string logs = here + run;

    // Each channel gets its own folder (made by the library) and a 2 KiB
    // limit, so that a few hundred records rotate a few times.
    const char* channels[] = {"net", "db", "ui"};
    for (const char* channel : channels) {
        // The channel name serves as folder and as file stem: "net" writes net\net.log under the
        // run's folder.
        SetPrintOptions(channel, (logs + channel + "\\" + channel).c_str(), 2);
        SetLogLevel(channel, TAQUIL_LEVEL_INFO);
    }
    std::printf("\nThree channels at threshold info, 2 KiB files, under %s\n", logs.c_str());

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop goes on changing it; channels can be a reference
        // because the threads are joined while it still exists.
        threads.emplace_back([t, &channels] {
            for (int i = 0; i < 40; ++i) {
                // Each worker moves through the channels in turn, so the threads meet in the same
                // files: worker 1 starts with db, then ui, then net.
                const char* channel = channels[(t + i) % 3];
                Log(LogInfo, channel, __LINE__, "worker %d record %d pHandle:%016d\n", t, i, t);
                // True for i = 0, 10, 20 and 30, so a worker logs 40 info and 4 warn records, and
                // three workers log the 132 printed below.
                if (i % 10 == 0) Log(LogWarn, channel, __LINE__, "worker %d: checkpoint %d\n", t, i / 10);
                Log(LogDebug, channel, __LINE__, "below the threshold, never written\n");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::printf("3 threads wrote 132 records in all; the files, with their first lines:\n");
    for (const char* channel : channels) ShowFolder(logs + channel + "\\");

    // The configuration file beside the executable sets every channel's
    // threshold within 5 seconds; here it turns info records off.
    const std::string ini = here + "OrvaneConfig.ini";
    FILE* file = std::fopen(ini.c_str(), "w");
    if (file != nullptr) {
        std::fputs("[DEBUG]\nloglevel=3\nenableconcisemode=0\n", file);
        std::fclose(file);
        std::printf("\nWrote %s:\n  [DEBUG]\n  loglevel=3\n  enableconcisemode=0\n", ini.c_str());
        std::printf("Waiting for the watcher's next pass (at most 5 seconds)...\n");
        // This log lies directly in the run's folder, where ShowFolder finds it while skipping the
        // three channel folders. Size 0 keeps the present limit.
        SetPrintOptions("app", (logs + "app").c_str(), 0);
        SetLogLevel("app", TAQUIL_LEVEL_DEBUG);
        int seconds = 0;
        // Seven one-second rounds outlast the watcher's 5 seconds, so records are logged both
        // before and after it reads the file. The loop leaves seconds at 7, the number of records
        // of either severity.
        for (; seconds < 7; ++seconds) {
            Sleep(1000);
            Log(LogInfo, "app", __LINE__, "info after %d s\n", seconds + 1);
            Log(LogWarn, "app", __LINE__, "warn after %d s\n", seconds + 1);
        }
        DeleteFileA(ini.c_str());
        std::printf("The host set channel app to debug; once the file was read, only warnings came through:\n");
        ShowFolder(logs);
        std::printf("  (%d info and %d warn records were logged; %d lines are in app.log)\n", seconds, seconds,
                    CountLines(logs + "app.log"));
    }

    // The workers are joined by now; the function pointers must not be called after this.
    FreeLibrary(dll);
    return 0;
}
