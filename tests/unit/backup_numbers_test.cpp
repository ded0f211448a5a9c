// Backup numbers of the renaming scheme past the 64 of one date whose use
// a pass keeps track of: the backup still finds a free name.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "channel/log_channel.h"
#include "support/test_files.h"

namespace TaquilTest {
namespace {

void FifthOfMarch(Taquil::LocalTime& now) { now = {2024, 3, 5, 9, 0, 0, 0}; }

struct Channel : Taquil::LogChannel {
    Channel() { SetSeams(Taquil::ChannelSeams{FifthOfMarch}); }
    ~Channel() { CloseFileIfIdle(); }

    void Write(const std::string& text) { Call("%s", text.c_str()); }

private:
    void Call(const char* format, ...) {
        va_list args;
        va_start(args, format);
        WriteRecord(4, "numbers.cpp", 1, "net", format, args);
        va_end(args);
    }
};

// A hundred backups kept, the day's indices 0 to 99 taken and one more,
// the oldest, of the day before: the index it frees is not of this day,
// and the backup goes one past the day's highest, not into the current
// file that was to leave (16 names tried from 64 on were all taken).
TEST(BackupNumbers, AFullDayOfBackupsStillLeavesAFreeName) {
    constexpr int64_t kTime = 1700000000;
    TempDir dir;
    WriteFile(dir / "net.log_2024-03-04_5", "pre\n");
    SetModifiedTime(dir / "net.log_2024-03-04_5", kTime);
    for (int i = 0; i < 100; ++i) {
        const std::string name = dir / ("net.log_2024-03-05_" + std::to_string(i));
        WriteFile(name, "pre\n");
        SetModifiedTime(name, kTime + 10 + i);
    }
    Channel channel;
    channel.SetPrintOptions((dir / "net").c_str(), 1);
    channel.SetFileOptions(100, static_cast<int32_t>(Taquil::FileNaming::kRenamed));
    channel.SetLevel(6);
    // Three records of some 370 bytes pass 1 KiB: the fourth turns over.
    const std::string record = std::string(300, 'x') + "\n";
    for (int i = 0; i < 4; ++i) channel.Write(record);

    EXPECT_EQ(SplitLines(ReadFile(dir / "net.log_2024-03-05_100")).size(), 3u);
    EXPECT_EQ(SplitLines(ReadFile(dir / "net.log")).size(), 1u);
    // The two oldest went: a hundred backups are left.
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-04_5"));
    EXPECT_FALSE(FileExists(dir / "net.log_2024-03-05_0"));
    EXPECT_EQ(ListDirectory(dir.path()).size(), 101u);
}

}  // namespace
}  // namespace TaquilTest
