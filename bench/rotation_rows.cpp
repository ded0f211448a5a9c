#include "rotation_rows.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "stopwatch.h"
#include "support/test_files.h"
#include "taquil_sink.h"

namespace TaquilBench {

namespace {

// The calls counted, in the order of the table's columns. Only the thread
// that writes the records counts, not the DLL's watcher thread.
enum Counted {
    kFindFirstFileW,
    kFindNextFileW,
    kFindClose,
    kMoveFileW,
    kMoveFileExW,
    kDeleteFileW,
    kCreateFileW,
    kCloseHandle,
    kGetFileAttributesW,
    kCreateDirectoryW,
    kSetFilePointerEx,
    kSetEndOfFile,
    kWriteFile,
    kGetFullPathNameW,
    kCountedCalls
};

const char* const kCountedNames[kCountedCalls] = {
    "FindFirstFileW", "FindNextFileW",      "FindClose",         "MoveFileW",        "MoveFileExW",
    "DeleteFileW",    "CreateFileW",        "CloseHandle",       "GetFileAttributesW", "CreateDirectoryW",
    "SetFilePointerEx", "SetEndOfFile",     "WriteFile",         "GetFullPathNameW",
};

long g_calls[kCountedCalls];
DWORD g_counting_thread = 0;

void Count(Counted call) {
    if (GetCurrentThreadId() == g_counting_thread) ++g_calls[call];
}

void* g_original[kCountedCalls];

template <typename Fn>
Fn Original(Counted call) {
    return reinterpret_cast<Fn>(g_original[call]);
}

// One stand-in a counted function: counts, then calls the original.
#define TAQUIL_COUNTED(name, result, params, args)                              \
    result WINAPI Counted##name params {                                        \
        Count(k##name);                                                         \
        return Original<result(WINAPI*) params>(k##name) args;                  \
    }

TAQUIL_COUNTED(FindFirstFileW, HANDLE, (LPCWSTR a, LPWIN32_FIND_DATAW b), (a, b))
TAQUIL_COUNTED(FindNextFileW, BOOL, (HANDLE a, LPWIN32_FIND_DATAW b), (a, b))
TAQUIL_COUNTED(FindClose, BOOL, (HANDLE a), (a))
TAQUIL_COUNTED(MoveFileW, BOOL, (LPCWSTR a, LPCWSTR b), (a, b))
TAQUIL_COUNTED(MoveFileExW, BOOL, (LPCWSTR a, LPCWSTR b, DWORD c), (a, b, c))
TAQUIL_COUNTED(DeleteFileW, BOOL, (LPCWSTR a), (a))
TAQUIL_COUNTED(CreateFileW, HANDLE, (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),
               (a, b, c, d, e, f, g))
TAQUIL_COUNTED(CloseHandle, BOOL, (HANDLE a), (a))
TAQUIL_COUNTED(GetFileAttributesW, DWORD, (LPCWSTR a), (a))
TAQUIL_COUNTED(CreateDirectoryW, BOOL, (LPCWSTR a, LPSECURITY_ATTRIBUTES b), (a, b))
TAQUIL_COUNTED(SetFilePointerEx, BOOL, (HANDLE a, LARGE_INTEGER b, PLARGE_INTEGER c, DWORD d), (a, b, c, d))
TAQUIL_COUNTED(SetEndOfFile, BOOL, (HANDLE a), (a))
TAQUIL_COUNTED(WriteFile, BOOL, (HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))
TAQUIL_COUNTED(GetFullPathNameW, DWORD, (LPCWSTR a, DWORD b, LPWSTR c, LPWSTR* d), (a, b, c, d))

#undef TAQUIL_COUNTED

void* const kStandIns[kCountedCalls] = {
    reinterpret_cast<void*>(CountedFindFirstFileW),   reinterpret_cast<void*>(CountedFindNextFileW),
    reinterpret_cast<void*>(CountedFindClose),        reinterpret_cast<void*>(CountedMoveFileW),
    reinterpret_cast<void*>(CountedMoveFileExW),      reinterpret_cast<void*>(CountedDeleteFileW),
    reinterpret_cast<void*>(CountedCreateFileW),      reinterpret_cast<void*>(CountedCloseHandle),
    reinterpret_cast<void*>(CountedGetFileAttributesW), reinterpret_cast<void*>(CountedCreateDirectoryW),
    reinterpret_cast<void*>(CountedSetFilePointerEx), reinterpret_cast<void*>(CountedSetEndOfFile),
    reinterpret_cast<void*>(CountedWriteFile),        reinterpret_cast<void*>(CountedGetFullPathNameW),
};

// Points the module's imports of the counted functions from KERNEL32 at
// the stand-ins; returns how many were found.
int CountImports(HMODULE module) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int found = 0;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "KERNEL32.dll") != 0) continue;
        if (d->OriginalFirstThunk == 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (int call = 0; call < kCountedCalls; ++call) {
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), kCountedNames[call]) != 0) continue;
                g_original[call] = reinterpret_cast<void*>(slots->u1.Function);
                DWORD protection = 0;
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(kStandIns[call]);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
                ++found;
            }
        }
    }
    return found;
}

constexpr int kLimitKb = 1;
// Longer than the limit: every record after a channel's first rotates.
constexpr size_t kMessageBytes = 1100;
constexpr int kRecordsPerRound = 100;

void Log(LogFn log, const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log(channel, "rotation_rows.cpp", 1, format, args);
    va_end(args);
}

double SecondsFor(LogFn log, const std::string& channel, const std::string& message, int records) {
    const Stopwatch watch;
    for (int i = 0; i < records; ++i) Log(log, channel.c_str(), "%s", message.c_str());
    return watch.Seconds();
}

