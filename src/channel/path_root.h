// The separators and the root of a path: the drive, share or device that it
// starts from, which exists or not but is never a directory to create. Free
// of Windows headers.
#pragma once

#include <cstddef>

namespace Taquil {

// Backslash and forward slash both separate the components of a path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the root at the start of `path`, with the separator that
// ends it; backslash and forward slash both separate:
//   "C:\logs" 3, "C:logs" 2, "\logs" 1, "logs" 0,
//   "\\?\C:\logs" and "\\.\C:\logs" 7, "\\.\pipe\x" 9,
//   "\\server\share\logs" 15, "\\?\UNC\server\share\logs" 21.
size_t PathRootLength(const char* path);

}  // namespace Taquil
