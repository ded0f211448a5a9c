// Many threads on one channel through Taquil.dll's exports: the time a
// record takes, all threads together, at each thread count, and the
// throughput set against one thread's of the same run. Every count is
// measured in each round, in turn, on a channel and file of its own.
// Prints a table; it never fails on a slow machine.
//
//   taquil_thread_bench [--rounds N] [--records N] [COUNT...]
//       timing rounds over the thread counts (by default 1 2 4 8 12 14 15
//       16 24 32)
//   taquil_thread_bench --mark [--records N] [COUNT...]
//       one pass of each count between two markers, names looked up in an
//       empty folder ("taquil-threads-mark-begin-COUNT", "...-end-COUNT"),
//       for bench/thread_count.sh to count the system calls between them
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace {

using TaquilTest::MakeFolder;
using TaquilTest::MakeTempFolder;
using TaquilTest::RemoveTree;
using TaquilTest::TaquilDll;

constexpr int kDefaultRounds = 5;
constexpr int kDefaultRecords = 40000;
// Large enough that no count's file turns over.
constexpr int kNoTurnoverKb = 1048576;

struct Options {
    int rounds = kDefaultRounds;
    int records = kDefaultRecords;
    bool mark = false;
    std::vector<int> counts;
};

void Mark(const std::string& folder, const char* edge, int count) {
    char name[64];
    std::snprintf(name, sizeof name, "taquil-threads-mark-%s-%d", edge, count);
    GetFileAttributesA((folder + name).c_str());
}

// Seconds for `records` records shared out over `threads` threads, from the
// moment all are ready until the last is written.
double Run(TaquilDll& dll, const std::string& folder, int threads, int records, int round, const std::string* marks) {
    const std::string channel = "t" + std::to_string(threads) + "r" + std::to_string(round);
    dll.SetPrintOptions(channel.c_str(), (folder + channel).c_str(), kNoTurnoverKb);
    dll.SetLogLevel(channel.c_str(), 6);
    dll.Write(4, channel.c_str(), "thread_count.cpp", 1, "opens the file\n");

    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ready{0};
    std::atomic<int> running{threads};
    LARGE_INTEGER begin = {};
    LARGE_INTEGER end = {};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const int share = records / threads + (t < records % threads ? 1 : 0);
        workers.emplace_back([&, t, share] {
            ++ready;
            WaitForSingleObject(start, INFINITE);
            for (int i = 0; i < share; ++i) {
                dll.Write(4, channel.c_str(), "thread_count.cpp", 42, "order %d accepted from w%d: %s, %u items\n", i,
                          t, "customer", static_cast<unsigned>(i * 3));
            }
            if (--running == 0) {
                QueryPerformanceCounter(&end);
                if (marks != nullptr) Mark(*marks, "end", threads);
            }
        });
    }
    while (ready.load() < threads) Sleep(1);
    // The threads are asleep on the event by now.
    Sleep(20);
    if (marks != nullptr) Mark(*marks, "begin", threads);
    QueryPerformanceCounter(&begin);
    SetEvent(start);
    for (std::thread& worker : workers) worker.join();
    CloseHandle(start);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
            options.records = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--mark") == 0) {
            options.mark = true;
        } else if (std::atoi(argv[i]) > 0) {
            options.counts.push_back(std::atoi(argv[i]));
        } else {
            std::fprintf(stderr, "usage: taquil_thread_bench [--rounds N] [--records N] [--mark] [COUNT...]\n");
            return 2;
        }
    }
    if (options.counts.empty()) options.counts = {1, 2, 4, 8, 12, 14, 15, 16, 24, 32};
    if (std::find(options.counts.begin(), options.counts.end(), 1) == options.counts.end()) {
        options.counts.insert(options.counts.begin(), 1);
    }

    TaquilDll dll;
    if (!dll.ok()) {
        std::fprintf(stderr, "%s\n", dll.error().c_str());
        return 1;
    }
    const std::string temp = MakeTempFolder("taquil-threads");
    const std::string files = MakeFolder(temp, "files");

    if (options.mark) {
        // The markers look names up in a folder that stays empty, so that
        // each lookup is one cheap call.
        const std::string marks = MakeFolder(temp, "marks");
        for (int count : options.counts) Run(dll, files, count, options.records, 0, &marks);
        RemoveTree(temp);
        return 0;
    }

    std::vector<std::vector<double>> ns(options.counts.size());
    for (int round = 0; round < options.rounds; ++round) {
        for (size_t c = 0; c < options.counts.size(); ++c) {
            ns[c].push_back(Run(dll, files, options.counts[c], options.records, round, nullptr) * 1e9 /
                            options.records);
        }
    }
    RemoveTree(temp);

    const size_t one = static_cast<size_t>(std::find(options.counts.begin(), options.counts.end(), 1) -
                                           options.counts.begin());
    const double alone = Median(ns[one]);
    std::printf("%d records a count, median of %d rounds; throughput against one thread's of this run\n\n",
                options.records, options.rounds);
    std::printf("| threads | ns a record | throughput / one thread's | lowest round |\n");
    std::printf("|---:|---:|---:|---:|\n");
    for (size_t c = 0; c < options.counts.size(); ++c) {
        const double median = Median(ns[c]);
        const double slowest = *std::max_element(ns[c].begin(), ns[c].end());
        std::printf("| %d | %.0f | %.2f | %.2f |\n", options.counts[c], median, alone / median, alone / slowest);
    }
    return 0;
}
