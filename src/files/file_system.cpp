#include "files/file_system.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "files/folder_names.h"
#include "files/path_root.h"

namespace Taquil {

namespace {

// A host's path, wide: its 999 characters, and made absolute under a
// current directory of at most MAX_PATH. Used only when a path is set.
constexpr size_t kWidePathSize = kPathFieldSize;

// The wide name of one call on the stack: a plain name and some room past
// it. A longer name lies in its folder's room for long names.
constexpr size_t kCallNameSize = MAX_PATH + 64;

// The longest prefix of the "\\?\" form, "\\?\UNC".
constexpr size_t kLongPrefixRoom = 7;

// The name in the ANSI code page, false when some character has no exact
// form there.
bool ToAnsiName(const wchar_t* name, char* out, size_t size) {
    BOOL used_default = FALSE;
    // The UTF-8 code page takes no default character and no flags.
    const bool utf8 = GetACP() == CP_UTF8;
    const int length = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, name, -1, out,
                                           static_cast<int>(size), nullptr, utf8 ? nullptr : &used_default);
    return length > 0 && !used_default;
}

// The wide name of one call: the folder's first characters, then a bare
// name in the ANSI code page, in the plain form below `plain_limit`
// characters and in the "\\?\" form from there. Null, with the last error
// set, when it cannot be converted or has no room.
class CallName {
public:
    // `name` in the folder; `slot` tells which of the folder's long names
    // it takes when it is long.
    CallName(const FileFolder& folder, const char* name, int slot) {
        Build(folder, folder.Length(), name, slot, kPlainFileNameLimit);
    }
    // The folder's first `length` characters: one of its folders.
    CallName(const FileFolder& folder, size_t length) { Build(folder, length, nullptr, 0, kPlainFolderNameLimit); }
    CallName(const CallName&) = delete;
    CallName& operator=(const CallName&) = delete;

    const wchar_t* get() const { return text; }

private:
    void Build(const FileFolder& folder, size_t folder_length, const char* name, int slot, size_t plain_limit) {
        size_t name_length = 0;
        if (name != nullptr) {
            const int with_end = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
            if (with_end == 0) return;
            name_length = static_cast<size_t>(with_end) - 1;
        }
        const wchar_t* path = folder.Path();
        const size_t length = folder_length + name_length;
        const LongForm form = length < plain_limit ? LongForm{L"", 0, 0} : LongFormOf(path);
        const size_t size = form.prefix_length + length - form.replaced + 1;
        wchar_t* out = size <= kCallNameSize ? buffer : folder.LongName(slot, size);
        if (out == nullptr) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return;
        }
        std::wmemcpy(out, form.prefix, form.prefix_length);
        wchar_t* end = out + form.prefix_length;
        std::wmemcpy(end, path + form.replaced, folder_length - form.replaced);
        end += folder_length - form.replaced;
        *end = L'\0';
        if (name != nullptr && MultiByteToWideChar(CP_ACP, 0, name, -1, end, static_cast<int>(name_length + 1)) == 0) {
            return;
        }
        text = out;
    }

    wchar_t buffer[kCallNameSize];
    const wchar_t* text = nullptr;
};

}  // namespace

bool FileFolder::Set(const wchar_t* path, size_t path_length, const char* stem) {
    Clear();
    length = static_cast<uint32_t>(path_length);
    stem_length = static_cast<uint32_t>(std::strlen(stem));
    // The stems' bytes in whole wide characters after the rest.
    const size_t wide_size = path_length + 1 + 2 * LongNameSize();
    const size_t stems_size = (stem_length + 1 + StemInUseSize() + sizeof(wchar_t) - 1) / sizeof(wchar_t);
    block.reset(new (std::nothrow) wchar_t[wide_size + stems_size]);
    if (!block) {
        Clear();
        return false;
    }
    std::wmemcpy(block.get(), path, path_length);
    block[path_length] = L'\0';
    std::memcpy(Stems(), stem, stem_length + 1);
    std::memcpy(StemInUse(), stem, stem_length + 1);
    return true;
}

void FileFolder::Clear() {
    block.reset();
    length = 0;
    stem_length = 0;
}

size_t FileFolder::LongNameSize() const {
    const size_t name_size = kLongPrefixRoom + length + stem_length + kSuffixRoom + 1;
    return name_size > kCallNameSize ? name_size : 0;
}

char* FileFolder::Stems() const { return reinterpret_cast<char*>(block.get() + length + 1 + 2 * LongNameSize()); }

const char* FileFolder::Stem() const { return block ? Stems() : ""; }

char* FileFolder::StemInUse() const { return block ? Stems() + stem_length + 1 : nullptr; }

size_t FileFolder::StemInUseSize() const { return stem_length + 1 + kFallbackNumberLength; }

wchar_t* FileFolder::LongName(int slot, size_t size) const {
    const size_t room = LongNameSize();
    if (size > room) return nullptr;
    return block.get() + length + 1 + static_cast<size_t>(slot) * room;
}

