// The separators and the root of a path: the drive, share or device that it
// starts from, which exists or not but is never a directory to create. Free
// of Windows headers.
#pragma once

#include <cstddef>

namespace Taquil {

// Backslash and forward slash both separate the components of a path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The lead bytes of the ANSI code page's two-byte characters (code pages
// 932, 936, 949, 950), whose second byte may be a backslash: "ソ" is 83 5C in
// 932. None in UTF-8 and the one-byte code pages. Set once by the platform
// side when the library loads; every flag clear until then.
struct LeadBytes {
    bool lead[256] = {};
};
void SetLeadBytes(const LeadBytes& bytes);

// The character after the one at `text`, which is not the NUL: two bytes
// on from a lead byte that a second byte follows, else one. Paths are
// scanned this way, so that the second byte of a character never counts as
// a separator. No byte below 0x80 leads a character, so the common case
// takes no call: the record writer scans the caller's source path.
const char* NextPathCharAfterHighByte(const char* text);
inline const char* NextPathChar(const char* text) {
    return static_cast<unsigned char>(text[0]) < 0x80 ? text + 1 : NextPathCharAfterHighByte(text);
}

// The length of the root at the start of `path`, with the separator that
// ends it; backslash and forward slash both separate:
//   "C:\logs" 3, "C:logs" 2, "\logs" 1, "logs" 0,
//   "\\?\C:\logs" and "\\.\C:\logs" 7, "\\.\pipe\x" 9,
//   "\\server\share\logs" 15, "\\?\UNC\server\share\logs" 21.
size_t PathRootLength(const char* path);
// The same for a wide path, whose characters are one unit each.
size_t PathRootLength(const wchar_t* path);

}  // namespace Taquil
