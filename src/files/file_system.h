// The channel's calls on the file system. A channel's files lie in one
// folder, kept wide and absolute (FileFolder), and each call names a file
// by its bare name there, an 8-bit text in the ANSI code page: the stem and
// a suffix, or an entry a search found. The wide name of a call is the
// folder and that name, plain while it is short enough for the plain
// calls, else in the "\\?\" form, so that every name a channel builds
// works, up to its 999 characters under any current directory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/file_names.h"

namespace Taquil {

// The 8-bit form of an entry's bare name: MAX_PATH wide characters of at
// most two bytes each.
constexpr size_t kEntryNameSize = 2 * MAX_PATH;

// The most characters that a channel adds to its stem in a bare name: a
// fallback number, ".log_YYYY-MM-DD_" and a 64-bit number.
constexpr size_t kSuffixRoom = 48;

// Where a channel's files lie and what their names start with: the
// absolute folder, ending in a separator, under the names a plain
// CreateDirectory gives its folders; the stem as the host gave it; and the
// stem in use, the stem itself or a fallback (the stem and a number). Made
// once when the path is set, in one block sized to the path. A folder so
// deep that the names of a call do not fit the call's own buffer also
// keeps room for them here: the calls on one folder are made under its
// channel's lock.
class FileFolder {
public:
    // Takes `path` (`length` characters) and `stem`. False, keeping
    // nothing, when memory for them cannot be had.
    bool Set(const wchar_t* path, size_t length, const char* stem);
    void Clear();
    bool IsSet() const { return length != 0; }
    const wchar_t* Path() const { return block.get(); }
    size_t Length() const { return length; }
    // The stem as given, and the stem in use, with the room it lies in.
    const char* Stem() const;
    char* StemInUse() const;
    size_t StemInUseSize() const;

    // The room for a long name of a call (`slot` 0 or 1) of at least `size`
    // characters; null when the folder keeps none that large.
    wchar_t* LongName(int slot, size_t size) const;

private:
    // Characters of each long name's room, 0 when names fit a call's own.
    size_t LongNameSize() const;
    // The stem as given, then the stem in use, after the wide characters.
    char* Stems() const;

    std::unique_ptr<wchar_t[]> block;  // the path, two long names, the stems
    uint32_t length = 0;
    uint32_t stem_length = 0;
};

// The folder and the stem of a host's path (ANSI): the folder made
// absolute against the current directory of this moment, "." and ".."
// taken out, each folder the host named under the name a plain
// CreateDirectory gives it; the stem, the last component, as given. A path
// in the "\\?\" form is resolved in the same way. False, keeping no folder,
// for an unusable path: one that cannot be converted or does not fit, or
// has a folder named as a device (CON, NUL, COM1, ...) or named with blanks
// and dots only.
bool ResolveLogPath(const char* path, FileFolder& folder);

// Tells the path scanning which bytes lead two-byte characters in the ANSI
// code page; called once when the library loads.
void LoadAnsiLeadBytes();

// Creates every folder of the channel's folder below its root that is
// missing. Another channel or process may create one at the same moment;
// it then exists all the same.
bool CreateFolders(const FileFolder& folder);

// An open failed with `error` because a folder of the path is missing (a
// cleanup job removed it): the folders are made again. True when they were,
// so that the open is worth trying once more.
bool RemadeMissingFolders(const FileFolder& folder, DWORD error);

// A file or directory of that name exists in the folder.
bool PathExists(const FileFolder& folder, const char* name);

// Opens a log file for writing, creating it when it is missing; others may
// read it meanwhile. `existed` tells whether it was there already.
// INVALID_HANDLE_VALUE, with the last error, on failure.
HANDLE OpenForWriting(const FileFolder& folder, const char* name, bool& existed);

// Creates a new log file for writing, never opening an existing one (the
// last error is then ERROR_FILE_EXISTS); shared for reading as above.
HANDLE CreateNewForWriting(const FileFolder& folder, const char* name);

// Renames a file or directory; never replaces an existing one.
bool RenameFile(const FileFolder& folder, const char* from, const char* to);

// Renames a file onto an existing file, which goes in the same step. Fails
// when that file is held open without delete sharing. The system may
// replace a read-only file: callers decide that before.
bool RenameReplacing(const FileFolder& folder, const char* from, const char* to);

bool DeleteOneFile(const FileFolder& folder, const char* name);

// The size and the local last-write date (YYYYMMDD) of a file, asked by its
// name: a log file's own handle, opened for writing only, may not read its
// attributes. False when there is no such file.
bool GetFileFacts(const FileFolder& folder, const char* name, uint64_t& size, int32_t& written_date);

// One entry that a directory search found.
struct FoundEntry {
    char name[kEntryNameSize];  // bare name, in the ANSI code page
    int64_t last_write;         // 100-ns ticks since 1601
    DWORD attributes;
};

// A wildcard search over the folder, closed when the object goes.
// Entries whose names have no exact ANSI form are passed over: no name
// that a channel builds is among them.
class DirectorySearch {
public:
    DirectorySearch(const FileFolder& folder, const char* pattern);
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