bool ResolveLogPath(const char* path, FileFolder& folder) {
    folder.Clear();
    wchar_t given[kWidePathSize];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, given, static_cast<int>(kWidePathSize)) == 0) return false;
    for (wchar_t* c = given; *c != L'\0'; ++c) {
        if (*c == L'/') *c = L'\\';
    }
    wchar_t* resolvable = ResolvableForm(given);
    if (!UsePlainFolderNames(resolvable)) return false;

    // The stem follows the last separator, or the root ("C:net").
    size_t stem_start = PathRootLength(resolvable);
    for (size_t i = stem_start; resolvable[i] != L'\0'; ++i) {
        if (resolvable[i] == L'\\') stem_start = i + 1;
    }
    PathField stem;
    if (!ToAnsiName(resolvable + stem_start, stem, sizeof stem)) return false;

    // The folder is made absolute with a name "_" in it, which the system
    // neither trims nor reads as a device: the stem itself may be either.
    resolvable[stem_start] = L'_';
    resolvable[stem_start + 1] = L'\0';
    wchar_t full[kWidePathSize];
    const DWORD length = GetFullPathNameW(resolvable, static_cast<DWORD>(kWidePathSize), full, nullptr);
    if (length < 2 || length >= kWidePathSize || full[length - 1] != L'_' || full[length - 2] != L'\\') {
        return false;
    }
    full[length - 1] = L'\0';
    if (HasDeviceFolder(full)) return false;
    return folder.Set(full, length - 1, stem);
}

void LoadAnsiLeadBytes() {
    LeadBytes bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes.lead[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != 0;
    SetLeadBytes(bytes);
}

bool CreateFolders(const FileFolder& folder) {
    const wchar_t* path = folder.Path();
    // The drive, share or device the folder lies on is never created.
    for (size_t i = PathRootLength(path); i < folder.Length(); ++i) {
        if (!IsPathSeparator(path[i])) continue;
        const CallName wide(folder, i);
        if (wide.get() == nullptr) return false;
        if (GetFileAttributesW(wide.get()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(wide.get(), nullptr) &&
            GetFileAttributesW(wide.get()) == INVALID_FILE_ATTRIBUTES) {
            return false;
        }
    }
    return true;
}

bool RemadeMissingFolders(const FileFolder& folder, DWORD error) {
    return error == ERROR_PATH_NOT_FOUND && CreateFolders(folder);
}

bool PathExists(const FileFolder& folder, const char* name) {
    const CallName wide(folder, name, 0);
    return wide.get() != nullptr && GetFileAttributesW(wide.get()) != INVALID_FILE_ATTRIBUTES;
}

HANDLE OpenForWriting(const FileFolder& folder, const char* name, bool& existed) {
    existed = false;
    const CallName wide(folder, name, 0);
    if (wide.get() == nullptr) return INVALID_HANDLE_VALUE;
    HANDLE handle = CreateFileW(wide.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    existed = handle != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
    return handle;
}

HANDLE CreateNewForWriting(const FileFolder& folder, const char* name) {
    const CallName wide(folder, name, 0);
    if (wide.get() == nullptr) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool RenameFile(const FileFolder& folder, const char* from, const char* to) {
    const CallName wide_from(folder, from, 0);
    const CallName wide_to(folder, to, 1);
    return wide_from.get() != nullptr && wide_to.get() != nullptr && MoveFileW(wide_from.get(), wide_to.get());
}

bool RenameReplacing(const FileFolder& folder, const char* from, const char* to) {
    const CallName wide_from(folder, from, 0);
    const CallName wide_to(folder, to, 1);
    return wide_from.get() != nullptr && wide_to.get() != nullptr &&
           MoveFileExW(wide_from.get(), wide_to.get(), MOVEFILE_REPLACE_EXISTING);
}

bool DeleteOneFile(const FileFolder& folder, const char* name) {
    const CallName wide(folder, name, 0);
    return wide.get() != nullptr && DeleteFileW(wide.get());
}

bool GetFileFacts(const FileFolder& folder, const char* name, uint64_t& size, int32_t& written_date) {
    const CallName wide(folder, name, 0);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (wide.get() == nullptr || !GetFileAttributesExW(wide.get(), GetFileExInfoStandard, &data)) return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FILETIME local;
    SYSTEMTIME date;
    written_date = 0;
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &date)) {
        written_date = date.wYear * 10000 + date.wMonth * 100 + date.wDay;
    }
    return true;
}

DirectorySearch::DirectorySearch(const FileFolder& folder, const char* pattern) {
    const CallName wide(folder, pattern, 0);
    if (wide.get() == nullptr) return;
    search = FindFirstFileW(wide.get(), &found);
    pending = search != INVALID_HANDLE_VALUE;
}

DirectorySearch::~DirectorySearch() {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

bool DirectorySearch::Next(FoundEntry& entry) {
    while (pending || (search != INVALID_HANDLE_VALUE && FindNextFileW(search, &found))) {
        pending = false;
        if (!ToAnsiName(found.cFileName, entry.name, sizeof entry.name)) continue;
        entry.last_write = static_cast<int64_t>(
            (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime);
        entry.attributes = found.dwFileAttributes;
        return true;
    }
    return false;
}

}  // namespace Taquil
