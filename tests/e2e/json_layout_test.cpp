// The JSON layout and the time stamps through the DLL, as a host sets and
// writes them: hostile messages read back with a strict JSON reader, and
// the offsets of hosts run under zones of their own (Wine takes the zone
// from TZ): a half-hour zone, and a zone whose change of offset falls
// within the run. The channel options are set through the export by name.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/json_checker.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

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

SetChannelOptionFn ChannelOptionOf(const TaquilDll& dll) {
    return reinterpret_cast<SetChannelOptionFn>(
        reinterpret_cast<void*>(GetProcAddress(dll.module(), "TAQUIL_SetChannelOption")));
}

uint64_t UtcTicks() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The UTF-8 of the host's bytes as the process's ANSI code page reads
// them one character at a time, U+FFFD for what it cannot map.
std::string Utf8OfAnsi(const std::string& bytes) {
    std::wstring wide;
    for (size_t i = 0; i < bytes.size();) {
        wchar_t c[2];
        const bool pair = i + 1 < bytes.size() && IsDBCSLeadByte(static_cast<BYTE>(bytes[i]));
        if (pair && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data() + i, 2, c, 2) == 1) {
            wide += c[0];
            i += 2;
        } else if (!pair && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data() + i, 1, c, 2) == 1) {
            wide += c[0];
            i += 1;
        } else {
            wide += L'\xFFFD';
            i += 1;
        }
    }
    if (wide.empty()) return "";
    std::string out(wide.size() * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A file's lines, each with its line end.
std::vector<std::string> LinesOf(const std::string& path) { return SplitLines(ReadFile(path)); }

// A JSON line's members, with its shape checked: one object, ending in
// its one "\r\n", within the cap.
std::vector<JsonMember> ReadLine(const std::string& line) {
    EXPECT_LE(line.size(), kLineCap);
    EXPECT_TRUE(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) << line;
    std::string error;
    std::vector<JsonMember> members = ReadJsonObject(line, error);
    EXPECT_TRUE(error.empty()) << error << " in " << line.substr(0, 300);
    return members;
}

// "2026-12-31T21:42:09.123+01:00" or "...Z": the UTC instant in ticks and
// the offset in minutes; false when the text is not of that shape.
bool ParseIsoTime(const std::string& text, uint64_t& utc, int& offset) {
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
std::string IsoOfClassic(const std::string& line) {
    const size_t end = line.find(' ');
    if (line.empty() || line[0] != '[' || end == std::string::npos || end < 24) return "";
    std::string iso = line.substr(1, end - 1);
    iso[19] = '.';
    return iso;
}

class JsonLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.ok()) << dll.error();
        set_option = ChannelOptionOf(dll);
        if (set_option == nullptr) GTEST_SKIP() << "this Taquil.dll has no TAQUIL_SetChannelOption";
    }

    // A channel of its own writing into a file of its own, in `layout`
    // with `stamps`; its file's path.
    std::string Start(const std::string& channel, int layout, int stamps) {
        const std::string stem = dir / channel;
        EXPECT_EQ(dll.SetPrintOptions(channel.c_str(), stem.c_str(), 64 * 1024), 0);
        EXPECT_EQ(dll.SetLogLevel(channel.c_str(), 6), 0);
        EXPECT_EQ(set_option(channel.c_str(), kOptionLayout, layout), 0);
        EXPECT_EQ(set_option(channel.c_str(), kOptionStamps, stamps), 0);
        return stem + ".log";
    }

    TempDir dir;
    TaquilDll dll;
    SetChannelOptionFn set_option = nullptr;
};

