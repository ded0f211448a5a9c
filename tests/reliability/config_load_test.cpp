// The configuration file rewritten again and again, between levels 4 and 6,
// while four threads write: the watcher may read it half written, but no
// record of a severity that both levels enable may go missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "record_lines.h"
#include "support/taquil_dll.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

constexpr int kThreads = 4;
constexpr int kRecords = 20000;
constexpr int kRewrites = 50;
// Some 5.5 s of rewriting: more than one pause of the watcher.
constexpr DWORD kRewriteIntervalMs = 110;
constexpr int kRecordsPerRewrite = kRecords / kRewrites;

// Severity of record `seq`: every level in turn; 1 to 4 pass at both 4 and 6.
int SeverityOf(int seq) { return 1 + seq % 6; }

// The configuration file beside the executable, removed at the end.
class ConfigFile {
public:
    ConfigFile() : path(ExecutableDirectory() + "OrvaneConfig.ini") {}
    ~ConfigFile() { DeleteFileA(path.c_str()); }
    void Write(int level) { WriteFile(path, "[DEBUG]\r\nloglevel=" + std::to_string(level) + "\r\n"); }

private:
    std::string path;
};

TEST(ConfigUnderLoad, RewritesBetweenFourAndSixLoseNoRecordEnabledAtBoth) {
    ConfigFile config;
    config.Write(4);
    TempDir dir;
    TaquilDll dll;
    ASSERT_TRUE(dll.ok()) << dll.error();
    const std::string channel = "config-load";
    // One file for all: 64 MiB, far above what is written.
    dll.SetPrintOptions(channel.c_str(), (dir / "load").c_str(), 65536);
    dll.SetLogLevel(channel.c_str(), 4);

    // The writers move on by one block of records for each rewrite, so that
    // the writing lasts as long as the rewriting.
    std::atomic<int> rewrites{0};
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int seq = 0; seq < kRecords; ++seq) {
                while (seq / kRecordsPerRewrite > rewrites.load()) Sleep(1);
                if (dll.Write(SeverityOf(seq), channel.c_str(), "config_load_test.cpp", seq, "%s",
                              Payload(t, seq).c_str()) != 0) {
                    ++failed;
                }
            }
        });
    }
    for (int i = 0; i < kRewrites; ++i) {
        config.Write(i % 2 == 0 ? 6 : 4);
        ++rewrites;
        Sleep(kRewriteIntervalMs);
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed.load(), 0);

    // Per thread: every record of severity 1 to 4 once and in order; of the
    // others, those that came (while the level was 6) in order too.
    std::vector<std::vector<int>> enabled(kThreads);
    std::vector<std::vector<int>> extra(kThreads);
    int torn = 0;
    for (const std::string& line : SplitLines(ReadFile(dir / "load.log"))) {
        Record record;
        if (!ParseLine(line, channel, record) || record.writer < 0 || record.writer >= kThreads) {
            ++torn;
            continue;
        }
        (SeverityOf(record.seq) <= 4 ? enabled : extra)[record.writer].push_back(record.seq);
    }
    int enabled_written = 0;
    int enabled_found = 0;
    int extra_found = 0;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected;
        for (int seq = 0; seq < kRecords; ++seq) {
            if (SeverityOf(seq) <= 4) expected.push_back(seq);
        }
        EXPECT_EQ(enabled[t], expected) << "thread " << t;
        for (size_t i = 1; i < extra[t].size(); ++i) EXPECT_LT(extra[t][i - 1], extra[t][i]) << "thread " << t;
        enabled_written += static_cast<int>(expected.size());
        enabled_found += static_cast<int>(enabled[t].size());
        extra_found += static_cast<int>(extra[t].size());
    }
    EXPECT_EQ(torn, 0);
    Figure("configuration under load: %d records written, %d rewrites; of severity 1-4 %d written, %d found; "
           "%d trace/debug records found (written while the level was 6), %d torn, 0 crashes, 0 hangs",
           kThreads * kRecords, kRewrites, enabled_written, enabled_found, extra_found, torn);
}

}  // namespace
}  // namespace TaquilTest
