// The name comparison behind the registry's cache, both ways it can go,
// against the byte-for-byte meaning: every length around the block size,
// every offset of the caller's name within its block, names that share a
// prefix, and bytes after a NUL that would continue the other name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/name_cache.h"

namespace Taquil {
namespace {

using Compare = bool (*)(const char*, const char*, size_t);

// A name stored as the registry stores it, its slack filled with bytes that
// must never decide a comparison.
class Stored {
public:
    explicit Stored(const std::string& name) : length_(name.size()), block_(new char[StoredNameBytes(name.size())]) {
        std::memset(block_.get(), 'q', StoredNameBytes(name.size()));
        std::memcpy(block_.get() + kNameSlack, name.c_str(), name.size() + 1);
    }
    const char* name() const { return block_.get() + kNameSlack; }
    size_t length() const { return length_; }

private:
    size_t length_;
    std::unique_ptr<char[]> block_;
};

std::vector<Compare> Comparisons() {
    std::vector<Compare> ways{NameMatchesBytes};
    if (CpuHasSse2()) ways.push_back(NameMatchesBlocks);
    return ways;
}

std::string NameOf(size_t length) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (i * 7) % 26);
    return name;
}

// What the comparison must say: the caller's text, up to its first NUL,
// equals the stored name.
bool Expected(const std::string& caller, const std::string& stored) {
    return std::strcmp(caller.c_str(), stored.c_str()) == 0;
}

TEST(NameCompare, AgreesWithStrcmpAtEveryLengthAndOffset) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 70; ++n) lengths.push_back(n);
    for (size_t n : {95u, 96u, 97u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u}) lengths.push_back(n);

    std::vector<char> buffer(1100 + 64);
    for (Compare compare : Comparisons()) {
        for (size_t length : lengths) {
            const std::string name = NameOf(length);
            const Stored stored(name);
            // The caller's texts: the name itself; cut short (with the rest
            // of the name after its NUL); one byte longer; one byte changed
            // at the first, the middle and the last position, to a byte
            // above 0x7F too.
            std::vector<std::string> callers{name, name + 'x', name + '\x80'};
            if (length > 0) {
                callers.push_back(name.substr(0, length - 1) + '\0' + name.substr(length - 1));
                for (size_t at : {size_t{0}, length / 2, length - 1}) {
                    for (char other : {'A', '\xE9'}) {
                        std::string changed = name;
                        changed[at] = other;
                        callers.push_back(changed);
                    }
                }
            }
            for (const std::string& caller : callers) {
                for (size_t offset = 0; offset < 16; ++offset) {
                    // Around the caller's text, the byte of the stored slack.
                    std::memset(buffer.data(), 'q', buffer.size());
                    char* at = buffer.data() + 16 + offset;
                    std::memcpy(at, caller.data(), caller.size());
                    at[caller.size()] = '\0';
                    ASSERT_EQ(compare(at, stored.name(), stored.length()), Expected(caller, name))
                        << "stored length " << length << ", caller \"" << caller.c_str() << "\" ("
                        << std::strlen(caller.c_str()) << " bytes) at offset " << offset
                        << (compare == NameMatchesBlocks ? ", blocks" : ", bytes");
                }
            }
        }
    }
}

// Under AddressSanitizer (the native build), a read of the byte-wise way
// beyond the caller's block, or of either way beyond the stored slack, stops
// the test.
TEST(NameCompare, CallerNameInABlockOfExactlyItsSize) {
    for (size_t length = 0; length <= 40; ++length) {
        const std::string name = NameOf(length);
        const Stored same(name);
        const Stored longer(name + "tail");
        std::unique_ptr<char[]> caller(new char[length + 1]);
        std::memcpy(caller.get(), name.c_str(), length + 1);
        for (Compare compare : Comparisons()) {
            EXPECT_TRUE(compare(caller.get(), same.name(), same.length())) << length;
            EXPECT_FALSE(compare(caller.get(), longer.name(), longer.length())) << length;
        }
    }
}

TEST(NameCompare, TheEmptyNameMatchesOnlyItself) {
    const Stored empty("");
    const Stored one("a");
    for (Compare compare : Comparisons()) {
        EXPECT_TRUE(compare("", empty.name(), 0));
        EXPECT_FALSE(compare("a", empty.name(), 0));
        EXPECT_FALSE(compare("", one.name(), 1));
    }
}

}  // namespace
}  // namespace Taquil
