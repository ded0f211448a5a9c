// Reading back what a host wrote through the DLL in the JSON layout and
// with time stamps: the channel options' export by name, a JSON line's
// members with its shape checked, and the instant and offset of a stamp.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/json_checker.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {

using SetChannelOptionFn = int(__stdcall*)(const char*, int, int);

constexpr int kOptionLayout = 1;
constexpr int kLayoutClassic = 1;
constexpr int kLayoutJson = 2;
constexpr int kOptionStamps = 2;
constexpr int kStampsLocal = 1;
constexpr int kStampsWithOffset = 2;
constexpr int kStampsUtc = 3;
constexpr size_t kLineCap = 4093;
constexpr uint64_t kTicksPerMs = 10000;

// TAQUIL_SetChannelOption, found by name; null in a DLL without it.
inline SetChannelOptionFn ChannelOptionOf(const TaquilDll& dll) {
    return reinterpret_cast<SetChannelOptionFn>(
        reinterpret_cast<void*>(GetProcAddress(dll.module(), "TAQUIL_SetChannelOption")));
}

inline uint64_t UtcTicks() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// A file's lines, each with its line end.
std::vector<std::string> LinesOf(const std::string& path) { return SplitLines(ReadFile(path)); }

// A JSON line's members, with its shape checked: one object, ending in
// its one "\r\n", within the cap.
inline std::vector<JsonMember> ReadJsonLine(const std::string& line) {
    EXPECT_LE(line.size(), kLineCap);
    EXPECT_TRUE(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) << line;
    std::string error;
    std::vector<JsonMember> members = ReadJsonObject(line, error);
    EXPECT_TRUE(error.empty()) << error << " in " << line.substr(0, 300);
    return members;
}

// "2026-12-31T21:42:09.123+01:00" or "...Z": the UTC instant in ticks and
// the offset in minutes; false when the text is not of that shape.
inline bool ParseIsoTime(const std::string& text, uint64_t& utc, int& offset) {
    int year, month, day, hour, minute, second, ms;
    char zone[16] = {};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%15s", &year, &month, &day, &hour, &minute, &second,
                    &ms, zone) != 8) {
        return false;
    }
    if (text.size() != 23 + std::strlen(zone)) return false;
    if (std::strcmp(zone, "Z") == 0) {
        offset = 0;
    } else {
        int oh, om;
        if (std::strlen(zone) != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
            std::sscanf(zone + 1, "%2d:%2d", &oh, &om) != 2) {
            return false;
        }
        offset = (zone[0] == '-' ? -1 : 1) * (oh * 60 + om);
    }
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft)) return false;
    const int64_t local = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    utc = static_cast<uint64_t>(local - int64_t{offset} * 60 * 1000 * static_cast<int64_t>(kTicksPerMs));
    return true;
}

// The stamp of a classic line, "[2026-12-31T21:42:09:123+01:00 ...": its
// ISO form, the milliseconds' colon made a point.
inline std::string IsoOfClassic(const std::string& line) {
    const size_t end = line.find(' ');
    if (line.empty() || line[0] != '[' || end == std::string::npos || end < 24) return "";
    std::string iso = line.substr(1, end - 1);
    iso[19] = '.';
    return iso;
}

}  // namespace TaquilTest
