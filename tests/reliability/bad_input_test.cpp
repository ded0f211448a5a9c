// Bad input through the exports, as one table: odd names, huge names and
// messages, tricky formats, very many channels, odd paths, an extreme size
// limit. No call may crash; each gives the result the design gives it.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr size_t kLineCapacity = 4093;

struct World {
    TaquilDll& dll;
    TempDir& dir;
    int calls = 0;   // calls made by the case
    int unusual = 0; // calls that returned something else than the case expected
};

// Sets up a channel writing everything to `stem`.
void Open(World& w, const std::string& name, const std::string& stem, int size_kb = 0) {
    w.unusual += w.dll.SetPrintOptions(name.c_str(), stem.c_str(), size_kb) != 0;
    w.unusual += w.dll.SetLogLevel(name.c_str(), 6) != 0;
    w.calls += 2;
}

// One Log call expected to return `expected`.
template <typename... Args>
void Log(World& w, int expected, const char* name, const char* format, Args... args) {
    w.unusual += w.dll.Write(4, name, "bad_input_test.cpp", 7, format, args...) != expected;
    ++w.calls;
}

// The message of the only line of a file, after the header and thread part.
std::string OnlyMessage(const std::string& path) {
    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    if (lines.size() != 1) return "<" + std::to_string(lines.size()) + " lines>";
    const size_t tid = lines[0].find("] tid:");
    const size_t start = tid == std::string::npos ? std::string::npos : lines[0].find(", ", tid);
    return start == std::string::npos ? "<no header>" : lines[0].substr(start + 2);
}

struct Case {
    const char* what;
    std::function<void(World&)> run;
};

