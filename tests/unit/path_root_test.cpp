/*
 * Checks a path splitter by table: each row pairs a path with the leading part expected as its
 * root, and a single loop cuts that part off by the returned length and compares.
 */
#include "channel/path_root.h"

#include <gtest/gtest.h>

#include <string>

namespace Taquil {
namespace {

TEST(PathRoot, EachFormOfPathSplitsAtItsRoot) {
    // `root` must be a literal prefix of `path`, with the same slashes and letter case; an empty
    // one expects length 0.
    struct Case { const char* path; const char* root; };
    // A separator that ends the root counts when present: "\\server\share" gives 14, and with a
    // trailing backslash 15.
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
        // The constructor copies exactly that many characters without stopping at the NUL, so a
        // length too large fails too.
        EXPECT_EQ(std::string(c.path, PathRootLength(c.path)), c.root) << c.path;
    }
}

}  // namespace
}  // namespace Taquil