// Every record a host can make is one valid object: every byte but NUL,
// quotes, backslashes and line ends inside, lines far longer than the
// cap, a null string. Each message reads back as the host's, converted to
// UTF-8, without its own final line end; a cut one as the start of it.
TEST_F(JsonLayout, HostileMessagesEachReadBackWithAStrictParser) {
    const std::string path = Start("hostile", kLayoutJson, kStampsLocal);
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    std::string mebibyte;
    while (mebibyte.size() < (1u << 20)) mebibyte += every_byte;
    struct Record { std::string message; const char* format; const char* argument; std::string msg; bool cut; };
    std::vector<Record> records = {
        {every_byte, "%s", nullptr, Utf8OfAnsi(every_byte), false},
        {"he said \"C:\\dir\\\" \\\\ \\\"", "%s", nullptr, "he said \"C:\\dir\\\" \\\\ \\\"", false},
        {"line one\r\nline two\r\n", "%s", nullptr, "line one\r\nline two", false},
        {"one\n\n", "%s", nullptr, "one\n", false},
        {"\r\n\r\n", "%s", nullptr, "\r\n", false},
        {std::string(4096, 'k') + "\n", "%s", nullptr, std::string(4096, 'k'), true},
        {std::string(2048, '"'), "%s", nullptr, std::string(2048, '"'), true},
        {std::string(1000, '\x01'), "%s", nullptr, std::string(1000, '\x01'), true},
        {mebibyte, "%s", nullptr, Utf8OfAnsi(mebibyte), true},
        {"", "[%s] \"%d\"\t\x01\xE9\\\n", nullptr, "[(null)] \"7\"\t\x01" + Utf8OfAnsi("\xE9") + "\\", false},
    };
    for (int b = 1; b < 256; ++b) {
        const std::string one = std::string("<") + static_cast<char>(b) + ">";
        records.push_back({one, "%s", nullptr, Utf8OfAnsi(one), false});
    }
    for (const Record& r : records) {
        if (r.message.empty()) {
            dll.Write(4, "hostile", "C:\\my src\\my \"file\".c", 42, r.format, static_cast<const char*>(nullptr), 7);
        } else {
            dll.Write(4, "hostile", "C:\\my src\\my \"file\".c", 42, r.format, r.message.c_str());
        }
    }
    const std::vector<std::string> lines = LinesOf(path);
    ASSERT_EQ(lines.size(), records.size());
    const std::string names[] = {"time", "seq", "level", "channel", "source", "line", "pid", "tid", "msg", "cut"};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<JsonMember> members = ReadLine(lines[i]);
        const Record& r = records[i];
        ASSERT_EQ(members.size(), r.cut ? 10u : 9u) << lines[i].substr(0, 200);
        for (size_t m = 0; m < members.size(); ++m) EXPECT_EQ(members[m].name, names[m]);
        EXPECT_EQ(JsonValue(members, "seq"), std::to_string(i + 1));
        EXPECT_EQ(JsonValue(members, "level"), "info");
        EXPECT_EQ(JsonValue(members, "channel"), "hostile");
        EXPECT_EQ(JsonValue(members, "source"), "my \"file\".c");
        EXPECT_EQ(JsonValue(members, "line"), "42");
        EXPECT_EQ(JsonValue(members, "pid"), std::to_string(GetCurrentProcessId()));
        EXPECT_EQ(JsonValue(members, "tid"), std::to_string(GetCurrentThreadId()));
        const std::string msg = JsonValue(members, "msg");
        if (r.cut) {
            EXPECT_EQ(JsonValue(members, "cut"), "true");
            EXPECT_GT(msg.size(), 600u);
            EXPECT_EQ(msg, r.msg.substr(0, msg.size())) << i;
        } else {
            EXPECT_EQ(msg, r.msg) << i;
        }
    }
}

// The stamps of a host in the build machine's own zone: each line's time
// is the instant of its record, within the readings around the write, in
// both layouts and with each kind of stamp; UTC marked "Z".
TEST_F(JsonLayout, StampsAreTheRecordsInstant) {
    struct Case { const char* channel; int layout; int stamps; };
    const Case cases[] = {
        {"json-local", kLayoutJson, kStampsLocal}, {"json-offset", kLayoutJson, kStampsWithOffset},
        {"json-utc", kLayoutJson, kStampsUtc},     {"classic-offset", kLayoutClassic, kStampsWithOffset},
        {"classic-utc", kLayoutClassic, kStampsUtc},
    };
    for (const Case& c : cases) {
        const std::string path = Start(c.channel, c.layout, c.stamps);
        const uint64_t before = UtcTicks() / kTicksPerMs * kTicksPerMs;
        dll.Write(4, c.channel, "s.cpp", 1, "m\n");
        const uint64_t after = UtcTicks();
        const std::vector<std::string> lines = LinesOf(path);
        ASSERT_EQ(lines.size(), 1u) << c.channel;
        const std::string time =
            c.layout == kLayoutJson ? JsonValue(ReadLine(lines[0]), "time") : IsoOfClassic(lines[0]);
        uint64_t utc = 0;
        int offset = 0;
        ASSERT_TRUE(ParseIsoTime(time, utc, offset)) << c.channel << ": " << lines[0];
        EXPECT_TRUE(before <= utc && utc <= after) << c.channel << ": " << lines[0];
        EXPECT_EQ(time.back() == 'Z', c.stamps == kStampsUtc) << lines[0];
    }
    // Local stamps in the classic layout stay as they were.
    const std::string path = Start("classic-local", kLayoutClassic, kStampsLocal);
    dll.Write(4, "classic-local", "s.cpp", 1, "m\n");
    const std::string line = LinesOf(path).at(0);
    EXPECT_EQ(line.find("info  classic-local s.cpp:1] tid:"), 25u) << line;
}

