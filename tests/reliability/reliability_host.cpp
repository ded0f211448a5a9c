// A second host process for the process tests. It loads Taquil.dll from
// its own folder as any host does, and does one of:
//   write <channel> <path> <size_kb> <count> <writer> <start-event> <ready-event>
//       writes record <writer> 0, which opens its file, tells it is ready,
//       waits for the start, then writes records 1..count-1: every host
//       holds its file before any is done, so none moves the file of one
//       that is done aside (five such backups and the oldest would go)
//   crash <av|terminate> <channel> <path> <count>
//       writes records 0..count-1 of writer 0, then dies without unloading
//   hold <write|read> <file> <ready-event> <release-event>
//       holds the file open (for writing, sharing reading; or for reading,
//       sharing reading and writing but not deletion) until released
//   wait <release-event>
//       does nothing until released: a child that inherits handles
//   detach <channel> <path>
//       loads shutdown_logger.dll, which loads Taquil.dll and logs from its
//       own detach when this process ends by returning from main
//   exit <stem> <channels>
//       sets channels busy0.. to "<stem>-0".., loads exit_logger.dll, which
//       logs from its own detach, starts workers that write to every
//       channel without end, and returns from main once they are busy: the
//       process exits while workers are inside records
//   config <channel> <path>
//       sets threshold 1 and writes a debug record every 20 ms until one
//       reaches the file: the watcher applied the configuration file beside
//       this executable (exit code 0), or 50 within 10 seconds
// The exit code is 0 when every call returned 0 and the events came.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "record_lines.h"
#include "support/taquil_dll.h"

namespace {

using TaquilTest::Payload;
using TaquilTest::TaquilDll;

constexpr DWORD kEventTimeoutMs = 60000;
// A limit that the crash test never reaches: all its records in one file.
constexpr int kOneFileKb = 4096;

bool WaitFor(const char* event_name) {
    HANDLE event = OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, event_name);
    if (event == nullptr) return false;
    const bool came = WaitForSingleObject(event, kEventTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle(event);
    return came;
}

bool Signal(const char* event_name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, event_name);
    if (event == nullptr) return false;
    const bool set = SetEvent(event) != 0;
    CloseHandle(event);
    return set;
}

// Writes records first..count-1 of `writer`; returns the calls that failed.
int WriteRecords(TaquilDll& dll, const char* channel, int writer, int first, int count) {
    int failed = 0;
    for (int seq = first; seq < count; ++seq) {
        if (dll.Write(4, channel, "reliability_host.cpp", seq, "%s", Payload(writer, seq).c_str()) != 0) ++failed;
    }
    return failed;
}

int Write(char** argv) {
    TaquilDll dll;
    if (!dll.ok()) return 10;
    const char* channel = argv[0];
    dll.SetPrintOptions(channel, argv[1], std::atoi(argv[2]));
    dll.SetLogLevel(channel, 6);
    const int writer = std::atoi(argv[4]);
    if (dll.Write(4, channel, "reliability_host.cpp", 0, "%s", Payload(writer, 0).c_str()) != 0) return 12;
    // Ready, then all hosts start at once.
    if (!Signal(argv[6]) || !WaitFor(argv[5])) return 11;
    return WriteRecords(dll, channel, writer, 1, std::atoi(argv[3])) == 0 ? 0 : 12;
}

int Crash(char** argv) {
    TaquilDll dll;
    if (!dll.ok()) return 10;
    const char* channel = argv[1];
    dll.SetPrintOptions(channel, argv[2], kOneFileKb);
    dll.SetLogLevel(channel, 6);
    if (WriteRecords(dll, channel, 0, 0, std::atoi(argv[3])) != 0) return 12;
    std::fflush(nullptr);
    if (std::strcmp(argv[0], "av") == 0) {
        // Wine ends a process on an unhandled access violation; Windows
        // would show no dialog either, the error mode says so.
        SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
        *static_cast<volatile int*>(nullptr) = 1;
    }
    TerminateProcess(GetCurrentProcess(), 9);
    return 13;
}

