// The message is what the C run-time's own bounded formatter, msvcrt's
// _vsnprintf, makes of the host's arguments: compared conversion by
// conversion with msvcrt itself, found in the process as a host would.
// Fields far wider than a line are cut to it without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

using CrtFormatter = int(__cdecl*)(char*, size_t, const char*, va_list);

constexpr size_t kLine = 4093;

class PlatformFormatter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.ok()) << dll.error();
        HMODULE msvcrt = LoadLibraryA("msvcrt.dll");
        ASSERT_NE(msvcrt, nullptr);
        crt = reinterpret_cast<CrtFormatter>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "_vsnprintf")));
        ASSERT_NE(crt, nullptr);
        dll.SetLogLevel(name.c_str(), 6);
    }

    // msvcrt's text for `format` and the arguments, at most `count` bytes.
    std::string Crt(size_t count, const char* format, ...) {
        std::vector<char> text(count + 1, '\0');
        va_list args;
        va_start(args, format);
        const int n = crt(text.data(), count, format, args);
        va_end(args);
        return std::string(text.data(), n >= 0 ? static_cast<size_t>(n) : count);
    }

    // Starts a file of its own and returns its path.
    std::string NewFile() {
        const std::string stem = dir / ("r" + std::to_string(files++));
        dll.SetPrintOptions(name.c_str(), stem.c_str(), 1 << 20);
        return stem + ".log";
    }

    // The message part of a line: what follows the thread part.
    std::string MessageOf(const std::string& line) const {
        const std::string tid = "tid:" + std::to_string(GetCurrentThreadId()) + ", ";
        const size_t at = line.find(tid);
        return at == std::string::npos ? "<no thread part>" : line.substr(at + tid.size());
    }

    // Logs one record into a file of its own and returns its message.
    template <typename... Args>
    std::string Logged(const char* format, Args... args) {
        const std::string file = NewFile();
        dll.Write(4, name.c_str(), "formatter_test.cpp", 1, format, args...);
        return MessageOf(ReadFile(file));
    }

    const std::string name = std::string("fmt-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The folder first: members go in reverse, so the DLL, which holds
    // files in the folder, is freed before the folder is removed.
    TempDir dir;
    TaquilDll dll;
    CrtFormatter crt = nullptr;
    int files = 0;
};

#define EXPECT_SAME_AS_MSVCRT(format, ...) \
    EXPECT_EQ(Logged(format, __VA_ARGS__), Crt(kLine, format, __VA_ARGS__)) << format

TEST_F(PlatformFormatter, ConversionsAreMsvcrts) {
    const wchar_t* wide = L"wide";
    EXPECT_SAME_AS_MSVCRT("%d|%i|%u|%x|%X|%o", -42, 42, 3000000000u, 0xbeef, 0xBEEF, 8);
    EXPECT_SAME_AS_MSVCRT("%I64d|%I64u|%I64x", -1234567890123LL, 18446744073709551615ULL, 0x123456789abcLL);
    EXPECT_SAME_AS_MSVCRT("%lld|%llu", -1234567890123LL, 1234567890123ULL);
    EXPECT_SAME_AS_MSVCRT("%s|%.3s|%10s|%-10s|", "abcdef", "abcdef", "abc", "abc");
    EXPECT_SAME_AS_MSVCRT("%ls|%S|%5.2ls", wide, wide, wide);
    EXPECT_SAME_AS_MSVCRT("%c%c%c|%3c|%lc", 'a', 'b', 'c', 'd', static_cast<wint_t>(L'w'));
    EXPECT_SAME_AS_MSVCRT("%p|%p", reinterpret_cast<void*>(0x1234abcd), static_cast<void*>(nullptr));
    EXPECT_SAME_AS_MSVCRT("%e|%E|%g|%G|%f", 1234.5678, 0.000012345, 1234567.0, 0.00001234, -3.25);
    EXPECT_SAME_AS_MSVCRT("%f|%f|%e|%g", HUGE_VAL, -HUGE_VAL, std::nan(""), HUGE_VAL);
    EXPECT_SAME_AS_MSVCRT("%5d|%-5d|%05d|%+d|% d|%#x|%#o|%.10d", 42, 42, 42, 42, 42, 255, 8, 7);
    EXPECT_SAME_AS_MSVCRT("%8.3f|%-12.3e|%.0f|%#.0f|%.15g", 3.14159, 31415.9, 2.5, 2.5, 0.1);
    EXPECT_SAME_AS_MSVCRT("%*d|%-*d|%.*f|%*.*s|", 6, 42, 6, 42, 2, 3.14159, 8, 3, "abcdef");
    EXPECT_SAME_AS_MSVCRT("100%% %d%%", 5);
    EXPECT_SAME_AS_MSVCRT("[%s]", static_cast<const char*>(nullptr));
    EXPECT_SAME_AS_MSVCRT("%hd|%ld|%lu", static_cast<short>(-7), -70000L, 70000UL);
}