// A host run under a zone of its own: the test's program started again
// with TZ and the variable below, "<folder>|<seconds>", writes a record
// every 100 ms for that long into three channels, each message its own
// UTC reading in ticks, then ends.
constexpr char kZoneHostVariable[] = "TAQUIL_TEST_ZONE_HOST";

int RunZoneHost(const std::string& folder, int seconds) {
    TaquilDll dll;
    SetChannelOptionFn set_option = ChannelOptionOf(dll);
    if (!dll.ok() || set_option == nullptr) return 2;
    struct Channel { const char* name; int layout; int stamps; };
    const Channel channels[] = {{"zone-json", kLayoutJson, kStampsLocal},
                                {"zone-utc", kLayoutJson, kStampsUtc},
                                {"zone-classic", kLayoutClassic, kStampsWithOffset}};
    for (const Channel& c : channels) {
        dll.SetPrintOptions(c.name, (folder + c.name).c_str(), 1024);
        dll.SetLogLevel(c.name, 6);
        set_option(c.name, kOptionLayout, c.layout);
        set_option(c.name, kOptionStamps, c.stamps);
    }
    const uint64_t end = UtcTicks() + static_cast<uint64_t>(seconds) * 1000 * kTicksPerMs;
    while (UtcTicks() < end) {
        for (const Channel& c : channels) {
            dll.Write(4, c.name, "zone.cpp", 1, "%llu\n", static_cast<unsigned long long>(UtcTicks()));
        }
        Sleep(100);
    }
    return 0;
}

// Runs as the zone host, before any test, when the variable asks for it.
const int g_zone_host = [] {
    char value[MAX_PATH + 32];
    const DWORD n = GetEnvironmentVariableA(kZoneHostVariable, value, sizeof value);
    if (n == 0 || n >= sizeof value) return 0;
    const std::string text(value, n);
    const size_t bar = text.find('|');
    if (bar == std::string::npos) ExitProcess(3);
    ExitProcess(static_cast<UINT>(RunZoneHost(text.substr(0, bar), std::atoi(text.c_str() + bar + 1))));
}();

// Starts this program as the zone host under `tz` for `seconds` and waits
// for it.
void RunHostUnder(const std::string& tz, const std::string& folder, int seconds) {
    std::string environment;
    for (const char* block = GetEnvironmentStringsA(); *block != '\0'; block += std::strlen(block) + 1) {
        if (_strnicmp(block, "TZ=", 3) != 0) environment.append(block).push_back('\0');
    }
    environment.append("TZ=" + tz).push_back('\0');
    environment.append(std::string(kZoneHostVariable) + "=" + folder + "|" + std::to_string(seconds)).push_back('\0');
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command = std::string("\"") + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, &environment[0], nullptr, &startup,
                               &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, (seconds + 60) * 1000), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// What one zone host's records say: per line, the instant of its stamp,
// the stamp's offset, and the UTC reading its message carries.
struct Stamped {
    uint64_t utc;
    int offset;
    uint64_t written;
};

std::vector<Stamped> StampsOf(const std::string& path, bool json) {
    std::vector<Stamped> out;
    const std::vector<std::string> lines = LinesOf(path);
    for (const std::string& line : lines) {
        Stamped s{};
        std::string time;
        std::string msg;
        if (json) {
            const std::vector<JsonMember> members = ReadLine(line);
            time = JsonValue(members, "time");
            msg = JsonValue(members, "msg");
            EXPECT_EQ(JsonValue(members, "seq"), std::to_string(out.size() + 1));
        } else {
            time = IsoOfClassic(line);
            const size_t comma = line.rfind(", ");
            msg = comma == std::string::npos ? "" : line.substr(comma + 2);
        }
        EXPECT_TRUE(ParseIsoTime(time, s.utc, s.offset)) << path << ": " << line;
        s.written = std::strtoull(msg.c_str(), nullptr, 10);
        out.push_back(s);
    }
    return out;
}

