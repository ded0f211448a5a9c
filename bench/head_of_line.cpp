/*
 * Short records are timed one by one on a channel, first with no other writer and then while a
 * second thread keeps logging 1 MiB messages to it. Both sets gather over all rounds and are
 * reduced to medians and 99th percentiles at the end.
 */
#include "head_of_line.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <thread>
#include <vector>

#include "bench_record.h"
#include "record_sink.h"
#include "stopwatch.h"
#include "taquil_sink.h"

namespace TaquilBench {

namespace {

constexpr const char* kChannel = "headl";
constexpr size_t kLongMessageBytes = size_t{1} << 20;
constexpr int kRecordsPerRound = 5000;
constexpr int kWarmUpRecords = 100;

void LogLong(LogFn log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log(kChannel, kSourceFile, kSourceLine, format, args);
    va_end(args);
}

// Appends the microseconds of each of `count` short records to `times`.
void TimeShortRecords(TaquilSink& sink, int count, std::vector<double>& times) {
    for (int i = 0; i < count; ++i) {
        Stopwatch watch;
        sink.Write(i);
        times.push_back(watch.Seconds() * 1e6);
    }
}

// Sorts its own copy and takes the value at index q * size, held to the last one: for four values
// and q = 0.5 that is index 2, the upper of the middle two. No values give 0.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())))];
}

}  // namespace

HeadOfLineFigures MeasureHeadOfLine(TaquilTest::TaquilDll& dll, const std::string& folder, int rounds) {
    dll.SetPrintOptions(kChannel, (folder + kChannel).c_str(), kNoSizeLimitKb);
    dll.SetLogLevel(kChannel, kInfo);
    TaquilSink sink(dll.Log[kInfo], kChannel, Message::kSeven);
    const std::string long_text(kLongMessageBytes, 'x');
    std::vector<double> alone;
    std::vector<double> beside;
    std::atomic<int> long_records{0};
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> warm_up;
        // These times are thrown away, so the first records of a round don't count.
        TimeShortRecords(sink, kWarmUpRecords, warm_up);
        TimeShortRecords(sink, kRecordsPerRound, alone);

        std::atomic<bool> stop{false};
        // The counter runs on through the rounds, so the wait below is for two more messages than
        // before this one.
        const int before = long_records.load();
        std::thread writer([&] {
            while (!stop.load()) {
                LogLong(dll.Log[kInfo], "%s\n", long_text.c_str());
                long_records.fetch_add(1);
            }
        });
        // The writer is under way before the first short record.
        while (long_records.load() < before + 2) Sleep(0);
        TimeShortRecords(sink, kRecordsPerRound, beside);
        stop.store(true);
        // The join ends the writer before `stop` goes out of scope and before the next round times
        // records alone.
        writer.join();
    }
    HeadOfLineFigures f;
    f.records = static_cast<int>(alone.size());
    f.alone_median_us = Quantile(alone, 0.5);
    f.alone_p99_us = Quantile(alone, 0.99);
    f.beside_median_us = Quantile(beside, 0.5);
    f.beside_p99_us = Quantile(beside, 0.99);
    f.long_records = long_records.load();
    return f;
}

}  // namespace TaquilBench
