// The JSON layout and the time stamps through the DLL, as a host sets and
// writes them: hostile messages read back with a strict JSON reader, and
// each kind of stamp against the system's clock. The channel options are
// set through the export by name. (Hosts under zones of their own are
// tests/locales.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/record_stamps.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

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
        {"", "[%s] \"%d\"\t\x01\xE9\\\n", nullptr, Utf8OfAnsi("[(null)] \"7\"\t\x01\xE9\\"), false},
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
        const std::vector<JsonMember> members = ReadJsonLine(lines[i]);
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
            c.layout == kLayoutJson ? JsonValue(ReadJsonLine(lines[0]), "time") : IsoOfClassic(lines[0]);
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

}  // namespace
}  // namespace TaquilTest
