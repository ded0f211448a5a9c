/*
 * Times a run of records written into a workload's sinks, on the calling thread or on several, and
 * brackets the timed span with marks for the trace. With several threads, each counts itself ready
 * and waits at one event; the caller then places the first mark, restarts the clock and opens the
 * gate. The last thread to finish takes the time and frees the others, and the caller reads the
 * result after joining them.
 */
#include "workload.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "stopwatch.h"

namespace TaquilBench {

void Mark(const std::string& folder, const char* edge, size_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "taquil-bench-mark-%s-%u", edge, static_cast<unsigned>(index));
    GetFileAttributesA((folder + name).c_str());
}

double Run(const Workload& w, int records, MarkPoint mark) {
    if (w.threads == 1) {
        RecordSink* sink = w.sinks[0];
        if (mark.folder != nullptr) Mark(*mark.folder, "begin", mark.index);
        Stopwatch watch;
        for (int i = 0; i < records; ++i) sink->Write(i);
        const double seconds = watch.Seconds();
        if (mark.folder != nullptr) Mark(*mark.folder, "end", mark.index);
        return seconds;
    }

    // A blocked thread's wait is long under way when the gate opens.
    constexpr DWORD kSettleMs = 20;
    // Manual-reset events stay set, so one SetEvent frees all waiters and also a thread that
    // begins to wait later.
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ready{0};
    std::atomic<int> running{w.threads};
    Stopwatch watch;
    double seconds = 0;
    std::vector<std::thread> threads;
    // Whole division: 100 records over 3 threads make 33 each, 99 in all.
    const int each = records / w.threads;
    for (int t = 0; t < w.threads; ++t) {
        RecordSink* sink = w.sinks[static_cast<size_t>(t) % w.sinks.size()];
        threads.emplace_back([&, sink] {
            ready.fetch_add(1);
            WaitForSingleObject(start, INFINITE);
            for (int i = 0; i < each; ++i) sink->Write(i);
            if (running.fetch_sub(1) == 1) {
                seconds = watch.Seconds();
                if (mark.folder != nullptr) Mark(*mark.folder, "end", mark.index);
                SetEvent(done);
            } else {
                WaitForSingleObject(done, INFINITE);
            }
        });
    }
    while (ready.load() < w.threads) Sleep(1);
    Sleep(kSettleMs);
    if (mark.folder != nullptr) Mark(*mark.folder, "begin", mark.index);
    watch = Stopwatch();
    SetEvent(start);
    for (std::thread& thread : threads) thread.join();
    CloseHandle(done);
    CloseHandle(start);
    return seconds;
}

}  // namespace TaquilBench
