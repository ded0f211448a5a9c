// The registry's lock-free lookup: names of any length and alignment, also
// right before an inaccessible page, tables that grow while other threads
// look names up.
#include "api/channel_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/test_names.h"

namespace Taquil {
namespace {

using TaquilTest::NameOf;

TEST(RegistryLookup, EveryLengthAndAlignmentFindsItsOwnChannel) {
    ChannelRegistry registry;
    std::vector<std::string> names;
    std::vector<LogChannel*> channels;
    for (size_t length = 0; length <= 80; ++length) {
        for (char last : {'X', 'Y'}) {
            // Length 0 has no last character to vary, so a second pass would ask for the empty
            // name again. The list would then hold 162 names for 161 channels, and the count check
            // below would fail.
            if (length == 0 && last == 'Y') continue;
            names.push_back(NameOf(length, last));
            channels.push_back(registry.GetChannel(names.back().c_str()));
        }
    }
    ASSERT_EQ(registry.ChannelCount(), names.size());
    char buffer[128];
    for (size_t i = 0; i < names.size(); ++i) {
        // Each pair must differ: names of one length differ only in their last byte, so a
        // comparison that stops early would return the same channel for both.
        for (size_t j = 0; j < i; ++j) ASSERT_NE(channels[i], channels[j]) << names[i] << " vs " << names[j];
        // The same text at eight alignments, with other bytes after its NUL.
        for (size_t offset = 0; offset < 8; ++offset) {
            // Refilled for each offset, so that no tail of the previous copy stands after the NUL.
            // The furthest copy ends at 7 + 81 = 88 bytes, within the 128.
            std::memset(buffer, 'Z', sizeof buffer);
            std::memcpy(buffer + offset, names[i].c_str(), names[i].size() + 1);
            ASSERT_EQ(registry.GetChannel(buffer + offset), channels[i]) << '"' << names[i] << "\" at +" << offset;
        }
    }
    // An unchanged count shows that the 161 * 8 repeated calls found channels and added none.
    EXPECT_EQ(registry.ChannelCount(), names.size());
}

TEST(RegistryLookup, NamesEndingAtAnInaccessiblePage) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));

    ChannelRegistry registry;
    for (size_t length = 0; length <= 12; ++length) {
        const std::string name = NameOf(length, 'E');
        // Registered from an ordinary string first, so the call at the page's end has to match a
        // stored name.
        LogChannel* expected = registry.GetChannel(name.c_str());
        // The NUL is the last readable byte; a word read across it faults.
        char* at_end = pages + page - (length + 1);
        // For length 3 this fills the last four bytes of the first page, the NUL at pages + page -
        // 1.
        std::memcpy(at_end, name.c_str(), length + 1);
        EXPECT_EQ(registry.GetChannel(at_end), expected) << length;
    }
    // MEM_RELEASE requires a size of 0 and frees both pages, the inaccessible one included.
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(RegistryLookup, ReadersKeepFindingTheirChannelsWhileTheTableGrows) {
    constexpr int kKnown = 50;
    constexpr int kAdded = 20000;
    ChannelRegistry registry;
    std::vector<std::string> known;
    std::vector<LogChannel*> expected;
    for (int i = 0; i < kKnown; ++i) {
        known.push_back("known-" + std::to_string(i));
        expected.push_back(registry.GetChannel(known.back().c_str()));
    }

    std::atomic<bool> adding{true};
    std::atomic<int> wrong{0};
    std::atomic<long> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            long n = 0;
            // Each reader starts at its own name and makes at least 1000 lookups, even if the
            // adding is over before it first runs.
            for (int i = t; adding.load() || n < 1000; ++i, ++n) {
                const size_t k = static_cast<size_t>(i) % kKnown;
                // Mismatches are only counted here and judged after the join, so a failing reader
                // does not flood the output.
                if (registry.GetChannel(known[k].c_str()) != expected[k]) ++wrong;
            }
            // Counted in a local and added once, so the readers do not contend for a shared
            // counter between lookups.
            lookups += n;
        });
    }
    std::vector<std::string> added;
    std::vector<LogChannel*> added_channels;
    for (int i = 0; i < kAdded; ++i) {
        added.push_back("added-" + std::to_string(i));
        added_channels.push_back(registry.GetChannel(added.back().c_str()));
    }
    // Must come before the joins: the readers loop until they see it.
    adding = false;
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(wrong.load(), 0) << "over " << lookups.load() << " lookups";
    EXPECT_EQ(registry.ChannelCount(), static_cast<size_t>(kKnown + kAdded));
    // Every pointer handed out during the growth must still be the one its name finds, so growing
    // may not move or replace a channel.
    for (int i = 0; i < kAdded; ++i) ASSERT_EQ(registry.GetChannel(added[i].c_str()), added_channels[i]) << added[i];
    for (int i = 0; i < kKnown; ++i) ASSERT_EQ(registry.GetChannel(known[i].c_str()), expected[i]) << known[i];
}

}  // namespace
}  // namespace Taquil
