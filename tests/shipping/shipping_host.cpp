// The host whose logs a real agent ships. It loads Taquil.dll from its own
// folder as any host does and writes numbered records from several threads:
//   shipping_host <channel> <path> <size_kb> <writers> <records> <rate> <backups> <naming> <layout>
// Each of `writers` threads writes `records` records, together `rate`
// records a second (0: as fast as they can). With `backups` or `naming`
// not 0 it first calls TAQUIL_SetFileOptions, looked up by name; a DLL
// without that export gives exit code 77 (the test is then skipped).
// `layout` 2 sets the channel's JSON Lines layout with
// TAQUIL_SetChannelOption, looked up by name (a DLL without it fails);
// 1 leaves the classic one. It prints the ANSI code page, in which the
// test reads the message's bytes. Record `seq` of writer `w` has the
// message
//   w<w> s<seq> <padding><tab><e9><fc><df>|
// and a line end: a tab, which a collector must not escape, and bytes of
// the ANSI code page ("éüß" in 1252), which must come as they are.
// check_records.awk rebuilds the padding from the two numbers, so a line
// cut short or run into another never passes. Its line
// number in the header is `seq` too. Exit code 0 when every call returned 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/taquil_dll.h"

namespace {

using SetFileOptionsFn = int(__stdcall*)(const char*, int, int);
using SetChannelOptionFn = int(__stdcall*)(const char*, int, int);

constexpr int kSkipped = 77;
constexpr int kInfo = 4;
constexpr int kOptionLayout = 1;
constexpr int kLayoutClassic = 1;
// Every 97th record is long, near the line's 4093 bytes, so that an agent's
// message size limit shows; the others vary from 0 to 60 characters.
constexpr int kLongEvery = 97;
constexpr size_t kLongPadding = 3900;
constexpr size_t kShortPaddingRange = 61;

std::string Message(int writer, int seq) {
    const size_t length = seq % kLongEvery == kLongEvery - 1
                              ? kLongPadding
                              : static_cast<size_t>(seq * 7 + writer) % kShortPaddingRange;
    std::string text = "w" + std::to_string(writer) + " s" + std::to_string(seq) + " ";
    text.append(length, static_cast<char>('a' + (writer + seq) % 26));
    return text + "\t\xe9\xfc\xdf|\n";
}

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Writes the records of one writer, record i not before start + i * interval;
// returns the calls that failed.
int WriteRecords(TaquilTest::TaquilDll& dll, const char* channel, int writer, int records, double interval,
                 double start) {
    int failed = 0;
    for (int seq = 0; seq < records; ++seq) {
        const double wait = start + seq * interval - Seconds();
        if (wait > 0) Sleep(static_cast<DWORD>(wait * 1000));
        if (dll.Write(kInfo, channel, "shipping_host.cpp", seq, "%s", Message(writer, seq).c_str()) != 0) ++failed;
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "shipping_host: bad arguments\n");
        return 2;
    }
    const char* channel = argv[1];
    const char* path = argv[2];
    const int size_kb = std::atoi(argv[3]);
    const int writers = std::atoi(argv[4]);
    const int records = std::atoi(argv[5]);
    const int rate = std::atoi(argv[6]);
    const int backups = std::atoi(argv[7]);
    const int naming = std::atoi(argv[8]);
    const int layout = std::atoi(argv[9]);

    TaquilTest::TaquilDll dll;
    if (!dll.ok()) {
        std::fprintf(stderr, "shipping_host: %s\n", dll.error().c_str());
        return 10;
    }
    if (dll.SetPrintOptions(channel, path, size_kb) != 0) return 11;
    if (backups != 0 || naming != 0) {
        auto set_file_options = reinterpret_cast<SetFileOptionsFn>(
            reinterpret_cast<void*>(GetProcAddress(dll.module(), "TAQUIL_SetFileOptions")));
        if (set_file_options == nullptr) {
            std::printf("Taquil.dll does not export TAQUIL_SetFileOptions\n");
            return kSkipped;
        }
        if (set_file_options(channel, backups, naming) != 0) return 11;
    }
    if (layout != kLayoutClassic) {
        auto set_channel_option = reinterpret_cast<SetChannelOptionFn>(
            reinterpret_cast<void*>(GetProcAddress(dll.module(), "TAQUIL_SetChannelOption")));
        if (set_channel_option == nullptr) {
            std::printf("shipping_host: Taquil.dll does not export TAQUIL_SetChannelOption\n");
            return 13;
        }
        if (set_channel_option(channel, kOptionLayout, layout) != 0) return 11;
    }
    if (dll.SetLogLevel(channel, kInfo) != 0) return 11;
    std::printf("shipping_host: code page %u\n", GetACP());
    std::fflush(stdout);

    const double interval = rate > 0 ? static_cast<double>(writers) / rate : 0;
    const double start = Seconds();
    std::vector<int> failed(static_cast<size_t>(writers));
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] { failed[w] = WriteRecords(dll, channel, w, records, interval, start); });
    }
    for (std::thread& thread : threads) thread.join();
    std::printf("shipping_host: %d records in %.2f s\n", writers * records, Seconds() - start);
    for (int f : failed) {
        if (f != 0) return 12;
    }
    return 0;
}
