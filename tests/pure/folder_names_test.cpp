/*
 * Checks how folder names in wide Windows paths are reduced to the names the system would create,
 * which of them are devices, and how paths change to and from the "\\?\" form. Functions that take
 * a writable path get a std::wstring copy of the table's literal. Results are narrowed before
 * comparison so that failures print as readable text. The last test compares the wide and the
 * 8-bit reading of a path's root.
 */
#include "files/folder_names.h"

#include <gtest/gtest.h>

#include <string>

#include "files/path_root.h"

namespace Taquil {
namespace {

// Converts each wide character to one char by itself, which keeps the text only for ASCII, as in
// the tables here.
std::string Narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

// Folder names as a plain CreateDirectory makes them, and the names that
// it reads as devices.
TEST(FolderNames, PlainNamesAndDeviceNames) {
    // Trailing dots and spaces go, leading ones stay. A device is known by the part before the
    // first dot, without regard to case or to spaces before that dot, so "aux .log" is one. COM
    // and LPT need exactly one digit from 1 to 9, so "COM0" and "com10" are plain names.
    struct Case { const wchar_t* name; const wchar_t* plain; bool device; };
    const Case cases[] = {
        {L"logs", L"logs", false},
        {L"blank ", L"blank", false},
        {L"dot.", L"dot", false},
        {L"both. . ", L"both", false},
        {L"a.b", L"a.b", false},
        {L" lead", L" lead", false},
        {L"...", L"", false},
        {L" ", L"", false},
        {L"", L"", false},
        {L"CON", L"CON", true},
        {L"con", L"con", true},
        {L"Prn", L"Prn", true},
        {L"aux", L"aux", true},
        {L"NUL", L"NUL", true},
        {L"nul.txt", L"nul.txt", true},
        {L"nul.tar.gz", L"nul.tar.gz", true},
        {L"aux .log", L"aux .log", true},
        {L"COM1", L"COM1", true},
        {L"com9", L"com9", true},
        {L"lpt1.x", L"lpt1.x", true},
        {L"LPT9", L"LPT9", true},
        {L"COM0", L"COM0", false},
        {L"com10", L"com10", false},
        {L"lpt", L"lpt", false},
        {L"console", L"console", false},
        {L"auxiliary", L"auxiliary", false},
        {L"nul_", L"nul_", false},
        {L"xnul", L"xnul", false},
        {L".nul", L".nul", false},
    };
    for (const Case& c : cases) {
        const std::wstring name = c.name;
        // The plain name is a leading part of the given one, so a length describes it: "both. . "
        // has 8 characters and gives 4. For "..." the length is 0, and the device check must cope
        // with that.
        const size_t plain = PlainFolderNameLength(name.c_str(), name.size());
        EXPECT_EQ(Narrow(name.substr(0, plain)), Narrow(c.plain)) << Narrow(name);
        EXPECT_EQ(IsDeviceName(name.c_str(), plain), c.device) << Narrow(name);
    }
}

// A path's folders under their plain names, the root and the stem as
// given; "." and ".." left for the resolution. Empty: unusable.
TEST(FolderNames, APathsFoldersTakeTheirPlainNames) {
    // Only folders between the root and the stem change: "net. " and "\\server \share " keep their
    // endings. A folder that trims to nothing, such as "...", makes the path unusable. A device
    // name counts only as a folder, not as the stem "nul" or within the root "\\.\COM1".
    struct Case { const wchar_t* path; const wchar_t* plain; bool usable; bool device; };
    const Case cases[] = {
        {L"C:\\logs\\net", L"C:\\logs\\net", true, false},
        {L"C:\\a \\b.\\net", L"C:\\a\\b\\net", true, false},
        {L"C:\\a\\net. ", L"C:\\a\\net. ", true, false},
        {L"logs \\net", L"logs\\net", true, false},
        {L"a\\..\\b\\.\\net", L"a\\..\\b\\.\\net", true, false},
        {L"a\\\\b\\net", L"a\\\\b\\net", true, false},
        {L"\\\\server \\share \\x \\net", L"\\\\server \\share \\x\\net", true, false},
        {L"\\\\.\\C:\\x.\\net", L"\\\\.\\C:\\x\\net", true, false},
        {L"C:\\x\\...\\net", L"", false, false},
        {L"x\\ \\net", L"", false, false},
        {L"C:\\aux\\net", L"C:\\aux\\net", true, true},
        {L"C:\\x\\nul.txt\\net", L"C:\\x\\nul.txt\\net", true, true},
        {L"C:\\x\\Com1 \\net", L"C:\\x\\Com1\\net", true, true},
        {L"C:\\x\\net\\nul", L"C:\\x\\net\\nul", true, false},
        {L"\\\\.\\COM1\\net", L"\\\\.\\COM1\\net", true, false},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        const bool usable = UsePlainFolderNames(&path[0]);
        EXPECT_EQ(usable, c.usable) << Narrow(c.path);
        if (!usable) continue;
        // The path is shortened in place while the wstring keeps its old size, so it is read
        // through c_str() up to the new terminator.
        EXPECT_EQ(Narrow(path.c_str()), Narrow(c.plain)) << Narrow(c.path);
        // This runs on the rewritten path, where "Com1 " has already become "Com1".
        EXPECT_EQ(HasDeviceFolder(path.c_str()), c.device) << Narrow(c.path);
    }
}

// Paths given in the "\\?\" form become forms the system resolves; an
// absolute path's "\\?\" form.
TEST(FolderNames, LongFormsAndTheirResolvableForms) {
    // Windows does not resolve ".." behind "\\?\", so that prefix has to go first. A drive path
    // simply loses it, "UNC\" in any case turns back into "\\", and other names take "\\.\"
    // instead. Paths without the prefix stay as they are.
    struct Resolvable { const wchar_t* given; const wchar_t* resolvable; };
    const Resolvable given[] = {
        {L"\\\\?\\C:\\x\\a\\..\\b\\net", L"C:\\x\\a\\..\\b\\net"},
        {L"\\\\?\\UNC\\server\\share\\net", L"\\\\server\\share\\net"},
        {L"\\\\?\\unc\\server\\share\\net", L"\\\\server\\share\\net"},
        {L"\\\\?\\Volume{1b3b}\\net", L"\\\\.\\Volume{1b3b}\\net"},
        {L"\\\\.\\C:\\net", L"\\\\.\\C:\\net"},
        {L"C:\\net", L"C:\\net"},
        {L"net", L"net"},
    };
    for (const Resolvable& c : given) {
        std::wstring path = c.given;
        EXPECT_EQ(Narrow(ResolvableForm(&path[0])), Narrow(c.resolvable)) << Narrow(c.given);
    }

    struct Long { const wchar_t* path; const wchar_t* long_form; };
    const Long absolute[] = {
        {L"C:\\logs\\net.log", L"\\\\?\\C:\\logs\\net.log"},
        {L"\\\\server\\share\\net.log", L"\\\\?\\UNC\\server\\share\\net.log"},
        {L"\\\\.\\C:\\net.log", L"\\\\?\\C:\\net.log"},
        {L"\\\\.\\Volume{1b3b}\\net.log", L"\\\\?\\Volume{1b3b}\\net.log"},
    };
    for (const Long& c : absolute) {
        const LongForm form = LongFormOf(c.path);
        // The long form comes in two pieces: a prefix, taken by its length, and the path without
        // its first form.replaced characters.
        const std::wstring spelled = std::wstring(form.prefix, form.prefix_length) + (c.path + form.replaced);
        EXPECT_EQ(Narrow(spelled), Narrow(c.long_form)) << Narrow(c.path);
    }
}

// The two readings must agree, so that a root length found in one form splits the other at the
// same place. The paths include near misses, such as "UNCX", which only starts like "UNC".
TEST(FolderNames, AWidePathSplitsAtTheRootOfItsEightBitForm) {
    const wchar_t* const paths[] = {
        L"C:\\logs\\net", L"C:logs", L"\\logs", L"logs", L"\\\\?\\C:\\logs", L"\\\\.\\pipe\\x",
        L"\\\\server\\share\\logs", L"\\\\?\\UNC\\server\\share\\logs", L"\\\\?\\UNCX\\a", L"//server/share/x",
    };
    for (const wchar_t* path : paths) {
        const std::string narrow = Narrow(path);
        EXPECT_EQ(PathRootLength(path), PathRootLength(narrow.c_str())) << narrow;
    }
}

}  // namespace
}  // namespace Taquil