int Hold(char** argv) {
    const bool for_writing = std::strcmp(argv[0], "write") == 0;
    HANDLE file = for_writing
                      ? CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)
                      : CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 20;
    const bool released = Signal(argv[2]) && WaitFor(argv[3]);
    CloseHandle(file);
    return released ? 0 : 21;
}

int Detach(char** argv) {
    HMODULE logger = LoadLibraryA("shutdown_logger.dll");
    if (logger == nullptr) return 40;
    using StartFn = int (*)(const char*, const char*);
    auto start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(logger, "StartLogging")));
    if (start == nullptr) return 41;
    return start(argv[0], argv[1]) == 0 ? 0 : 42;
}

constexpr int kWorkersAChannel = 4;
constexpr int kMostExitChannels = 8;

struct Worker {
    TaquilDll* dll;
    int channel;
    int number;
    std::atomic<int>* records;
};

DWORD WINAPI WriteWithoutEnd(void* argument) {
    const Worker& worker = *static_cast<Worker*>(argument);
    char channel[16];
    std::snprintf(channel, sizeof channel, "busy%d", worker.channel);
    for (int seq = 0;; ++seq) {
        worker.dll->Write(4, channel, "reliability_host.cpp", seq, "worker %d record %d end\n", worker.number, seq);
        ++*worker.records;
    }
}

int Exit(char** argv) {
    // Loaded before the logger's DLL, so detached after it.
    auto* dll = new TaquilDll;  // held to the end of the process
    if (!dll->ok()) return 10;
    const int channels = std::atoi(argv[1]);
    for (int c = 0; c < channels; ++c) {
        const std::string channel = "busy" + std::to_string(c);
        dll->SetPrintOptions(channel.c_str(), (std::string(argv[0]) + "-" + std::to_string(c)).c_str(), kOneFileKb);
        dll->SetLogLevel(channel.c_str(), 6);
    }
    HMODULE logger = LoadLibraryA("exit_logger.dll");
    if (logger == nullptr) return 40;
    using StartFn = int (*)(const char*, int);
    auto start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(logger, "StartLogging")));
    if (start == nullptr || start(argv[0], channels) != 0) return 41;
    // Counted by channel: on a loaded machine one channel's workers may
    // start late, while the others' write thousands of records.
    static std::atomic<int> records[kMostExitChannels];
    if (channels < 1 || channels > kMostExitChannels) return 44;
    for (int c = 0; c < channels; ++c) {
        for (int w = 0; w < kWorkersAChannel; ++w) {
            auto* worker = new Worker{dll, c, w, &records[c]};
            HANDLE thread = CreateThread(nullptr, 0, WriteWithoutEnd, worker, 0, nullptr);
            if (thread == nullptr) return 43;
            CloseHandle(thread);
        }
    }
    // Every worker is running and writing by then.
    for (int c = 0; c < channels; ++c) {
        while (records[c].load() < 1000 * kWorkersAChannel) Sleep(1);
    }
    return 0;
}

int Config(char** argv) {
    TaquilDll dll;
    if (!dll.ok()) return 10;
    const char* channel = argv[0];
    dll.SetPrintOptions(channel, argv[1], 0);
    dll.SetLogLevel(channel, 1);
    const std::string file = std::string(argv[1]) + ".log";
    for (int tries = 0; tries < 500; ++tries) {
        if (dll.Write(6, channel, "reliability_host.cpp", tries, "applied\n") != 0) return 12;
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(20);
    }
    return 50;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 9) return Write(argv + 2);
    if (mode == "crash" && argc == 6) return Crash(argv + 2);
    if (mode == "hold" && argc == 6) return Hold(argv + 2);
    if (mode == "wait" && argc == 3) return WaitFor(argv[2]) ? 0 : 31;
    if (mode == "detach" && argc == 4) return Detach(argv + 2);
    if (mode == "config" && argc == 4) return Config(argv + 2);
    if (mode == "exit" && argc == 4) return Exit(argv + 2);
    std::fprintf(stderr, "reliability_host: bad arguments\n");
    return 2;
}
