// The Log functions' argument list as a host without a C compiler builds it
// (a foreign-function interface): a pointer to the arguments laid out one
// after the other, in 4-byte slots on x86 (8-byte values take two) and in
// 8-byte slots on x64, one slot per argument.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

class ArgumentList {
public:
    // Fills every new slot with `filler` first: the bytes of a slot that the
    // value leaves unused are undefined for the callee.
    explicit ArgumentList(unsigned char filler) : filler_(filler) {}

    template <typename T>
    void Push(T value) {
        static_assert(std::is_arithmetic<T>::value || std::is_pointer<T>::value, "one slot's worth");
#ifdef _WIN64
        const size_t size = 8;
#else
        const size_t size = sizeof(T) < 4 ? 4 : sizeof(T);
#endif
        const size_t at = bytes_.size();
        bytes_.resize(at + size, filler_);
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }

    // On both architectures the list is a plain pointer to the first slot.
    va_list get() { return bytes_.data(); }

private:
    unsigned char filler_;
    std::vector<char> bytes_;
};

TEST(ArgumentListBuiltByHand, EveryKindOfArgumentReadFromItsSlot) {
    // The folder first: the DLL, which holds files in it, is freed before
    // the folder is removed.
    TempDir dir;
    TaquilDll dll;
    ASSERT_TRUE(dll.ok()) << dll.error();
    // Zeros and ones beyond a 4-byte value: only the value's own bytes count.
    for (unsigned char filler : {0x00, 0xFF}) {
        const std::string name = "ffi" + std::to_string(filler);
        dll.SetPrintOptions(name.c_str(), (dir / name).c_str(), 0);
        dll.SetLogLevel(name.c_str(), 6);

        ArgumentList args(filler);
        args.Push(-7);
        args.Push("text");
        args.Push(1LL << 40);
        args.Push(2.5);
        args.Push(static_cast<int>('q'));
        args.Push(0xBEEFu);
        args.Push(-1234567890123LL);
        EXPECT_EQ(dll.Log[4](name.c_str(), "ffi.c", 1, "%d %s %lld %.2f %c %x %lld\n", args.get()), 0);

        const std::vector<std::string> lines = SplitLines(ReadFile(dir / name + ".log"));
        ASSERT_EQ(lines.size(), 1u) << "filler " << int{filler};
        EXPECT_EQ(lines[0].substr(lines[0].find(", ") + 2), "-7 text 1099511627776 2.50 q beef -1234567890123\n")
            << "filler " << int{filler};
    }
}

}  // namespace
}  // namespace TaquilTest
