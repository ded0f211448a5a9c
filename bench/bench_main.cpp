// The benchmark: the cost of one record through Taquil.dll's exports, set
// against one WriteFile of the same bytes (the least a logger that writes
// each record with one call can cost), the floor of a plain logger and
// spdlog with a flush per record; the rotation's calls and the memory of a
// channel. Everything is measured in one process, in interleaved rounds.
// Prints Markdown tables; it never fails on a slow machine.
//
//   taquil_bench [--rounds N] [--syscalls FILE]   timing rounds, the tables
//   taquil_bench --mark                           one pass between markers,
//                                                 for scripts/bench.sh to
//                                                 count system calls
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "floor_sink.h"
#include "formatter_sink.h"
#include "head_of_line.h"
#include "memory_rows.h"
#include "record_sink.h"
#include "report.h"
#include "rotation_rows.h"
#include "row_names.h"
#include "spdlog_sink.h"
#include "support/test_files.h"
#include "taquil_sink.h"
#include "workload.h"
#include "write_file_sink.h"

namespace TaquilBench {

namespace {

using TaquilTest::MakeFolder;
using TaquilTest::MakeTempFolder;
using TaquilTest::RemoveTree;

constexpr int kDefaultRounds = 7;
constexpr int kWrittenRecords = 20000;
constexpr int kFilteredRecords = 1000000;
constexpr int kFormattedRecords = 200000;
constexpr int kThreadedRecords = 40000;
constexpr int kRotationRecords = 100;
constexpr int kHeadOfLineRounds = 3;
// Records between the markers of a counting pass (fewer for a row that
// measures fewer): enough to hold ten rotations at the default limit.
constexpr int kMarkRecords = 2000;
// The order of the rows in each round, the same in every run.
constexpr unsigned kShuffleSeed = 20240305;
// Rows are measured in groups, each in rounds of its own, so that the rows
// of a ratio run within a second or so of each other: what writes a file,
// what stays in memory, the rotation, and last the rows whose threads
// contend for one lock (see MeasureRounds).
constexpr int kWritten = 0;
constexpr int kInMemory = 1;
constexpr int kRotation = 2;
constexpr int kContended = 3;
// A row measured against no other: its ratio would say nothing.
constexpr const char* kNoBase = "";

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
        seconds += Run(w, std::max(1, w.records / 10), MarkPoint{nullptr, 0});
    } while (seconds < kWarmUpSeconds);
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

// A copy of Taquil.dll under another name loads as a library of its own,
// with its own registry: the growth rows get registries of a known size.
std::unique_ptr<TaquilDll> LoadCopy(const std::string& dll, const std::string& folder, const char* name) {
    const std::string copy = folder + name;
    if (!CopyFileTo(dll, copy)) throw std::runtime_error("cannot copy Taquil.dll to " + copy);
    return LoadTaquil(copy);
}

// Gives a registry `count` channels in all, the ones already named included.
void AddChannels(TaquilDll& dll, int count, int existing) {
    for (int i = existing; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "other.%05d", i);
        dll.SetLogLevel(name, kInfo);
    }
}

// The rows, the sinks they write into and the libraries those live in.
class Bench {
public:
    Bench(const std::string& dll_path, const std::string& temp) : dll_path_(dll_path), temp_(temp) {}

    std::vector<Workload>& rows() { return rows_; }
    TaquilDll& dll() { return *dll_; }
    const std::string& temp() const { return temp_; }

    RecordSink* Keep(std::unique_ptr<RecordSink> sink) {
        owned.push_back(std::move(sink));
        return owned.back().get();
    }

    // Adds a row measured against the base row named `base`: itself when
    // null (the row is a base), none when kNoBase.
    Workload& Row(std::string name, std::vector<RecordSink*> sinks, int records, const char* base,
                  int threads = 1, int group = kWritten) {
        Workload w;
        w.name = std::move(name);
        w.sinks = std::move(sinks);
        w.threads = threads;
        w.records = records;
        w.group = group;
        w.mark_records = std::min(kMarkRecords, records);
        w.base = base == kNoBase ? kNoBaseRow : rows_.size();
        for (size_t i = 0; base != nullptr && i < rows_.size(); ++i) {
            if (rows_[i].name == base) w.base = i;
        }
        rows_.push_back(std::move(w));
        return rows_.back();
    }

