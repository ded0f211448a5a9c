/*
 * Measures what a channel costs in memory by taking differences between snapshots: one after the
 * first channel is configured, one after 10,000 more, and one after the first record in 1,000 of
 * those. Each snapshot pairs the process's committed private pages with its busy heap blocks. Both
 * count the whole process, so anything else allocated between two snapshots would end up in the
 * per-channel figures.
 */
#include "memory_rows.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "support/test_files.h"
#include "taquil_sink.h"

namespace TaquilBench {

namespace {

constexpr int kChannels = 10000;
constexpr int kWrittenChannels = 1000;
constexpr size_t kPathCharacters = 40;
constexpr int kMaxHeaps = 256;

size_t CommittedPrivateBytes() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t total = 0;
    auto* address = static_cast<BYTE*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region) != 0) {
        // Reserved address space and mapped files or images are left out; only committed private
        // pages count.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        // Steps by whole regions from the region's base; the walk ends when VirtualQuery fails or
        // the highest application address is reached.
        address = static_cast<BYTE*>(region.BaseAddress) + region.RegionSize;
    }
    return total;
}

size_t HeapBytesInUse() {
    HANDLE heaps[kMaxHeaps];
    const DWORD count = GetProcessHeaps(kMaxHeaps, heaps);
    size_t total = 0;
    for (DWORD h = 0; h < count && h < kMaxHeaps; ++h) {
        // The lock keeps other threads from changing the heap during the walk; a heap that cannot
        // be locked is left out of the total.
        if (!HeapLock(heaps[h])) continue;
        // A zeroed entry, whose lpData is null, tells HeapWalk to start at the first block.
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[h], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
        }
        HeapUnlock(heaps[h]);
    }
    return total;
}

struct Usage {
    double committed;
    double heap;
};

Usage Now() { return {static_cast<double>(CommittedPrivateBytes()), static_cast<double>(HeapBytesInUse())}; }

void ChannelName(int i, char (&name)[16]) { std::snprintf(name, sizeof name, "mem.%05d", i); }

// The folder, the channel's number, and letters to 40 characters.
std::string ChannelPath(const std::string& root, int i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    std::string path = root + number;
    path.resize(kPathCharacters, 'p');
    return path;
}

void Info(LogFn log, const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log(channel, "memory_rows.cpp", 1, format, args);
    va_end(args);
}

}  // namespace

MemoryFigures MeasureChannelMemory(const std::string& dll_path, const std::string& temp) {
    // A folder at the root of the temporary folder's drive, so that every
    // path is 40 characters however deep the temporary folder lies.
    char folder[32];
    std::snprintf(folder, sizeof folder, "%.3staquil-mem-%lu\\", temp.c_str(), GetCurrentProcessId());
    const std::string root(folder);
    // Leaves room for five digits and at least three letters.
    if (root.size() + 8 > kPathCharacters) throw std::runtime_error("memory folder too long: " + root);
    CreateDirectoryA(root.c_str(), nullptr);

    const std::string copy = temp + "TaquilMemory.dll";
    if (!CopyFileTo(dll_path, copy)) throw std::runtime_error("cannot copy Taquil.dll to " + copy);
    MemoryFigures figures;
    figures.channels = kChannels;
    figures.path_characters = static_cast<int>(kPathCharacters);
    figures.written_channels = kWrittenChannels;
    {
        std::unique_ptr<TaquilDll> dll = LoadTaquil(copy);
        // Paths made beforehand: the figures hold only the DLL's memory.
        std::vector<std::string> paths;
        // One path more than kChannels, for channel 0, which is configured before the first
        // snapshot and is in no figure.
        for (int i = 0; i <= kChannels; ++i) paths.push_back(ChannelPath(root, i));
        auto configure = [&](int i) {
            char name[16];
            ChannelName(i, name);
            dll->SetPrintOptions(name, paths[static_cast<size_t>(i)].c_str(), 100);
            dll->SetLogLevel(name, kInfo);
        };
        // The registry's first allocations come with its first channel.
        configure(0);
        const Usage before = Now();
        for (int i = 1; i <= kChannels; ++i) configure(i);
        const Usage configured = Now();
        for (int i = 1; i <= kWrittenChannels; ++i) {
            char name[16];
            ChannelName(i, name);
            Info(dll->Log[kInfo], name, "first record %d\n", i);
        }
        const Usage written = Now();
        const std::string last = paths[kWrittenChannels] + ".log";
        // Shows that the records really reached files; otherwise the first-record figures would
        // describe nothing.
        if (!TaquilTest::FileExists(last)) throw std::runtime_error("the first records wrote no file " + last);
        figures.committed_per_channel = (configured.committed - before.committed) / kChannels;
        figures.heap_per_channel = (configured.heap - before.heap) / kChannels;
        figures.committed_per_first_record = (written.committed - configured.committed) / kWrittenChannels;
        figures.heap_per_first_record = (written.heap - configured.heap) / kWrittenChannels;
    }
    TaquilTest::RemoveTree(root);
    return figures;
}

}  // namespace TaquilBench
