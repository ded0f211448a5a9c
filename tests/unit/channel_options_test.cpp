// The channel options as the channel keeps them: each value in range stored
// in its own option, each refused one leaving every option as it was, and
// TAQUIL_SetChannelOption for one channel or every existing one.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "api/channel_registry.h"
#include "taquil.h"

namespace Taquil {
namespace {

// The four options of a channel, as its accessors give them.
struct Options {
    int32_t layout;
    int32_t stamps;
    int32_t daily;
    int32_t age;
    bool operator==(const Options& o) const {
        return layout == o.layout && stamps == o.stamps && daily == o.daily && age == o.age;
    }
};

Options Read(const LogChannel& channel) {
    return {static_cast<int32_t>(channel.Layout()), static_cast<int32_t>(channel.Stamps()),
            channel.DailyWithLimit() ? 1 : 0, channel.MaxAgeDays()};
}

std::string Show(const Options& o) {
    return "layout " + std::to_string(o.layout) + " stamps " + std::to_string(o.stamps) + " daily " +
           std::to_string(o.daily) + " age " + std::to_string(o.age);
}

// A new channel's options, and a set in which each differs from it.
constexpr Options kDefaults = {1, 1, 0, 0};
constexpr Options kOthers = {2, 3, 1, 9};

void SetAll(LogChannel& channel, const Options& o) {
    ASSERT_TRUE(channel.SetOption(TAQUIL_OPTION_LAYOUT, o.layout));
    ASSERT_TRUE(channel.SetOption(TAQUIL_OPTION_TIME_STAMPS, o.stamps));
    ASSERT_TRUE(channel.SetOption(TAQUIL_OPTION_DAILY_WITH_LIMIT, o.daily));
    ASSERT_TRUE(channel.SetOption(TAQUIL_OPTION_MAX_AGE_DAYS, o.age));
}

// `start` with `option` set to `value`.
Options With(Options start, int32_t option, int32_t value) {
    switch (option) {
    case TAQUIL_OPTION_LAYOUT: start.layout = value; break;
    case TAQUIL_OPTION_TIME_STAMPS: start.stamps = value; break;
    case TAQUIL_OPTION_DAILY_WITH_LIMIT: start.daily = value; break;
    case TAQUIL_OPTION_MAX_AGE_DAYS: start.age = value; break;
    default: break;
    }
    return start;
}

struct Case {
    int32_t option;
    int32_t value;
    bool accepted;
};
const Case kCases[] = {
    {TAQUIL_OPTION_LAYOUT, 1, true},          {TAQUIL_OPTION_LAYOUT, 2, true},
    {TAQUIL_OPTION_LAYOUT, 0, false},         {TAQUIL_OPTION_LAYOUT, 3, false},
    {TAQUIL_OPTION_TIME_STAMPS, 1, true},     {TAQUIL_OPTION_TIME_STAMPS, 2, true},
    {TAQUIL_OPTION_TIME_STAMPS, 3, true},     {TAQUIL_OPTION_TIME_STAMPS, 0, false},
    {TAQUIL_OPTION_TIME_STAMPS, 4, false},    {TAQUIL_OPTION_DAILY_WITH_LIMIT, 0, true},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, 1, true}, {TAQUIL_OPTION_DAILY_WITH_LIMIT, 2, false},
    {TAQUIL_OPTION_DAILY_WITH_LIMIT, -1, false}, {TAQUIL_OPTION_MAX_AGE_DAYS, 0, true},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 14, true},   {TAQUIL_OPTION_MAX_AGE_DAYS, 36500, true},
    {TAQUIL_OPTION_MAX_AGE_DAYS, 36501, false}, {TAQUIL_OPTION_MAX_AGE_DAYS, -1, false},
    {TAQUIL_OPTION_MAX_AGE_DAYS, INT32_MIN, false}, {0, 1, false},
    {5, 1, false},                            {INT32_MAX, 0, false},
    {INT32_MIN, 0, false},
};

std::string Describe(const Case& c) {
    return "option " + std::to_string(c.option) + " value " + std::to_string(c.value);
}

// From the defaults and from the other values: an accepted value changes its
// own option only, a refused one none.
TEST(ChannelOptions, EachValueInRangeIsStoredInItsOptionAloneAndOthersChangeNothing) {
    for (const Options& start : {kDefaults, kOthers}) {
        for (const Case& c : kCases) {
            LogChannel channel;
            SetAll(channel, start);
            EXPECT_EQ(LogChannel::AcceptsOption(c.option, c.value), c.accepted) << Describe(c);
            EXPECT_EQ(channel.SetOption(c.option, c.value), c.accepted) << Describe(c);
            const Options expected = c.accepted ? With(start, c.option, c.value) : start;
            EXPECT_EQ(Read(channel), expected) << Describe(c) << " from " << Show(start) << ": " << Show(Read(channel));
        }
    }
}

TEST(ChannelOptions, ANewChannelHasTheDefaults) {
    LogChannel channel;
    EXPECT_EQ(Read(channel), kDefaults) << Show(Read(channel));
}

// Through the export in this process: a name reaches its channel only; a
// null name every existing channel, none made later; a refused call changes
// no channel and makes none.
TEST(ChannelOptions, TheExportReachesOneChannelOrEveryExistingOne) {
    ChannelRegistry& registry = ChannelRegistry::Instance();
    LogChannel* first = registry.GetChannel("options first");
    LogChannel* second = registry.GetChannel("options second");
    const size_t count = registry.ChannelCount();

    for (const Case& c : kCases) {
        if (c.accepted) continue;
        SetAll(*first, kOthers);
        SetAll(*second, kOthers);
        EXPECT_EQ(TAQUIL_SetChannelOption(nullptr, c.option, c.value), TAQUIL_BAD_OPTION) << Describe(c);
        EXPECT_EQ(TAQUIL_SetChannelOption("options first", c.option, c.value), TAQUIL_BAD_OPTION) << Describe(c);
        EXPECT_EQ(TAQUIL_SetChannelOption("options never made", c.option, c.value), TAQUIL_BAD_OPTION);
        EXPECT_EQ(Read(*first), kOthers) << Describe(c);
        EXPECT_EQ(Read(*second), kOthers) << Describe(c);
    }
    EXPECT_EQ(registry.ChannelCount(), count) << "a refused call makes no channel";

    for (const Case& c : kCases) {
        if (!c.accepted) continue;
        SetAll(*first, kOthers);
        SetAll(*second, kOthers);
        ASSERT_EQ(TAQUIL_SetChannelOption("options first", c.option, c.value), TAQUIL_OK) << Describe(c);
        EXPECT_EQ(Read(*first), With(kOthers, c.option, c.value)) << Describe(c);
        EXPECT_EQ(Read(*second), kOthers) << Describe(c);
        ASSERT_EQ(TAQUIL_SetChannelOption(nullptr, c.option, c.value), TAQUIL_OK) << Describe(c);
        EXPECT_EQ(Read(*second), With(kOthers, c.option, c.value)) << Describe(c);
    }

    ASSERT_EQ(TAQUIL_SetChannelOption(nullptr, TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_JSON), TAQUIL_OK);
    LogChannel* later = registry.GetChannel("options later");
    EXPECT_EQ(Read(*later), kDefaults) << "a null name reaches only channels that exist";
    ASSERT_EQ(TAQUIL_SetChannelOption("options later", TAQUIL_OPTION_MAX_AGE_DAYS, 3), TAQUIL_OK);
    EXPECT_EQ(Read(*later), With(kDefaults, TAQUIL_OPTION_MAX_AGE_DAYS, 3));
}

}  // namespace
}  // namespace Taquil
