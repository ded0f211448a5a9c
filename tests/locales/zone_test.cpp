// A host under a zone of its own, which CTest sets through TZ (Wine takes
// the zone from it): a half-hour zone, and a made-up zone whose change of
// offset falls within the run (zone_change.sh). The host writes a record
// every 100 ms into three channels, JSON with local stamps, JSON with UTC
// stamps and classic with offset stamps, each message its own UTC reading,
// then reads the files back: each stamp is its record's instant with the
// zone's offset at that instant, and the instants are in the file's order.
//   TAQUIL_TEST_OFFSET=<minutes>              a zone of one offset
//   TAQUIL_TEST_CHANGE=<unix seconds>,<minutes before>,<minutes after>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/record_stamps.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr uint64_t kTicksPerSecond = 1000 * kTicksPerMs;
// 1 January 1970 in FILETIME ticks.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

std::string Variable(const char* name) {
    char value[256];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

struct Stamped {
    uint64_t utc;      // the stamp's instant
    int offset;        // the stamp's offset, minutes
    uint64_t written;  // the UTC reading the message carries
};

struct Channel {
    const char* name;
    int layout;
    int stamps;
};

const Channel kChannels[] = {{"zone-json", kLayoutJson, kStampsLocal},
                             {"zone-utc", kLayoutJson, kStampsUtc},
                             {"zone-classic", kLayoutClassic, kStampsWithOffset}};

std::vector<Stamped> StampsOf(const std::string& path, int layout) {
    std::vector<Stamped> out;
    for (const std::string& line : LinesOf(path)) {
        Stamped s{};
        std::string time;
        std::string msg;
        if (layout == kLayoutJson) {
            const std::vector<JsonMember> members = ReadJsonLine(line);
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

class Zone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.ok()) << dll.error();
        set_option = ChannelOptionOf(dll);
        if (set_option == nullptr) GTEST_SKIP() << "this Taquil.dll has no TAQUIL_SetChannelOption";
        for (const Channel& c : kChannels) {
            ASSERT_EQ(dll.SetPrintOptions(c.name, (dir / c.name).c_str(), 1024), 0);
            ASSERT_EQ(dll.SetLogLevel(c.name, 6), 0);
            ASSERT_EQ(set_option(c.name, kOptionLayout, c.layout), 0);
            ASSERT_EQ(set_option(c.name, kOptionStamps, c.stamps), 0);
        }
    }

    // Writes a record into each channel every 100 ms until `end`.
    void WriteUntil(uint64_t end) {
        while (UtcTicks() < end) {
            for (const Channel& c : kChannels) {
                dll.Write(4, c.name, "zone.cpp", 1, "%llu\n", static_cast<unsigned long long>(UtcTicks()));
            }
            Sleep(100);
        }
    }

    // Each channel's stamps against `offset_at`, the zone's offset at an
    // instant; a record within two seconds of a change may have either.
    template <typename OffsetAt>
    void ExpectStamps(OffsetAt offset_at) {
        for (const Channel& c : kChannels) {
            const std::vector<Stamped> stamps = StampsOf(dir / (std::string(c.name) + ".log"), c.layout);
            ASSERT_GT(stamps.size(), 10u) << c.name;
            uint64_t previous = 0;
            for (const Stamped& s : stamps) {
                const uint64_t written_ms = s.written / kTicksPerMs * kTicksPerMs;
                EXPECT_TRUE(written_ms <= s.utc && s.utc <= s.written + kTicksPerSecond)
                    << c.name << ": stamp " << s.utc << ", written " << s.written;
                EXPECT_GE(s.utc, previous) << c.name;
                previous = s.utc;
                const int expected = c.stamps == kStampsUtc ? 0 : offset_at(s.written);
                const uint64_t margin = 2 * kTicksPerSecond;
                if (c.stamps == kStampsUtc ||
                    (offset_at(s.written - margin) == expected && offset_at(s.written + margin) == expected)) {
                    EXPECT_EQ(s.offset, expected) << c.name << " at " << s.written;
                }
            }
        }
    }

    TempDir dir;
    TaquilDll dll;
    SetChannelOptionFn set_option = nullptr;
};

TEST_F(Zone, StampsCarryTheZonesOffset) {
    const std::string offset_text = Variable("TAQUIL_TEST_OFFSET");
    ASSERT_FALSE(offset_text.empty()) << "run by CTest, which sets TZ and TAQUIL_TEST_OFFSET";
    const int offset = std::atoi(offset_text.c_str());
    WriteUntil(UtcTicks() + 2 * kTicksPerSecond);
    ExpectStamps([&](uint64_t) { return offset; });
}

TEST_F(Zone, AChangeOfOffsetWithinTheRun) {
    const std::string change_text = Variable("TAQUIL_TEST_CHANGE");
    ASSERT_FALSE(change_text.empty()) << "run by zone_change.sh, which sets TZ and TAQUIL_TEST_CHANGE";
    long long change_seconds = 0;
    int before = 0;
    int after = 0;
    ASSERT_EQ(std::sscanf(change_text.c_str(), "%lld,%d,%d", &change_seconds, &before, &after), 3);
    const uint64_t change = kUnixEpochTicks + static_cast<uint64_t>(change_seconds) * kTicksPerSecond;
    ASSERT_GT(change, UtcTicks()) << "the change is past already";
    WriteUntil(change + 5 * kTicksPerSecond);
    ExpectStamps([&](uint64_t instant) { return instant < change ? before : after; });
    // Both offsets are seen in the local stamps.
    for (const Channel& c : kChannels) {
        if (c.stamps == kStampsUtc) continue;
        int seen_before = 0;
        int seen_after = 0;
        for (const Stamped& s : StampsOf(dir / (std::string(c.name) + ".log"), c.layout)) {
            seen_before += s.offset == before;
            seen_after += s.offset == after;
        }
        EXPECT_GT(seen_before, 0) << c.name;
        EXPECT_GT(seen_after, 0) << c.name;
    }
}

}  // namespace
}  // namespace TaquilTest