    RecordSink* Channel(TaquilDll& lib, const std::string& name, const std::string& folder, int size_kb,
                        Message message) {
        lib.SetPrintOptions(name.c_str(), (folder + name).c_str(), size_kb);
        lib.SetLogLevel(name.c_str(), kInfo);
        return Keep(std::make_unique<TaquilSink>(lib.Log[kInfo], name, message));
    }

    void AddRows();
    // Lines of each message, as the floor and the WriteFile rows write them.
    std::string LineBytes() const;

    std::unique_ptr<RotationRows> rotation;
    size_t rotation_first = 0;  // the index of rotation's first row

private:
    void AddMessageRows(Message message, const char* write_file, const char* floor, const char* written);
    void AddThreadRows();
    void AddGrowthRows();

    std::string dll_path_;
    std::string temp_;
    std::vector<Workload> rows_;
    std::vector<std::unique_ptr<RecordSink>> owned;
    std::unique_ptr<TaquilDll> dll_;
    std::vector<std::unique_ptr<TaquilDll>> copies;
    std::string line_bytes_;
};

// A floor row only where `floor` names one.
void Bench::AddMessageRows(Message message, const char* write_file, const char* floor, const char* written) {
    const std::string file = std::to_string(static_cast<int>(message));
    const std::string line = FloorSink::Line(message, 0);
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%s%s %zu bytes", line_bytes_.empty() ? "Lines of " : ", ",
                  MessageName(message), line.size());
    line_bytes_ += bytes;
    Row(write_file, {Keep(std::make_unique<WriteFileSink>(temp_ + "write" + file + ".log", line))}, kWrittenRecords,
        nullptr)
        .summary = true;
    if (floor != nullptr) {
        Row(floor, {Keep(std::make_unique<FloorSink>(temp_ + "floor" + file + ".log", message))}, kWrittenRecords,
            write_file)
            .summary = true;
    }
    Row(written, {Channel(*dll_, "plai" + file, temp_, kNoSizeLimitKb, message)}, kWrittenRecords, write_file)
        .summary = true;
}

