// The benchmark: the cost of one record through Taquil.dll's exports, set
// against the floor (the least a synchronous writer can do) and spdlog with
// a flush per record, all measured in the same rounds. Prints a table; it
// never fails on a slow machine.
//
//   taquil_bench [--rounds N] [--syscalls FILE]   timing rounds, the table
//   taquil_bench --mark                           one pass between markers,
//                                                 for scripts/bench.sh to
//                                                 count system calls
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "floor_sink.h"
#include "formatter_sink.h"
#include "record_sink.h"
#include "report.h"
#include "rotation_rows.h"
#include "spdlog_sink.h"
#include "taquil_sink.h"
#include "support/test_files.h"
#include "workload.h"

namespace TaquilBench {

namespace {

using TaquilTest::MakeFolder;
using TaquilTest::MakeTempFolder;
using TaquilTest::RemoveTree;

constexpr int kDefaultRounds = 7;
constexpr int kWrittenRecords = 20000;
constexpr int kFilteredRecords = 1000000;
constexpr int kThreadedRecords = 40000;
// Records between the markers of a counting pass: enough to hold ten
// rotations at the default limit.
constexpr int kMarkRecords = 2000;
constexpr int kInfo = 4;

// The host's side of a Log call alone: the same arguments and va_list
// handed through a stdcall pointer to a function that does nothing.
__attribute__((noinline)) int __stdcall EmptyLog(const char*, const char*, int, const char*, va_list) {
    asm volatile("");
    return 0;
}

// Runs a tenth of a row's records, again and again for at least 30 ms: the
// first records after another row's work (threads ending, a burst of
// writes) run slower for a while, longer than a few thousand records.
void WarmUp(const Workload& w) {
    constexpr double kWarmUpSeconds = 0.03;
    double seconds = 0;
    do {
        seconds += Run(w, w.records / 10, MarkPoint{nullptr, 0});
    } while (seconds < kWarmUpSeconds);
}

uint64_t FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Options {
    int rounds = kDefaultRounds;
    bool mark = false;
    const char* syscalls = nullptr;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--syscalls") == 0 && i + 1 < argc) {
            options.syscalls = argv[++i];
        } else if (std::strcmp(argv[i], "--mark") == 0) {
            options.mark = true;
        } else {
            std::fprintf(stderr, "usage: taquil_bench [--rounds N] [--syscalls FILE] [--mark]\n");
            std::exit(2);
        }
    }
    return options;
}

std::string ExecutableFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A copy of Taquil.dll under another name loads as a library of its own,
// with its own registry: the growth rows get registries of a known size.
std::unique_ptr<TaquilDll> LoadCopy(const std::string& dll, const std::string& folder, const char* name) {
    const std::string copy = folder + name;
    if (!CopyFileTo(dll, copy)) throw std::runtime_error("cannot copy Taquil.dll to " + copy);
    return std::make_unique<TaquilDll>(copy);
}

// Gives a registry `count` channels in all, the ones already named included.
void AddChannels(TaquilDll& dll, int count, int existing) {
    for (int i = existing; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "other.%05d", i);
        dll.SetLogLevel(name, kInfo);
    }
}

// The message formatter alone: the benchmark's message, and one of
// floating-point conversions, each through msvcrt's _vsnprintf (what the
// DLL uses) and MinGW's own vsnprintf (what it used before).
template <typename Row, typename Keep>
void AddFormatterRows(Row& row, Keep& keep) {
    for (bool floating : {false, true}) {
        const std::string message = floating ? "floats" : "message";
        row("formatter msvcrt _vsnprintf, " + message,
            {keep(std::make_unique<FormatterSink>(MsvcrtFormatter(), floating))}, 1, kFilteredRecords);
        row("formatter MinGW vsnprintf, " + message,
            {keep(std::make_unique<FormatterSink>(MingwFormatter(), floating))}, 1, kFilteredRecords);
    }
}