// An MSVC host's long double is a double: %Lf takes 8 bytes, and the
// arguments after it are read where the host put them.
TEST_F(PlatformFormatter, LongDoubleTakesEightBytes) {
    EXPECT_EQ(Logged("L=%Lf n=%d", 2.5, 7), "L=2.500000 n=7");
    EXPECT_SAME_AS_MSVCRT("L=%Lf n=%d s=%s", 2.5, 7, "after");
    EXPECT_SAME_AS_MSVCRT("%Le|%Lg|%d", 1e300, -0.5, 9);
}

// A conversion of type 'n', with any flags, width and size, prints nothing
// and writes nothing; the conversions after it take their own arguments.
// msvcrt's text of the same format, its own count written into a scratch
// variable, is the message. The formats with a floating-point conversion
// go to msvcrt whole.
TEST_F(PlatformFormatter, CountConversionsWriteNothing) {
    const char* const formats[] = {
        "abc%n def %d|%s\n",   "abc%hn def %d|%s\n",    "abc%ln def %d|%s\n",    "abc%lln def %d|%s\n",
        "abc%jn def %d|%s\n",  "abc%I64n def %d|%s\n",  "abc%I32n def %d|%s\n",  "abc%-08n def %d|%s\n",
        "abc%+ #5.3n %d|%s",    "%-%n%d %s",              "%hhLwFNn %d %s\n",
    };
    const int before = 0x5eed;
    for (const char* format : formats) {
        int host = before;
        int scratch = before;
        EXPECT_EQ(Logged(format, &host, 42, "after"), Crt(kLine, format, &scratch, 42, "after")) << format;
        EXPECT_EQ(host, before) << format;
    }
    int host = before;
    int scratch = before;
    EXPECT_EQ(Logged("%n%d%n%s%n\n", &host, 42, &host, "after", &host),
              Crt(kLine, "%n%d%n%s%n\n", &scratch, 42, &scratch, "after", &scratch));
    EXPECT_EQ(Logged("abc%n %.2f %d|%s\n", &host, 2.5, 42, "after"), "abc 2.50 42|after\n");
    EXPECT_EQ(Logged("%p %n %d %s\n", reinterpret_cast<void*>(0x1234), &host, 42, "after"),
              Crt(kLine, "%p %n %d %s\n", reinterpret_cast<void*>(0x1234), &scratch, 42, "after"));
    EXPECT_EQ(host, before);
    // The argument of a '*' width or precision is taken too.
    EXPECT_EQ(Logged("<%*n|%.*n|%*.*n> %d %s\n", 5, &host, 6, &host, 7, 8, &host, 42, "after"),
              Crt(kLine, "<%*n|%.*n|%*.*n> %d %s\n", 5, &scratch, 6, &scratch, 7, 8, &scratch, 42, "after"));
    EXPECT_EQ(Logged("<%*n> %.1f %d\n", -5, &host, 2.5, 42), "<> 2.5 42\n");
    EXPECT_EQ(host, before);
    // To msvcrt 'I', 'z' and 't' are sizes only before an integer type:
    // these are text, and take no argument.
    EXPECT_EQ(Logged("abc%In %zn %tn %d|%s\n", 42, "after"), "abcIn zn tn 42|after\n");
    EXPECT_EQ(Logged("abc%In %zn %tn %d|%s\n", 42, "after"), Crt(kLine, "abc%In %zn %tn %d|%s\n", 42, "after"));
    // A pointer that points nowhere is not written either.
    void* const wild = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10));
    EXPECT_EQ(Logged("a%nb %d %s\n", wild, 7, "x"), "ab 7 x\n");
    EXPECT_EQ(Logged("a%I64nb %.1f %d\n", wild, 1.5, 7), "ab 1.5 7\n");
    EXPECT_EQ(Logged("%*.*lln|%d\n", 1, 2, wild, 3), "|3\n");
}

