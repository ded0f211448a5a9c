// The configuration file beside the host executable and one application of
// its keys.
#pragma once

#include <cstddef>

namespace Taquil {

constexpr size_t kHostDirectorySize = 1024;

// The directory of the host's executable with its trailing separator;
// "./" when the system gives no executable path.
void GetHostDirectory(wchar_t (&directory)[kHostDirectorySize]);

// True when the configuration file beside the executable exists (a file,
// not a folder). No handle is opened to find out.
bool ConfigFileExists();

// The same for a file given by its path.
bool ConfigFileExistsAt(const wchar_t* path);

// Applies "loglevel", "enableconcisemode", "maxbackups", "filenaming" and
// the channel options' keys ("layout", "timestamps", "dailyturnover",
// "maxagedays") of the file beside the executable, in that order, to every
// existing channel; a missing or empty key is skipped, and so is 0 for the
// keys after "enableconcisemode".
void ApplyConfig();

// The same for a file given by its path.
void ApplyConfigFrom(const wchar_t* path);

}  // namespace Taquil
