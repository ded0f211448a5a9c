/*
 * Checks the map from names to log channels through the pointers it hands out: asking again for a
 * name must give the same pointer, and a name that differs in one byte must give another. Settings
 * made through such a pointer serve as marks that tell a found channel from a newly made one,
 * which starts at level 0. The channel count is compared as well, because it shows a surplus
 * channel that no returned pointer would reveal. The last test makes the same checks while threads
 * compete to create a name.
 */
#include "api/channel_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Taquil {
namespace {

// Each test builds a registry of its own, so that it starts empty.

// What a setter for every channel does: one call for each existing channel.
void SetEvery(ChannelRegistry& registry, int32_t level, uint8_t concise) {
    registry.ForEachChannel([level, concise](LogChannel& channel) {
        channel.SetLevel(level);
        channel.SetConciseMode(concise);
    });
}

TEST(ChannelRegistry, BroadcastsReachExactlyTheChannelsThatExist) {
    ChannelRegistry registry;
    SetEvery(registry, 6, 1);
    EXPECT_EQ(registry.ChannelCount(), 0u);

    LogChannel* with_path = registry.GetChannel("with-path");
    LogChannel* without_path = registry.GetChannel("without-path");
    EXPECT_EQ(with_path->Level(), 0) << "a broadcast before a channel exists reaches nothing";
    with_path->SetPrintOptions("with-path-stem", 0);

    // Both values differ from the starting 0, so a channel the broadcast missed would show.
    SetEvery(registry, 4, 2);
    LogChannel* later = registry.GetChannel("later");

    for (LogChannel* channel : {with_path, without_path}) {
        EXPECT_EQ(channel->Level(), 4);
        EXPECT_EQ(channel->ConciseMode(), 2);
    }
    EXPECT_EQ(later->Level(), 0);
    EXPECT_EQ(later->ConciseMode(), 0);

    // Concise mode 0 is also the starting value, so for the third channel only the level of -1
    // proves that the call reached it.
    SetEvery(registry, -1, 0);
    for (LogChannel* channel : {with_path, without_path, later}) {
        EXPECT_EQ(channel->Level(), -1);
        EXPECT_EQ(channel->ConciseMode(), 0);
    }
    EXPECT_EQ(registry.ChannelCount(), 3u);
}

// Past the first table's size, twice over: every channel once, also those
// placed again in a grown table.
TEST(ChannelRegistry, ForEachChannelVisitsEveryChannelOnce) {
    ChannelRegistry registry;
    std::vector<LogChannel*> made;
    for (int i = 0; i < 200; ++i) made.push_back(registry.GetChannel(("each-" + std::to_string(i)).c_str()));
    std::vector<LogChannel*> visited;
    registry.ForEachChannel([&visited](LogChannel& channel) { visited.push_back(&channel); });
    // Sorting takes the visiting order out of the comparison, while a channel visited twice or
    // left out still makes the lists differ.
    std::sort(made.begin(), made.end());
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, made);
}

TEST(ChannelRegistry, NamesAreMatchedByteForByte) {
    ChannelRegistry registry;
    const std::string long_name(5000, 'n');
    // Same length as the other long name and different only in byte 5000, so a comparison that
    // stopped early would merge the two.
    const std::string long_name_other_end = std::string(4999, 'n') + 'N';
    const char* names[] = {"net", "NET", "Net", "net ", "ne", "", long_name.c_str(),
                           long_name_other_end.c_str()};
    std::vector<LogChannel*> channels;
    for (const char* name : names) channels.push_back(registry.GetChannel(name));
    ASSERT_EQ(registry.ChannelCount(), std::size(names));

    for (size_t i = 0; i < channels.size(); ++i) {
        ASSERT_NE(channels[i], nullptr);
        // Levels run from 1 to 8, never the starting 0, so each one identifies its channel in the
        // second loop.
        channels[i]->SetLevel(static_cast<int32_t>(i + 1));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(channels[i], channels[j]) << i << " vs " << j;
    }
    // The same text in another buffer finds the same channel and its settings.
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string copy = names[i];
        EXPECT_EQ(registry.GetChannel(copy.c_str()), channels[i]) << "name #" << i;
        EXPECT_EQ(registry.GetChannel(copy.c_str())->Level(), static_cast<int32_t>(i + 1));
    }
    EXPECT_EQ(registry.ChannelCount(), std::size(names));
}

TEST(ChannelRegistry, KeepsItsOwnCopyOfTheName) {
    ChannelRegistry registry;
    char name[16];
    std::strcpy(name, "alpha");
    LogChannel* alpha = registry.GetChannel(name);
    // Had the registry kept only the pointer, its first entry would now read "omega" and the
    // lookup of "alpha" would miss it.
    std::strcpy(name, "omega");  // the caller reuses its buffer

    EXPECT_EQ(registry.GetChannel("alpha"), alpha);
    LogChannel* omega = registry.GetChannel(name);
    EXPECT_NE(omega, alpha);
    EXPECT_EQ(registry.ChannelCount(), 2u);
}

TEST(ChannelRegistry, ManyThreadsAskingForOneNewNameGetOneChannel) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 20;
    ChannelRegistry registry;
    registry.GetChannel("present");

    for (int round = 0; round < kRounds; ++round) {
        const std::string name = "race-" + std::to_string(round);
        const size_t count_before = registry.ChannelCount();
        // Each thread counts this down and then spins until it reaches 0, so that the 16 lookups
        // start as close together as possible.
        std::atomic<int> waiting{kThreads};
        LogChannel* got[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop goes on changing it; each thread
            // writes only its own slot, and the slots are read after the joins.
            threads.emplace_back([&, t] {
                --waiting;
                while (waiting.load() > 0) std::this_thread::yield();
                got[t] = registry.GetChannel(name.c_str());
            });
        }
        for (std::thread& thread : threads) thread.join();

        EXPECT_EQ(registry.ChannelCount(), count_before + 1) << name;
        ASSERT_NE(got[0], nullptr);
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]) << name << " thread " << t;
        EXPECT_EQ(registry.GetChannel(name.c_str()), got[0]);
    }
}

}  // namespace
}  // namespace Taquil
