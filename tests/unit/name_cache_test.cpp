// The registry's cache by name address: never a channel for another name,
// whatever the caller's buffer held before, wherever it lies, whichever
// threads share the slots.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/channel_registry.h"
#include "api/name_cache.h"
#include "support/test_names.h"

namespace Taquil {
namespace {

using TaquilTest::NameOf;

// Names that share long prefixes: each is a prefix of the next, or differs
// from its neighbour in the last byte only.
std::vector<std::string> KinNames() {
    std::vector<std::string> names{"", "n", "ne", "net", "netx", "NET", "net "};
    for (size_t length : {15u, 16u, 17u, 63u, 64u, 65u, 256u, 300u}) {
        names.push_back(NameOf(length, 'X'));
        names.push_back(NameOf(length, 'Y'));
    }
    return names;
}

// Three pages, the outer two inaccessible.
class FencedPage {
public:
    FencedPage() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_ = info.dwPageSize;
        base = static_cast<char*>(VirtualAlloc(nullptr, 3 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base != nullptr) {
            VirtualProtect(base, size_, PAGE_NOACCESS, &old);
            VirtualProtect(base + 2 * size_, size_, PAGE_NOACCESS, &old);
        }
    }
    ~FencedPage() {
        if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
    }
    bool ok() const { return base != nullptr; }
    // `text` with its NUL as the page's last byte, or as its first bytes.
    char* AtEnd(const std::string& text) {
        char* at = base + 2 * size_ - (text.size() + 1);
        std::memcpy(at, text.c_str(), text.size() + 1);
        return at;
    }
    char* AtStart(const std::string& text) {
        std::memcpy(base + size_, text.c_str(), text.size() + 1);
        return base + size_;
    }

private:
    size_t size_ = 0;
    char* base = nullptr;
};

TEST(NameCache, NamesAgainstAnInaccessiblePage) {
    FencedPage page;
    ASSERT_TRUE(page.ok());
    ChannelRegistry registry;
    // A stored name longer than the caller's: a comparison that trusted the
    // stored length would read into the next page.
    const std::string longer = NameOf(400, 'L');
    std::unique_ptr<char[]> stored_longer(new char[StoredNameBytes(longer.size())]());
    std::memcpy(stored_longer.get() + kNameSlack, longer.c_str(), longer.size() + 1);

    for (size_t length = 0; length <= 300; length += (length < 40 ? 1 : 37)) {
        const std::string name = longer.substr(0, length);
        LogChannel* expected = registry.GetChannel(std::string(name).c_str());
        for (bool at_end : {true, false}) {
            char* text = at_end ? page.AtEnd(name) : page.AtStart(name);
            // The second call finds the name at this address in the cache.
            EXPECT_EQ(registry.GetChannel(text), expected) << length << (at_end ? " at end" : " at start");
            EXPECT_EQ(registry.GetChannel(text), expected) << length << (at_end ? " at end" : " at start");
            EXPECT_FALSE(NameMatchesBytes(text, stored_longer.get() + kNameSlack, longer.size()));
            if (CpuHasSse2()) {
                EXPECT_FALSE(NameMatchesBlocks(text, stored_longer.get() + kNameSlack, longer.size()));
            }
        }
    }
}

TEST(NameCache, ABufferRewrittenBetweenCallsFindsEachName) {
    ChannelRegistry registry;
    const std::vector<std::string> names = KinNames();
    std::vector<LogChannel*> expected;
    for (const std::string& name : names) expected.push_back(registry.GetChannel(std::string(name).c_str()));
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = 0; j < i; ++j) ASSERT_NE(expected[i], expected[j]) << names[i] << " vs " << names[j];
    }

    // One buffer, rewritten with names in three orders: rising, falling
    // (a shorter name leaves the longer one's tail behind its NUL) and
    // strided.
    std::vector<char> buffer(512);
    const size_t count = names.size();
    for (size_t pass = 0; pass < 3; ++pass) {
        for (size_t step = 0; step < count * 2; ++step) {
            const size_t k = pass == 0 ? step % count : pass == 1 ? count - 1 - step % count : (step * 5) % count;
            std::memcpy(buffer.data(), names[k].c_str(), names[k].size() + 1);
            ASSERT_EQ(registry.GetChannel(buffer.data()), expected[k])
                << "\"" << names[k] << "\", pass " << pass << ", step " << step;
        }
    }
    EXPECT_EQ(registry.ChannelCount(), count);
}

TEST(NameCache, ThreadsRewritingBuffersThatShareSlots) {
    constexpr int kThreads = 8;
    // More addresses than the cache has slots, so that threads overwrite
    // each other's slots all the time.
    constexpr size_t kBuffersPerThread = 64;
    constexpr int kLookups = 20000;
    ChannelRegistry registry;
    const std::vector<std::string> names = KinNames();
    std::vector<LogChannel*> expected;
    for (const std::string& name : names) expected.push_back(registry.GetChannel(std::string(name).c_str()));
    const char* shared = "shared-by-all";
    LogChannel* shared_channel = registry.GetChannel(std::string(shared).c_str());

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<char> buffers(kBuffersPerThread * 320);
            uint32_t random = 2654435761u * static_cast<uint32_t>(t + 1);
            for (int i = 0; i < kLookups; ++i) {
                random = random * 1664525u + 1013904223u;
                char* buffer = buffers.data() + ((random >> 8) % kBuffersPerThread) * 320;
                const size_t k = (random >> 20) % names.size();
                std::memcpy(buffer, names[k].c_str(), names[k].size() + 1);
                if (registry.GetChannel(buffer) != expected[k]) ++wrong;
                if (registry.GetChannel(shared) != shared_channel) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(registry.ChannelCount(), names.size() + 1);
}

}  // namespace
}  // namespace Taquil