struct CallCounts {
    long calls[kCountedCalls] = {};
};

CallCounts CountCalls(LogFn log, const std::string& channel, const std::string& message, int records) {
    std::fill(std::begin(g_calls), std::end(g_calls), 0L);
    g_counting_thread = GetCurrentThreadId();
    SecondsFor(log, channel, message, records);
    g_counting_thread = 0;
    CallCounts counts;
    std::copy(std::begin(g_calls), std::end(g_calls), counts.calls);
    return counts;
}

struct FolderRow {
    const char* name;
    int other_files;
    double rotation_us = 0;
    double calls[kCountedCalls] = {};  // a rotation's, beyond those of the same record without a limit
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Calls of the search itself, and of the rest: what the goal calls file
// operations (path conversions touch no file system).
double SearchCalls(const FolderRow& row) {
    return row.calls[kFindFirstFileW] + row.calls[kFindNextFileW] + row.calls[kFindClose];
}

double FileOperations(const FolderRow& row) {
    double sum = 0;
    for (int call = 0; call < kCountedCalls; ++call) {
        if (call == kFindFirstFileW || call == kFindNextFileW || call == kFindClose || call == kGetFullPathNameW) continue;
        sum += row.calls[call];
    }
    return sum;
}

void MeasureFolder(TaquilDll& lib, const std::string& temp, int rounds, FolderRow& row) {
    const std::string folder = TaquilTest::MakeFolder(temp, std::string("rotation-") + std::to_string(row.other_files));
    FillWithOtherFiles(folder, row.other_files);
    const std::string message(kMessageBytes, 'r');
    const std::string rotating = "rot" + std::to_string(row.other_files);
    const std::string plain = "plain" + std::to_string(row.other_files);
    lib.SetPrintOptions(rotating.c_str(), (folder + "net").c_str(), kLimitKb);
    lib.SetLogLevel(rotating.c_str(), 4);
    lib.SetPrintOptions(plain.c_str(), (folder + "plain").c_str(), kNoSizeLimitKb);
    lib.SetLogLevel(plain.c_str(), 4);
    // Five backups beside the current file from here on.
    SecondsFor(lib.LogInfo, rotating, message, 10);
    SecondsFor(lib.LogInfo, plain, message, 10);

    const CallCounts with = CountCalls(lib.LogInfo, rotating, message, kRecordsPerRound);
    const CallCounts without = CountCalls(lib.LogInfo, plain, message, kRecordsPerRound);
    for (int call = 0; call < kCountedCalls; ++call) {
        row.calls[call] = static_cast<double>(with.calls[call] - without.calls[call]) / kRecordsPerRound;
    }
    std::vector<double> costs;
    for (int round = 0; round < rounds; ++round) {
        const double rotating_s = SecondsFor(lib.LogInfo, rotating, message, kRecordsPerRound);
        const double plain_s = SecondsFor(lib.LogInfo, plain, message, kRecordsPerRound);
        costs.push_back((rotating_s - plain_s) * 1e6 / kRecordsPerRound);
    }
    row.rotation_us = Median(costs);
}

std::string CallList(const FolderRow& row) {
    std::string text;
    for (int call = 0; call < kCountedCalls; ++call) {
        if (row.calls[call] < 0.005 && row.calls[call] > -0.005) continue;
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.2g", text.empty() ? "" : ", ", kCountedNames[call], row.calls[call]);
        text += part;
    }
    return text;
}

}  // namespace

void PrintRotationRows(const std::string& dll_path, const std::string& temp, int rounds) {
    const std::string copy = temp + "TaquilRotation.dll";
    if (!CopyFileTo(dll_path, copy)) throw std::runtime_error("cannot copy Taquil.dll to " + copy);
    FolderRow rows[] = {{"folder of its own", 0}, {"1000 other files", 1000}, {"10000 other files", 10000}};
    {
        TaquilDll lib(copy);
        if (CountImports(GetModuleHandleA(copy.c_str())) != kCountedCalls) {
            std::printf("\nRotation: not every counted import found; the call counts are partial\n");
        }
        for (FolderRow& row : rows) MeasureFolder(lib, temp, rounds, row);
    }

    std::printf("\nRotation alone: a 1 KiB limit and records of %zu bytes, so that every record rotates; each\n"
                "figure is the rotating record's less the same record's without a limit (median of %d rounds\n"
                "of %d records). Calls are those of Taquil.dll into KERNEL32, counted through its imports.\n\n",
                kMessageBytes, rounds, kRecordsPerRound);
    std::printf("| folder             | us/rotation | x own folder | search calls | file operations | calls by name\n");
    std::printf("|--------------------|-------------|--------------|--------------|-----------------|--------------\n");
    for (const FolderRow& row : rows) {
        std::printf("| %-18s | %11.1f | %12.2f | %12.2f | %15.2f | %s\n", row.name, row.rotation_us,
                    row.rotation_us / rows[0].rotation_us, SearchCalls(row), FileOperations(row), CallList(row).c_str());
    }
    const double most_operations =
        std::max({FileOperations(rows[0]), FileOperations(rows[1]), FileOperations(rows[2])});
    const double crowded_ratio = rows[2].rotation_us / rows[0].rotation_us;
    std::printf("\ngoal: a rotation makes the search and at most 4 file operations: %.2f  %s\n", most_operations,
                most_operations <= 4.005 ? "met" : "NOT met");
    std::printf("goal: a rotation beside 10000 other files costs at most 6 x its own folder's: %.2f x  %s\n",
                crowded_ratio, crowded_ratio <= 6.0 ? "met" : "NOT met");
}

}  // namespace TaquilBench