int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const std::string exe_folder = ExecutableFolder();
    const std::string dll_path = exe_folder + "Taquil.dll";
    const std::string temp = MakeTempFolder("taquil-bench");
    int status = 0;
    try {
        std::vector<std::unique_ptr<RecordSink>> owned;
        auto keep = [&owned](std::unique_ptr<RecordSink> sink) {
            owned.push_back(std::move(sink));
            return owned.back().get();
        };
        std::vector<Workload> rows;
        auto row = [&rows](std::string name, std::vector<RecordSink*> sinks, int threads, int records,
                           bool contended = false) {
            Workload w;
            w.contended = contended;
            w.name = std::move(name);
            w.sinks = std::move(sinks);
            w.threads = threads;
            w.records = records;
            rows.push_back(std::move(w));
        };

        // Channel names of five characters, like the floor's, so that every
        // line has the same length.
        const std::string floor_path = temp + "floor.log";
        RecordSink* floor = keep(std::make_unique<FloorSink>(floor_path));
        row("floor: snprintf + WriteFile", {floor}, 1, kWrittenRecords);

        std::unique_ptr<TaquilDll> dll = std::make_unique<TaquilDll>(dll_path);
        auto channel = [&](TaquilDll& lib, const std::string& name, const std::string& folder, int size_kb) {
            lib.SetPrintOptions(name.c_str(), (folder + name).c_str(), size_kb);
            lib.SetLogLevel(name.c_str(), kInfo);
            return keep(std::make_unique<TaquilSink>(lib.LogInfo, name));
        };
        row("Taquil written, no size limit", {channel(*dll, "plain", temp, kNoSizeLimitKb)}, 1, kWrittenRecords);
        row("Taquil written, 1 GiB limit", {channel(*dll, "sized", temp, 1024 * 1024)}, 1, kWrittenRecords);
        row("Taquil written, 20 KiB (rotating)", {channel(*dll, "rotat", temp, 20)}, 1, kWrittenRecords);
        // The same rotation in a folder of its own, empty and crowded.
        const std::string alone = MakeFolder(temp, "alone");
        row("Taquil rotating, folder of its own", {channel(*dll, "alone", alone, 20)}, 1, kWrittenRecords);
        const std::string crowded = MakeFolder(temp, "crowded");
        FillWithOtherFiles(crowded, 1000);
        row("Taquil rotating, 1000 other files", {channel(*dll, "crowd", crowded, 20)}, 1, kWrittenRecords);
        const std::string thronged = MakeFolder(temp, "thronged");
        FillWithOtherFiles(thronged, 10000);
        row("Taquil rotating, 10000 other files", {channel(*dll, "thron", thronged, 20)}, 1, kWrittenRecords);

        const std::string name16(16, 'f');
        const std::string name64(64, 'g');
        const std::string name256(256, 'h');
        row("call alone: an empty stdcall function", {keep(std::make_unique<TaquilSink>(EmptyLog, "empty"))}, 1,
            kFilteredRecords);
        for (const std::string& name : {std::string("filt5"), name16, name64, name256}) {
            dll->SetLogLevel(name.c_str(), kInfo);
            RecordSink* sink = keep(std::make_unique<TaquilSink>(dll->LogDebug, name));
            row("Taquil filtered, name of " + std::to_string(name.size()), {sink}, 1, kFilteredRecords);
        }

        AddFormatterRows(row, keep);

        RecordSink* spdlog_st = keep(MakeSpdlogSink(temp + "spdst.log", false));
        RecordSink* spdlog_mt = keep(MakeSpdlogSink(temp + "spdmt.log", true));
        if (spdlog_st != nullptr) {
            row("spdlog st, flush per record", {spdlog_st}, 1, kWrittenRecords);
            row("spdlog mt, flush per record", {spdlog_mt}, 1, kWrittenRecords);
        }

        // What the platform itself gives four writers on four files.
        std::vector<RecordSink*> four_floors;
        for (int t = 0; t < 4; ++t) {
            four_floors.push_back(keep(std::make_unique<FloorSink>(temp + "floor" + std::to_string(t) + ".log")));
        }
        row("floor 4 threads, 4 files", four_floors, 4, kThreadedRecords);
        std::vector<RecordSink*> four;
        for (int t = 0; t < 4; ++t) four.push_back(channel(*dll, "thrd" + std::to_string(t), temp, kNoSizeLimitKb));
        row("Taquil 4 threads, 4 channels", four, 4, kThreadedRecords);
        // One channel shared by more and more threads, beside one thread
        // alone on it in the same phase, for the throughput ratios.
        RecordSink* shared_channel = channel(*dll, "share", temp, kNoSizeLimitKb);
        for (int threads : {1, 2, 4, 8, 16}) {
            row("Taquil " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + ", 1 channel",
                {shared_channel}, threads, kThreadedRecords, true);
        }
        if (spdlog_mt != nullptr) {
            RecordSink* shared = keep(MakeSpdlogSink(temp + "spd4t.log", true));
            row("spdlog mt 4 threads, 1 logger", {shared}, 4, kThreadedRecords, true);
        }

        std::vector<std::unique_ptr<TaquilDll>> copies;
        for (int count : {1, 100, 10000}) {
            char file[32];
            std::snprintf(file, sizeof file, "TaquilGrow%d.dll", count);
            copies.push_back(LoadCopy(dll_path, temp, file));
            TaquilDll& lib = *copies.back();
            char name[8];
            std::snprintf(name, sizeof name, "g%04d", count % 10000);
            RecordSink* written = channel(lib, name, temp, kNoSizeLimitKb);
            if (count > 1) lib.SetLogLevel(name16.c_str(), kInfo);
            AddChannels(lib, count, count > 1 ? 2 : 1);
            const std::string channels = std::to_string(count) + (count == 1 ? " channel" : " channels");
            row("Taquil written, " + channels, {written}, 1, kWrittenRecords);
            if (count > 1) {
                RecordSink* filtered = keep(std::make_unique<TaquilSink>(lib.LogDebug, name16));
                row("Taquil filtered, " + channels, {filtered}, 1, kFilteredRecords);
            }
        }

        if (options.mark) {
            // The markers look names up in a folder that stays empty, so
            // that each costs the same calls as the empty pair of index 0.
            const std::string marks = MakeFolder(temp, "marks");
            Mark(marks, "begin", 0);
            Mark(marks, "end", 0);
            for (size_t index = 0; index < rows.size(); ++index) {
                WarmUp(rows[index]);
                Run(rows[index], kMarkRecords, MarkPoint{&marks, index + 1});
            }
        } else {
            constexpr int kLineSample = 1000;
            const uint64_t floor_before = FileBytes(floor_path);
            Run(rows[0], kLineSample, MarkPoint{nullptr, 0});
            const double line_bytes = static_cast<double>(FileBytes(floor_path) - floor_before) / kLineSample;
            // Rows whose threads contend for one lock run after all the
            // others: under Wine, contention leaves later uncontended work
            // of the process slower, which would blur every row after it.
            // Each phase measures the floor again for its ratios.
            for (bool contended : {false, true}) {
                for (int round = 0; round < options.rounds; ++round) {
                    double floor_ns = 0;
                    for (Workload& w : rows) {
                        const bool is_floor = &w == &rows[0];
                        if (!is_floor && w.contended != contended) continue;
                        WarmUp(w);
                        const double ns = Run(w, w.records, MarkPoint{nullptr, 0}) * 1e9 / w.records;
                        if (is_floor) {
                            floor_ns = ns;
                            if (contended) continue;
                        }
                        w.ns_per_record.push_back(ns);
                        w.floor_ratio.push_back(ns / floor_ns);
                    }
                }
            }
            if (options.syscalls != nullptr) ReadSyscallCounts(options.syscalls, kMarkRecords, rows);
            PrintTable(rows, options.rounds, line_bytes);
            if (options.syscalls != nullptr) PrintSyscallNames(rows);
            PrintGoals(rows);
            PrintRotationRows(dll_path, temp, options.rounds);
        }

        copies.clear();
        dll.reset();
        owned.clear();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "taquil_bench: %s\n", e.what());
        status = 1;
    }
    RemoveTree(temp);
    return status;
}

}  // namespace

}  // namespace TaquilBench

int main(int argc, char** argv) { return TaquilBench::Main(argc, argv); }