void Bench::AddRows() {
    dll_ = LoadTaquil(dll_path_);
    // Channel names of five characters, like the floor's, so that every
    // line of a message has the same length.
    AddMessageRows(Message::kThree, kWriteFile3, kFloor3, kWritten3);
    AddMessageRows(Message::kSeven, kWriteFile7, kFloor7, kWritten7);
    AddMessageRows(Message::kFixed, kWriteFileFixed, nullptr, kWrittenFixed);
    AddMessageRows(Message::kPointer, kWriteFilePointer, nullptr, kWrittenPointer);
    AddMessageRows(Message::kSixtyFour, kWriteFile64, nullptr, kWritten64);
    Row(kWritten7Sized, {Channel(*dll_, "sized", temp_, 1024 * 1024, Message::kSeven)}, kWrittenRecords, kWriteFile7);
    Row(kWritten7Rotating, {Channel(*dll_, "rotat", temp_, 20, Message::kSeven)}, kWrittenRecords, kWriteFile7)
        .summary = true;

    Row("call alone: an empty stdcall function",
        {Keep(std::make_unique<TaquilSink>(EmptyLog, "empty", Message::kSeven))}, kFilteredRecords, kWriteFile7, 1,
        kInMemory);
    for (size_t length : {5, 16, 64, 256}) {
        const std::string name = length == 5 ? "filt5" : std::string(length, static_cast<char>('a' + length % 26));
        dll_->SetLogLevel(name.c_str(), kInfo);
        Row(kFilteredPrefix + std::to_string(length),
            {Keep(std::make_unique<TaquilSink>(dll_->Log[kDebug], name, Message::kSeven))}, kFilteredRecords,
            kWriteFile7, 1, kInMemory)
            .summary = length >= 64;
    }

    // The message formatter alone, each message through msvcrt's _vsnprintf
    // and MinGW's own vsnprintf.
    for (int input = 0; input < 3; ++input) {
        const Message message = input == 0 ? Message::kThree : Message::kSeven;
        const bool floating = input == 2;
        const std::string what = floating ? "floats" : MessageName(message);
        for (bool msvcrt : {true, false}) {
            const std::string name = std::string(msvcrt ? "formatter msvcrt _vsnprintf, " : "formatter MinGW vsnprintf, ") + what;
            Row(name, {Keep(std::make_unique<FormatterSink>(msvcrt ? MsvcrtFormatter() : MingwFormatter(), message, floating))},
                kFormattedRecords, kWriteFile7, 1, kInMemory)
                .summary = input == 1;
        }
    }

    RecordSink* spdlog_st = Keep(MakeSpdlogSink(temp_ + "spdst.log", false, Message::kSeven));
    if (spdlog_st != nullptr) {
        Row(kSpdlogSt, {spdlog_st}, kWrittenRecords, kWriteFile7).summary = true;
        Row(kSpdlogMt, {Keep(MakeSpdlogSink(temp_ + "spdmt.log", true, Message::kSeven))}, kWrittenRecords,
            kWriteFile7);
    }

    AddGrowthRows();

    rotation = std::make_unique<RotationRows>(dll_path_, temp_);
    rotation_first = rows_.size();
    for (RotationRows::Row& r : rotation->rows()) Row(r.name, {r.sink.get()}, kRotationRecords, kNoBase, 1, kRotation);

    AddThreadRows();
}

void Bench::AddGrowthRows() {
    const std::string name16(16, 'f');
    for (int count : {1, 100, 10000}) {
        char file[32];
        std::snprintf(file, sizeof file, "TaquilGrow%d.dll", count);
        copies.push_back(LoadCopy(dll_path_, temp_, file));
        TaquilDll& lib = *copies.back();
        char name[8];
        std::snprintf(name, sizeof name, "g%04d", count % 10000);
        RecordSink* written = Channel(lib, name, temp_, kNoSizeLimitKb, Message::kSeven);
        if (count > 1) lib.SetLogLevel(name16.c_str(), kInfo);
        AddChannels(lib, count, count > 1 ? 2 : 1);
        const std::string channels = std::to_string(count) + (count == 1 ? " channel" : " channels");
        Row(kGrowthWrittenPrefix + channels, {written}, kWrittenRecords, kWriteFile7);
        if (count > 1) {
            RecordSink* filtered = Keep(std::make_unique<TaquilSink>(lib.Log[kDebug], name16, Message::kSeven));
            Row(kGrowthFilteredPrefix + channels, {filtered}, kFilteredRecords, kWriteFile7, 1, kInMemory);
        }
    }
}

