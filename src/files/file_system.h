// The channel's calls on the file system. Everywhere else a path is an
// 8-bit text in the ANSI code page; here it becomes a wide "\\?\" path, so
// that every name a channel builds works, up to its 1019 characters, and not
// only up to the 259 of the ANSI functions.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "files/file_names.h"

namespace Taquil {

// A name of up to 1019 characters made absolute under a current directory
// (at most MAX_PATH), behind the longest prefix, "\\?\UNC\".
constexpr size_t kWidePathSize = 2048;
using WidePath = wchar_t[kWidePathSize];

// The 8-bit form of an entry's bare name: MAX_PATH wide characters of at
// most two bytes each.
constexpr size_t kEntryNameSize = 2 * MAX_PATH;

// The "\\?\" form of `path`: converted from the ANSI code page, forward
// slashes turned into backslashes, made absolute as the ANSI functions would
// take it (a relative path under the current directory, "." and ".." taken
// out). A path in the "\\?\" form stays as it is; "\\.\" becomes "\\?\",
// "\\server\share" becomes "\\?\UNC\server\share". False, with the last
// error set, when it cannot be converted or does not fit.
bool ToWidePath(const char* path, WidePath& out);

// The "\\?\" form of a channel's path (a stem), in the ANSI code page:
// made once, when the path is set, so that the channel's files stay where
// they were when the host changes its current directory, and so that every
// later call names the same folders (a folder name that ends in a blank or
// a dot keeps it, where the system would drop it from a path's last
// component). The stem is made absolute as part of its current file's
// name, which is how the files were always opened. False when the path
// cannot be converted, does not fit, or has no exact ANSI form (a current
// directory outside the code page).
bool MakeAbsolutePath(const char* path, PathField& out);

// Tells the path scanning which bytes lead two-byte characters in the ANSI
// code page; called once when the library loads.
void LoadAnsiLeadBytes();

// A file or directory of that name exists.
bool PathExists(const char* path);

// Creates one directory, whose parent must exist.
bool CreateOneDirectory(const char* path);

// Opens a log file for writing, creating it when it is missing; others may
// read it meanwhile. `existed` tells whether it was there already.
// INVALID_HANDLE_VALUE, with the last error, on failure.
HANDLE OpenForWriting(const char* name, bool& existed);

// Creates a new log file for writing, never opening an existing one (the
// last error is then ERROR_FILE_EXISTS); shared for reading as above.
HANDLE CreateNewForWriting(const char* name);

// Renames a file or directory; never replaces an existing one.
bool RenameFile(const char* from, const char* to);

// Renames a file onto an existing file, which goes in the same step. Fails
// when that file is held open without delete sharing. The system may
// replace a read-only file: callers decide that before.
bool RenameReplacing(const char* from, const char* to);

bool DeleteOneFile(const char* path);

// The size and the local last-write date (YYYYMMDD) of a file, asked by its
// name: a log file's own handle, opened for writing only, may not read its
// attributes. False when there is no such file.
bool GetFileFacts(const char* path, uint64_t& size, int32_t& written_date);

// One entry that a directory search found.
struct FoundEntry {
    char name[kEntryNameSize];  // bare name, in the ANSI code page
    int64_t last_write;         // 100-ns ticks since 1601
    DWORD attributes;
};

// A wildcard search over one directory, closed when the object goes.
// Entries whose names have no exact ANSI form are passed over: no name
// that a channel builds is among them.
class DirectorySearch {
public:
    explicit DirectorySearch(const char* pattern);
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // The next entry; false once there is none.
    bool Next(FoundEntry& entry);

private:
    HANDLE search = INVALID_HANDLE_VALUE;
    bool pending = false;  // found holds an entry not yet handed out
    WIN32_FIND_DATAW found;
};

}  // namespace Taquil