// A negative '*' precision is no precision, as C and Windows read it,
// also where it follows a conversion that msvcrt makes (Wine's msvcrt can
// fault on one): the message is msvcrt's of the same format without it.
TEST_F(PlatformFormatter, ANegativeStarPrecisionIsNone) {
    const void* pointer = reinterpret_cast<void*>(0x1234abcd);
    int host = 0x5eed;
    const std::string cases[][2] = {
        {Logged("%f|% +28.*I32x\n", 2.5, -2147483647, 0xabc), Crt(kLine, "%f|% +28I32x\n", 2.5, 0xabc)},
        {Logged("%.*f\n", -2147483647, 2.5), Crt(kLine, "%f\n", 2.5)},
        {Logged("%.1f %.*f %s\n", 1.5, -1, 2.25, "after"), Crt(kLine, "%.1f %f %s\n", 1.5, 2.25, "after")},
        {Logged("%p %-*.*d|%.*s\n", pointer, 6, -3, 42, -2, "abc"), Crt(kLine, "%p %-6d|%s\n", pointer, 42, "abc")},
        {Logged("%e %*.*d|%*.*e\n", 1.0, -5, -1, 7, 12, -9, 0.5), Crt(kLine, "%e %-5d|%12e\n", 1.0, 7, 0.5)},
        {Logged("%I64d %g%n %.*ls %.*Lf\n", 1LL << 40, 0.5, &host, -1, L"wide", -7, 1.25),
         Crt(kLine, "%I64d %g %ls %Lf\n", 1LL << 40, 0.5, L"wide", 1.25)},
        {Logged("%f %.*f %.*f\n", 1.0, 2, 3.14159, -2, 3.14159), Crt(kLine, "%f %.2f %f\n", 1.0, 3.14159, 3.14159)},
    };
    for (const auto& c : cases) EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(host, 0x5eed);
    EXPECT_EQ(Logged("after %d\n", 1), "after 1\n") << "the host goes on";
}

// A long format with a count conversion and a conversion the library
// leaves to msvcrt: its count-free copy does not fit on the stack.
TEST_F(PlatformFormatter, CountConversionsInALongFormat) {
    const std::string padding(3000, 'p');
    const std::string format = padding + "%n %d %.1f %s\n";
    int host = 0x5eed;
    EXPECT_EQ(Logged(format.c_str(), &host, 42, 0.5, "after"), padding + " 42 0.5 after\n");
    EXPECT_EQ(host, 0x5eed);
}

// Widths and precisions far past the line: one full line each, the
// start of msvcrt's text with the line end of the format.
TEST_F(PlatformFormatter, HugeFieldsAreCutToOneLine) {
    const std::string file = NewFile();
    const std::string long_text(10000, 's');
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%2100000d\n", 1);
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%.3000000d\n", 2);
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%*x\n", 3000000, 0xabc);
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%s\r\n", long_text.c_str());
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "after\n");
    const std::vector<std::string> lines = SplitLines(ReadFile(file));
    ASSERT_EQ(lines.size(), 5u);
    const size_t prefix = lines[4].size() - MessageOf(lines[4]).size();
    const size_t room = kLine - prefix;
    const std::string expected[] = {
        Crt(room - 1, "%2100000d", 1) + "\n",
        Crt(room - 1, "%.3000000d", 2) + "\n",
        Crt(room - 1, "%*x", 3000000, 0xabc) + "\n",
        long_text.substr(0, room - 2) + "\r\n",
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), kLine) << "record " << i;
        EXPECT_EQ(MessageOf(lines[i]), expected[i]) << "record " << i;
    }
    EXPECT_EQ(MessageOf(lines[4]), "after\n");
}

// A host that hands its own text through "%s": a cut message ends with the
// line end that text ends with. The formats with a floating-point
// conversion go to msvcrt whole.
TEST_F(PlatformFormatter, ACutMessageKeepsTheLineEndOfItsArgument) {
    const std::string file = NewFile();
    const std::string text(5000, 't');
    const std::string lf = text + "\n";
    const std::string crlf = text + "\r\n";
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%s", lf.c_str());
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%s", crlf.c_str());
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%.1f %s", 2.5, lf.c_str());
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%p %s%c", nullptr, text.c_str(), '\n');
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "after\n");
    const std::vector<std::string> lines = SplitLines(ReadFile(file));
    ASSERT_EQ(lines.size(), 5u);
    const size_t prefix = lines[4].size() - MessageOf(lines[4]).size();
    const size_t room = kLine - prefix;
    const std::string expected[] = {
        text.substr(0, room - 1) + "\n",
        text.substr(0, room - 2) + "\r\n",
        "2.5 " + text.substr(0, room - 5) + "\n",
        Crt(room - 1, "%p %s", nullptr, text.c_str()) + "\n",
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), kLine) << "record " << i;
        EXPECT_EQ(MessageOf(lines[i]), expected[i]) << "record " << i;
    }
    EXPECT_EQ(MessageOf(lines[4]), "after\n");
}

