// What a channel reads its time from and writes its lines with: the
// system's unless a test sets its own, once, before the channel's first
// record (LogChannel::SetSeams).
#pragma once

#include <windows.h>

#include "channel/local_clock.h"

namespace Taquil {

// Where a record's line goes: WriteFile, or a test's stand-in for a full disk.
using FileWriter = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                 LPOVERLAPPED overlapped);

struct ChannelSeams {
    LocalClock clock = ReadSystemLocalTime;
    FileWriter write = ::WriteFile;
};

}  // namespace Taquil
