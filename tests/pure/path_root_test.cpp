#include "files/path_root.h"

#include <gtest/gtest.h>

#include "files/file_names.h"
#include "line/line_format.h"

#include <string>

namespace Taquil {
namespace {

TEST(PathRoot, EachFormOfPathSplitsAtItsRoot) {
    struct Case { const char* path; const char* root; };
    const Case cases[] = {
        {"C:\\logs\\net", "C:\\"},
        {"c:/logs/net", "c:/"},
        {"C:", "C:"},
        {"C:\\", "C:\\"},
        {"C:logs\\net", "C:"},  // relative to the drive's current directory
        {"\\logs\\net", "\\"},
        {"/logs/net", "/"},
        {"logs\\net", ""},
        {"net", ""},
        {"", ""},
        {".\\net", ""},
        {"1:\\x", ""},  // no drive letter
        {"\\\\?\\C:\\logs\\net", "\\\\?\\C:\\"},
        {"//?/C:/logs/net", "//?/C:/"},
        {"\\\\?\\C:", "\\\\?\\C:"},
        {"\\\\.\\C:\\logs\\net", "\\\\.\\C:\\"},
        {"\\\\.\\pipe\\net", "\\\\.\\pipe\\"},
        {"\\\\?\\Volume{1b3b}\\logs\\net", "\\\\?\\Volume{1b3b}\\"},
        {"\\\\server\\share\\logs\\net", "\\\\server\\share\\"},
        {"//server/share/logs/net", "//server/share/"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server", "\\\\server"},
        {"\\\\?\\UNC\\server\\share\\logs\\net", "\\\\?\\UNC\\server\\share\\"},
        {"\\\\?\\unc\\server\\share\\net", "\\\\?\\unc\\server\\share\\"},
        {"\\\\?\\UNC\\server", "\\\\?\\UNC\\server"},
        // "UNC" only after "\\?\": after "\\.\" it is a device name.
        {"\\\\.\\UNC\\server\\share\\net", "\\\\.\\UNC\\"},
        {"\\\\?\\UNCX\\a", "\\\\?\\UNCX\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.path, PathRootLength(c.path)), c.root) << c.path;
    }
}

// In code page 932 (Japanese) the second byte of "ソ" (83 5C) or "表"
// (95 5C) is a backslash. With the code page's lead bytes, paths are cut
// at their real separators only: the rotation's folder and stem, the
// source's base name, a share's root.
class ShiftJisPaths : public ::testing::Test {
protected:
    void SetUp() override {
        // Shift JIS: 81 to 9F and E0 to FC lead two-byte characters.
        LeadBytes bytes;
        for (int b = 0; b < 256; ++b) bytes.lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        SetLeadBytes(bytes);
    }
    void TearDown() override { SetLeadBytes(LeadBytes{}); }
};

TEST_F(ShiftJisPaths, AreCutAtTheirSeparatorsOnly) {
    const std::string so = "\x83\x5C";           // ソ
    const std::string software = so + "\x83\x74\x83\x67";  // ソフト
    const std::string display = "\x95\x5C\x8E\xA6";  // 表示
    struct Case { std::string base; std::string prefix; };
    const Case cases[] = {
        {"C:\\logs\\" + display, "C:\\logs\\"},
        {"C:\\" + software + "\\net", "C:\\" + software + "\\"},
        {software + "/" + display, software + "/"},
        {display, ""},
    };
    for (const Case& c : cases) {
        NameBuffer prefix;
        BuildDirectoryPrefix(prefix, c.base.c_str());
        EXPECT_EQ(std::string(prefix), c.prefix) << c.base;
    }
    EXPECT_EQ(std::string(SourceBaseName(("src\\" + so + ".cpp").c_str())), so + ".cpp");
    EXPECT_EQ(PathRootLength(("\\\\srv\\" + so + "\\logs").c_str()), 9u);
    // A lead byte at the very end has no second byte to take.
    EXPECT_EQ(std::string(SourceBaseName("a\\\x83")), "\x83");
}

}  // namespace
}  // namespace Taquil
