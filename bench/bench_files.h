// The benchmark's temporary folder and the files in it.
#pragma once

#include <string>

namespace TaquilBench {

// A new folder under the Windows temporary folder, with a trailing
// backslash.
std::string MakeTempFolder(const char* stem);

// Creates a folder below an existing one; returns its path with a trailing
// backslash.
std::string MakeFolder(const std::string& parent, const std::string& name);

// Deletes a folder with everything in it.
void RemoveTree(const std::string& path);

// Creates `count` small unrelated files in `folder`.
void FillWithOtherFiles(const std::string& folder, int count);

bool CopyFileTo(const std::string& from, const std::string& to);

}  // namespace TaquilBench
