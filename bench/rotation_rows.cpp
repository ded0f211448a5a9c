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
#include "support/test_files.h"
#include "taquil_sink.h"

namespace TaquilBench {

namespace {

// The calls counted, in the order of kCountedNames. Only the thread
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
    // Being last, it equals the number of entries above and sizes the arrays.
    kCountedCalls
};

const char* const kCountedNames[kCountedCalls] = {
    "FindFirstFileW", "FindNextFileW",      "FindClose",         "MoveFileW",        "MoveFileExW",
    "DeleteFileW",    "CreateFileW",        "CloseHandle",       "GetFileAttributesW", "CreateDirectoryW",
    "SetFilePointerEx", "SetEndOfFile",     "WriteFile",         "GetFullPathNameW",
};

// Needs no lock: Count lets just the counting thread add to it.
long g_calls[kCountedCalls];
// 0 is no thread's id, so counting is off until CountWhileWriting sets this.
DWORD g_counting_thread = 0;

void Count(Counted call) {
    if (GetCurrentThreadId() == g_counting_thread) ++g_calls[call];
}

void* g_original[kCountedCalls];

// Fn must match the real signature, WINAPI included, since the cast hides any mismatch from the
// compiler.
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

// Counting comes before the original call, so the last-error code the original leaves reaches the
// DLL unchanged.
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
    // A module handle is the address the image is mapped at, and the offsets in its headers are
    // relative to it.
    BYTE* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int found = 0;
    // The descriptor array has no count; an entry with a zero Name ends it.
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "KERNEL32.dll") != 0) continue;
        // Without this table the names are gone, as the loader has overwritten FirstThunk with
        // addresses.
        if (d->OriginalFirstThunk == 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        // Both tables run in parallel: entry n of one names the function whose address is in slot
        // n of the other.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (int call = 0; call < kCountedCalls; ++call) {
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), kCountedNames[call]) != 0) continue;
                g_original[call] = reinterpret_cast<void*>(slots->u1.Function);
                DWORD protection = 0;
                // The import table may lie in a read-only page, so it is made writable for the one
                // store and then put back.
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(kStandIns[call]);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
                ++found;
            }
        }
    }
    return found;
}

// Must stay below kMessageBytes: 1 KiB is 1024 bytes, against 1100 for the message alone.
constexpr int kLimitKb = 1;
// Longer than the limit: every record after a channel's first rotates.
constexpr size_t kMessageBytes = 1100;

// Writes one long record through `log` into one channel.
class LongRecordSink : public RecordSink {
public:
    LongRecordSink(LogFn log, std::string channel) : log_(log), channel_(std::move(channel)), text_(kMessageBytes, 'r') {}

    // The index is ignored, so that all records are equally long and the rows differ by rotation
    // alone.
    void Write(int) override { Call("%s", text_.c_str()); }

private:
    // Variadic only to obtain the va_list that the Log export takes.
    void Call(const char* format, ...) {
        va_list args;
        va_start(args, format);
        log_(channel_.c_str(), "rotation_rows.cpp", 1, format, args);
        va_end(args);
    }

    LogFn log_;
    std::string channel_;
    std::string text_;
};

// A copy of g_calls, which the next row's run resets.
struct CallCounts {
    long calls[kCountedCalls] = {};
};

// The sink must write on the calling thread, as calls made on others are not counted.
CallCounts CountWhileWriting(RecordSink& sink, int records) {
    std::fill(std::begin(g_calls), std::end(g_calls), 0L);
    g_counting_thread = GetCurrentThreadId();
    for (int i = 0; i < records; ++i) sink.Write(i);
    g_counting_thread = 0;
    CallCounts counts;
    std::copy(std::begin(g_calls), std::end(g_calls), counts.calls);
    return counts;
}

// Separates walking a directory, whose cost can grow with the files in it, from operations on
// single files.
bool IsSearch(int call) { return call == kFindFirstFileW || call == kFindNextFileW || call == kFindClose; }

}  // namespace

// Throws when the DLL cannot be copied or loaded. A missing import does not throw: counting()
// turns false and the rows can still be written.
RotationRows::RotationRows(const std::string& dll_path, const std::string& temp) {
    // A module of its own has its own import table, so redirecting it leaves any other loaded
    // Taquil.dll alone.
    const std::string copy = temp + "TaquilRotation.dll";
    if (!CopyFileTo(dll_path, copy)) throw std::runtime_error("cannot copy Taquil.dll to " + copy);
    dll_ = LoadTaquil(copy);
    // Done before the first channel is set up.
    counting_ = CountImports(dll_->module()) == kCountedCalls;
    const std::string plain = TaquilTest::MakeFolder(temp, "rotation-plain");
    dll_->SetPrintOptions("rotplain", (plain + "plain").c_str(), kNoSizeLimitKb);
    dll_->SetLogLevel("rotplain", kInfo);
    auto plain_sink = std::make_unique<LongRecordSink>(dll_->Log[kInfo], "rotplain");
    // Every row's file is open before its calls are counted.
    for (int i = 0; i < 10; ++i) plain_sink->Write(i);
    rows_.push_back({"Taquil 1100 bytes, no size limit", std::move(plain_sink)});
    for (int other_files : {0, 1000, 10000}) {
        const std::string count = std::to_string(other_files);
        const std::string folder = TaquilTest::MakeFolder(temp, "rotation-" + count);
        FillWithOtherFiles(folder, other_files);
        const std::string channel = "rot" + count;
        dll_->SetPrintOptions(channel.c_str(), (folder + "net").c_str(), kLimitKb);
        dll_->SetLogLevel(channel.c_str(), kInfo);
        auto sink = std::make_unique<LongRecordSink>(dll_->Log[kInfo], channel);
        // Five backups beside the current file from here on.
        for (int i = 0; i < 10; ++i) sink->Write(i);
        rows_.push_back({"Taquil rotating, " + (other_files == 0 ? std::string("folder of its own") : count + " other files"),
                         std::move(sink)});
    }
    // Indexed like rows_; entry 0, the plain row, keeps its zeros.
    calls_.resize(rows_.size());
}

// The sinks hold function pointers into the DLL, so they go first.
RotationRows::~RotationRows() {
    rows_.clear();
    dll_.reset();
}

// `records` must be above zero, as it is the divisor. More records spread one-off calls thinner.
void RotationRows::CountCalls(int records) {
    const CallCounts plain = CountWhileWriting(*rows_[0].sink, records);
    for (size_t row = 1; row < rows_.size(); ++row) {
        const CallCounts rotating = CountWhileWriting(*rows_[row].sink, records);
        RotationCalls& out = calls_[row];
        // Starts afresh, since the sums and by_name are added to below and a second run would pile
        // up on the first.
        out = RotationCalls();
        for (int call = 0; call < kCountedCalls; ++call) {
            // With 1000 records, 3000 calls against the plain row's 1000 give 2 more a record; a
            // negative result means the plain row made more.
            const double each = static_cast<double>(rotating.calls[call] - plain.calls[call]) / records;
            if (call == kFindFirstFileW) out.searches = each;
            if (IsSearch(call)) {
                out.search_calls += each;
            } else if (call != kGetFullPathNameW) {
                out.file_operations += each;
            }
            // Leaves stray calls out of the text only: 4 extra in 1000 records, 0.004 each, still
            // enter the sums above.
            if (each < 0.005 && each > -0.005) continue;
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.2g", out.by_name.empty() ? "" : ", ", kCountedNames[call], each);
            out.by_name += part;
        }
    }
}

}  // namespace TaquilBench