const Case kCases[] = {
    {"null name and null format return 1 and create nothing",
     [](World& w) {
         Log(w, 1, nullptr, "x\n");
         w.unusual += w.dll.Write(4, "null-format", "f.cpp", 1, nullptr) != 1;
         w.unusual += w.dll.SetPrintOptions(nullptr, (w.dir / "n").c_str(), 0) != 1;
         w.unusual += w.dll.SetLogLevel(nullptr, 6) != 0;
         w.unusual += w.dll.EnableConciseMode(nullptr, 0) != 0;
         w.calls += 4;
         EXPECT_EQ(ListDirectory(w.dir.path()), std::vector<std::string>{});
     }},
    {"the empty name is a channel of its own",
     [](World& w) {
         Open(w, "", w.dir / "empty");
         Log(w, 0, "", "empty name\n");
         const std::string text = ReadFile(w.dir / "empty.log");
         EXPECT_NE(text.find(" info   bad_input_test.cpp:7] "), std::string::npos) << text;
         EXPECT_EQ(OnlyMessage(w.dir / "empty.log"), "empty name\n");
     }},
    {"a name of 300 characters stands whole in the header",
     [](World& w) {
         const std::string name(300, 'n');
         Open(w, name, w.dir / "n300");
         Log(w, 0, name.c_str(), "after a long name\n");
         const std::string text = ReadFile(w.dir / "n300.log");
         EXPECT_NE(text.find(" info  " + name + " bad_input_test.cpp:7] "), std::string::npos);
         EXPECT_EQ(OnlyMessage(w.dir / "n300.log"), "after a long name\n");
     }},
    {"a name of 32768 characters is cut, so that each record keeps its thread part and line end",
     [](World& w) {
         const std::string name(32768, 'N');
         Open(w, name, w.dir / "n32k");
         Log(w, 0, name.c_str(), "cut message\n");
         Log(w, 0, name.c_str(), "cut message\n");
         const std::vector<std::string> lines = SplitLines(ReadFile(w.dir / "n32k.log"));
         ASSERT_EQ(lines.size(), 2u);
         for (const std::string& line : lines) {
             EXPECT_EQ(line.size(), kLineCapacity);
             EXPECT_EQ(line.compare(0, 1, "["), 0);
             EXPECT_NE(line.find("NNNN bad_input_test.cpp:7] tid:"), std::string::npos);
             EXPECT_EQ(line.back(), '\n');
         }
     }},
    {"a message of 1 MiB is cut to the room of its line",
     [](World& w) {
         const std::string message(1 << 20, 'm');
         Open(w, "big-message", w.dir / "big");
         Log(w, 0, "big-message", "%s", message.c_str());
         const std::string text = ReadFile(w.dir / "big.log");
         ASSERT_EQ(text.size(), kLineCapacity);
         const size_t start = text.find(", ") + 2;
         EXPECT_EQ(text.substr(start), std::string(kLineCapacity - start, 'm'));
     }},
    {"formats: %s of a null pointer, %lld, %I64d, %zu, %%",
     [](World& w) {
         struct Format { const char* stem; std::function<void()> log; const char* message; };
         const Format formats[] = {
             {"null", [&] { Log(w, 0, "fmt-null", "[%s]\n", static_cast<const char*>(nullptr)); }, "[(null)]\n"},
             {"lld", [&] { Log(w, 0, "fmt-lld", "%lld\n", 1LL << 40); }, "1099511627776\n"},
             {"i64", [&] { Log(w, 0, "fmt-i64", "%I64d\n", -5LL); }, "-5\n"},
             {"zu", [&] { Log(w, 0, "fmt-zu", "%zu\n", static_cast<size_t>(4093)); }, "4093\n"},
             {"pct", [&] { Log(w, 0, "fmt-pct", "100%% %d%%\n", 5); }, "100% 5%\n"},
         };
         for (const Format& f : formats) {
             Open(w, std::string("fmt-") + f.stem, w.dir / f.stem);
             f.log();
             EXPECT_EQ(OnlyMessage(w.dir / (std::string(f.stem) + ".log")), f.message) << f.stem;
         }
     }},
    {"10,000 distinct channels, each with a file of its own",
     [](World& w) {
         constexpr int kChannels = 10000;
         // A hundred files a folder: every first open searches its folder,
         // and one folder of 10,000 would make that search the test's cost.
         auto stem = [&](int i) { return w.dir / ("many" + std::to_string(i / 100) + "\\c" + std::to_string(i)); };
         for (int i = 0; i < kChannels; ++i) {
             const std::string name = "many-" + std::to_string(i);
             Open(w, name, stem(i));
             Log(w, 0, name.c_str(), "channel %d\n", i);
         }
         int found = 0;
         for (int i = 0; i < kChannels; ++i) {
             found += OnlyMessage(stem(i) + ".log") == "channel " + std::to_string(i) + "\n";
         }
         EXPECT_EQ(found, kChannels);
         Figure("10,000 channels: %d of %d files hold their line", found, kChannels);
     }},
    {"a path with ..\\ is taken as the system resolves it",
     [](World& w) {
         Open(w, "dotdot", w.dir / "a\\..\\b\\net");
         Log(w, 0, "dotdot", "through dot dot\n");
         // Only the folders of the resolved path are made.
         EXPECT_FALSE(DirectoryExists(w.dir / "a"));
         EXPECT_EQ(OnlyMessage(w.dir / "b\\net.log"), "through dot dot\n");
     }},
    {"a path of 1200 characters is cut to 999",
     [](World& w) {
         std::string path = w.dir.path();
         while (path.size() < 1200) path += std::string(49, 'd') + "\\";
         path += "net";
         Open(w, "long-path", path);
         Log(w, 0, "long-path", "on a long path\n");
         // The channel works on the first 999 characters: either the system
         // accepts that path and the file is there, or nothing is written.
         const std::string cut = path.substr(0, 999) + ".log";
         const bool written = FileExists(cut);
         if (written) {
             EXPECT_EQ(OnlyMessage(cut), "on a long path\n");
         }
         EXPECT_FALSE(FileExists(path + ".log"));
         Figure("path of %d characters: %s", static_cast<int>(path.size()),
                written ? "written under its first 999 characters" : "no file (the system refused the path)");
     }},
    {"size_kb INT_MIN gives a 2 GiB limit: no rotation",
     [](World& w) {
         Open(w, "int-min", w.dir / "intmin", INT_MIN);
         for (int i = 0; i < 100; ++i) Log(w, 0, "int-min", "%s", Payload(0, i).c_str());
         Open(w, "int-min", w.dir / "intmin", 0);
         for (int i = 100; i < 130; ++i) Log(w, 0, "int-min", "%s", Payload(0, i).c_str());
         EXPECT_EQ(BackupsByAge(w.dir.path(), "intmin"), std::vector<std::string>{});
         Sequences sequences(1);
         int torn = 0;
         ReadRecords({w.dir / "intmin.log"}, "int-min", sequences, torn);
         EXPECT_EQ(sequences.CheckExact(130), "");
         EXPECT_EQ(torn, 0);
     }},
};

TEST(BadInput, Table) {
    // A folder for each case, made before the DLL that holds files in all of
    // them is loaded, and removed after it is freed.
    TempDir dirs[std::size(kCases)];
    TaquilDll dll;
    ASSERT_TRUE(dll.ok()) << dll.error();
    int calls = 0;
    int unusual = 0;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.what);
        World world{dll, dirs[i]};
        c.run(world);
        EXPECT_EQ(world.unusual, 0);
        calls += world.calls;
        unusual += world.unusual;
    }
    Figure("bad input: %d cases, %d calls, %d unexpected results, 0 crashes (the process is still here)",
           static_cast<int>(std::size(kCases)), calls, unusual);
}

}  // namespace
}  // namespace TaquilTest