// A wide string that msvcrt cannot write in its C locale (here Cyrillic)
// makes the conversion fail part way: the record keeps what was written
// and the line end of its format, so the next record is a line of its own.
TEST_F(PlatformFormatter, AFailedWideConversionStillEndsTheLine) {
    const std::string file = NewFile();
    const wchar_t* wide = L"\u0414\u043C.txt";
    ASSERT_EQ(std::string(Crt(kLine, "file %ls opened\n", wide).c_str()), "file ") << "msvcrt fails on this character";
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "file %ls opened\n", wide);
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "next\n");
    const std::vector<std::string> lines = SplitLines(ReadFile(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), "file \n");
    EXPECT_EQ(MessageOf(lines[1]), "next\n");
}

// A channel name or source name that would fill the line alone is cut, so
// that each record still ends with its line end and the next one starts a
// line of its own.
TEST_F(PlatformFormatter, AHeaderThatFillsTheLineKeepsTheLineEnd) {
    const std::string long_channel = name + std::string(5000, 'c');
    const std::string long_source = "C:\\src\\" + std::string(5000, 's') + ".cpp";
    const std::string stem = dir / "long";
    dll.SetPrintOptions(long_channel.c_str(), stem.c_str(), 1 << 20);
    dll.SetLogLevel(long_channel.c_str(), 6);
    dll.Write(4, long_channel.c_str(), "formatter_test.cpp", 1, "first %d\n", 1);
    dll.Write(4, long_channel.c_str(), long_source.c_str(), 2, "second %s\r\n", "x");
    dll.Write(4, long_channel.c_str(), long_source.c_str(), 3, "third %s\n", "and more text than fits");
    dll.Write(4, long_channel.c_str(), long_source.c_str(), 4, "fourth");
    dll.Write(4, long_channel.c_str(), "formatter_test.cpp", 5, "after\n");
    const std::vector<std::string> lines = SplitLines(ReadFile(stem + ".log"));
    ASSERT_EQ(lines.size(), 4u);
    const char* const ends[] = {"\n", "\r\n", "\n"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LE(lines[i].size(), kLine) << "record " << i;
        EXPECT_GE(lines[i].size(), kLine - 16) << "record " << i;
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::strlen(ends[i])), ends[i]) << "record " << i;
        EXPECT_NE(lines[i].find("tid:" + std::to_string(GetCurrentThreadId()) + ", "), std::string::npos);
    }
    EXPECT_NE(lines[0].find("cc formatter_test.cpp:1] "), std::string::npos) << "a short source stays whole";
    EXPECT_NE(lines[1].find("cc sss"), std::string::npos) << "both long names are cut";
    // Without a line end of its own the fourth record runs on, as any does.
    const size_t run_on = lines[3].find("fourth[");
    ASSERT_NE(run_on, std::string::npos);
    EXPECT_EQ(MessageOf(lines[3].substr(run_on + 6)), "after\n");

    // A long source beside a short channel name: the name stays whole.
    const std::string file = NewFile();
    dll.Write(4, name.c_str(), long_source.c_str(), 6, "short channel\n");
    const std::string line = ReadFile(file);
    EXPECT_NE(line.find(" " + name + " sss"), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 1), "\n");
    EXPECT_LE(line.size(), kLine);
}

// Without a line end of its own a cut record runs on into the next one,
// as any record without one does.
TEST_F(PlatformFormatter, ACutMessageWithoutLineEndRunsOn) {
    const std::string file = NewFile();
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "%2100000d", 1);
    dll.Write(4, name.c_str(), "formatter_test.cpp", 1, "next\n");
    const std::string text = ReadFile(file);
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 1u);
    const size_t second = text.find('[', 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(second, kLine);
    EXPECT_EQ(MessageOf(text.substr(second)), "next\n");
}

}  // namespace
}  // namespace TaquilTest