void Bench::AddThreadRows() {
    // What the platform itself gives four writers on four files.
    std::vector<RecordSink*> four_floors;
    for (int t = 0; t < 4; ++t) {
        four_floors.push_back(
            Keep(std::make_unique<FloorSink>(temp_ + "floor4-" + std::to_string(t) + ".log", Message::kSeven)));
    }
    Row(kFloorFourFiles, four_floors, kThreadedRecords, kWriteFile7, 4);
    std::vector<RecordSink*> four;
    for (int t = 0; t < 4; ++t) {
        four.push_back(Channel(*dll_, "thrd" + std::to_string(t), temp_, kNoSizeLimitKb, Message::kSeven));
    }
    Row(kFourChannels, four, kThreadedRecords, kWriteFile7, 4).summary = true;

    // One channel shared by more and more threads, beside one thread alone
    // on it and one WriteFile, in rounds of their own.
    Row(kThreadsWriteFile7,
        {Keep(std::make_unique<WriteFileSink>(temp_ + "write7t.log", FloorSink::Line(Message::kSeven, 0)))},
        kThreadedRecords, nullptr, 1, kContended);
    RecordSink* shared_channel = Channel(*dll_, "share", temp_, kNoSizeLimitKb, Message::kSeven);
    Row(kOneThread, {shared_channel}, kThreadedRecords, kThreadsWriteFile7, 1, kContended).summary = true;
    for (int threads : {2, 4, 8, 16}) {
        Row(kThreadsPrefix + std::to_string(threads) + kThreadsSuffix, {shared_channel}, kThreadedRecords,
            kThreadsWriteFile7, threads, kContended)
            .summary = true;
    }
    RecordSink* shared_spdlog = Keep(MakeSpdlogSink(temp_ + "spd4t.log", true, Message::kSeven));
    if (shared_spdlog != nullptr) {
        Row(kSpdlogFourThreads, {shared_spdlog}, kThreadedRecords, kThreadsWriteFile7, 4, kContended).summary = true;
    }
}

std::string Bench::LineBytes() const { return line_bytes_; }

// Each round runs every row of a group once, in an order of its own.
void MeasureRounds(std::vector<Workload>& rows, int rounds) {
    std::mt19937 shuffle(kShuffleSeed);
    // Under Wine, threads contending for one lock leave later uncontended
    // work of the process slower for a while (filtered records took twice
    // as long after them), which would blur every row measured after them:
    // their rows come last.
    for (int group : {kWritten, kInMemory, kRotation, kContended}) {
        std::vector<size_t> order;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].group == group) order.push_back(i);
        }
        for (int round = 0; round < rounds; ++round) {
            std::shuffle(order.begin(), order.end(), shuffle);
            for (size_t i : order) {
                Workload& w = rows[i];
                WarmUp(w);
                w.ns_per_record.push_back(Run(w, w.records, MarkPoint{nullptr, 0}) * 1e9 / w.records);
            }
        }
    }
    for (Workload& w : rows) {
        if (w.base == kNoBaseRow) continue;
        const Workload& base = rows[w.base];
        for (size_t r = 0; r < w.ns_per_record.size() && r < base.ns_per_record.size(); ++r) {
            w.base_ratio.push_back(w.ns_per_record[r] / base.ns_per_record[r]);
        }
    }
}

int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const std::string dll_path = TaquilTest::ExecutableDirectory() + "Taquil.dll";
    const std::string temp = MakeTempFolder("taquil-bench");
    int status = 0;
    try {
        Bench bench(dll_path, temp);
        bench.AddRows();
        std::vector<Workload>& rows = bench.rows();
        if (options.mark) {
            // The markers look names up in a folder that stays empty, so
            // that each costs the same calls as the empty pair of index 0.
            const std::string marks = MakeFolder(temp, "marks");
            Mark(marks, "begin", 0);
            Mark(marks, "end", 0);
            for (size_t index = 0; index < rows.size(); ++index) {
                WarmUp(rows[index]);
                Run(rows[index], rows[index].mark_records, MarkPoint{&marks, index + 1});
            }
        } else {
            Figures figures;
            figures.memory = MeasureChannelMemory(dll_path, temp);
            bench.rotation->CountCalls(kRotationRecords);
            figures.rotation_counted = bench.rotation->counting();
            for (size_t r = 1; r < bench.rotation->rows().size(); ++r) {
                figures.rotations.push_back({bench.rotation_first + r, bench.rotation_first, bench.rotation->calls(r)});
            }
            MeasureRounds(rows, options.rounds);
            // Two threads on one channel, like the contended rows: last.
            figures.head_of_line = MeasureHeadOfLine(bench.dll(), bench.temp(), kHeadOfLineRounds);
            if (options.syscalls != nullptr) ReadSyscallCounts(options.syscalls, rows);
            figures.rows = rows;
            figures.rounds = options.rounds;
            figures.line_bytes = bench.LineBytes();
            PrintReport(figures);
        }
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