// Each stamp is its record's instant, with the offset of `offset_at` at
// that instant (records within two seconds of a change may have either),
// and the instants are in the file's order.
template <typename OffsetAt>
void ExpectStamps(const std::vector<Stamped>& stamps, bool utc, OffsetAt offset_at, const char* what) {
    ASSERT_GT(stamps.size(), 10u) << what;
    uint64_t previous = 0;
    for (const Stamped& s : stamps) {
        const uint64_t written_ms = s.written / kTicksPerMs * kTicksPerMs;
        EXPECT_TRUE(written_ms <= s.utc && s.utc <= s.written + 1000 * kTicksPerMs)
            << what << ": stamp " << s.utc << ", written " << s.written;
        EXPECT_GE(s.utc, previous) << what;
        previous = s.utc;
        const uint64_t margin = 2000 * kTicksPerMs;
        const int expected = utc ? 0 : offset_at(s.written);
        if (utc || (offset_at(s.written - margin) == expected && offset_at(s.written + margin) == expected)) {
            EXPECT_EQ(s.offset, expected) << what << " at " << s.written;
        }
    }
}

class ZoneHost : public JsonLayout {};

TEST_F(ZoneHost, HalfHourZonesGiveTheirOffsets) {
    struct Zone { const char* tz; int offset; };
    const Zone zones[] = {{"XXX-5:30", 330}, {"YYY3:30", -210}, {"ZZZ-9:45", 585}};
    for (const Zone& zone : zones) {
        const std::string folder = MakeFolder(dir.path(), std::to_string(zone.offset));
        RunHostUnder(zone.tz, folder, 2);
        const auto at = [&](uint64_t) { return zone.offset; };
        ExpectStamps(StampsOf(folder + "zone-json.log", true), false, at, zone.tz);
        ExpectStamps(StampsOf(folder + "zone-utc.log", true), true, at, zone.tz);
        ExpectStamps(StampsOf(folder + "zone-classic.log", false), false, at, zone.tz);
    }
}

// A made-up zone whose summer time ends a little after the host starts:
// local time goes back an hour, from +06:30 to +05:30, and the stamps of
// the hour that repeats stay apart by their offsets and in order.
TEST_F(ZoneHost, AChangeOfOffsetWithinTheRun) {
    // The change at a whole minute at least 15 s ahead, written as the
    // local summer time of its moment: day of the year (1 to 365, no
    // leap day) and time of day.
    const uint64_t minute = 60 * 1000 * kTicksPerMs;
    const uint64_t change = (UtcTicks() + 15 * 1000 * kTicksPerMs) / minute * minute + minute;
    const uint64_t summer_local = change + 390 * minute;
    FILETIME ft{static_cast<DWORD>(summer_local), static_cast<DWORD>(summer_local >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int day = kDaysBefore[st.wMonth - 1] + st.wDay;
    if (day == 1 && st.wHour < 2) GTEST_SKIP() << "the change would fall before summer time starts";
    char tz[80];
    std::snprintf(tz, sizeof tz, "AAA-5:30BBB-6:30,J1/0,J%d/%02d:%02d", day == 60 && st.wDay == 29 ? 59 : day,
                  st.wHour, st.wMinute);
    const uint64_t now = UtcTicks();
    const int seconds = static_cast<int>((change - now) / (1000 * kTicksPerMs)) + 6;
    RunHostUnder(tz, dir.path(), seconds);
    const auto at = [&](uint64_t instant) { return instant < change ? 390 : 330; };
    for (const char* file : {"zone-json.log", "zone-utc.log", "zone-classic.log"}) {
        const bool json = std::strcmp(file, "zone-classic.log") != 0;
        const std::vector<Stamped> stamps = StampsOf(dir / file, json);
        ExpectStamps(stamps, std::strcmp(file, "zone-utc.log") == 0, at, tz);
        if (std::strcmp(file, "zone-utc.log") == 0) continue;
        int before = 0;
        int after = 0;
        for (const Stamped& s : stamps) (s.offset == 390 ? before : after) += 1;
        EXPECT_GT(before, 0) << file << " under " << tz;
        EXPECT_GT(after, 0) << file << " under " << tz;
    }
}

}  // namespace
}  // namespace TaquilTest
