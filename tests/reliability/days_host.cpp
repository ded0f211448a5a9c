// A host for the tests of days, limits and ages: it loads Taquil.dll from
// its own folder as any host does, gives channel "days" the options a
// deployment that ships its files sets, and writes records.
//   days_host <path> <size_kb> <backups> <naming> <max_age_days> <records> <tag> <wait_ms> <run_ms>
// The channel writes JSON lines stamped with their offset, with daily
// turnover on; record i's message is DaysMessage(tag, i). The host writes
// record 0, which opens the channel's file, waits wait_ms, then writes the
// rest; with run_ms > 0 it goes on, a record every few milliseconds, until
// run_ms have passed since the wait (the records asked for at least). It
// prints the number of records written. The exit code is 0 when every call
// returned 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "days_records.h"
#include "support/taquil_dll.h"
#include "taquil.h"

namespace {

constexpr DWORD kPaceMs = 3;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "days_host: bad arguments\n");
        return 2;
    }
    TaquilTest::TaquilDll dll;
    if (!dll.ok()) return 10;
    const char* channel = "days";
    const int records = std::atoi(argv[6]);
    const char* tag = argv[7];
    const DWORD wait_ms = static_cast<DWORD>(std::atoi(argv[8]));
    const DWORD run_ms = static_cast<DWORD>(std::atoi(argv[9]));
    int failed = 0;
    failed += dll.SetPrintOptions(channel, argv[1], std::atoi(argv[2])) != 0;
    failed += dll.SetFileOptions(channel, std::atoi(argv[3]), std::atoi(argv[4])) != 0;
    failed += dll.SetChannelOption(channel, TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_JSON) != 0;
    failed += dll.SetChannelOption(channel, TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL_WITH_OFFSET) != 0;
    failed += dll.SetChannelOption(channel, TAQUIL_OPTION_DAILY_WITH_LIMIT, 1) != 0;
    failed += dll.SetChannelOption(channel, TAQUIL_OPTION_MAX_AGE_DAYS, std::atoi(argv[5])) != 0;
    failed += dll.SetLogLevel(channel, TAQUIL_LEVEL_INFO) != 0;
    auto write = [&](int index) {
        const std::string message = TaquilTest::DaysMessage(tag, index);
        failed += dll.Write(TAQUIL_LEVEL_INFO, channel, "days_host.cpp", index, "%s\n", message.c_str()) != 0;
    };
    write(0);
    Sleep(wait_ms);
    const DWORD start = GetTickCount();
    int written = 1;
    while (written < records || (run_ms > 0 && GetTickCount() - start < run_ms)) {
        write(written++);
        if (run_ms > 0) Sleep(kPaceMs);
    }
    std::printf("%d\n", written);
    return failed == 0 ? 0 : 12;
}
