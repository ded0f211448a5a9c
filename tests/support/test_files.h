// Files and folders for tests and the benchmark: each test owns a fresh
// temporary folder. Free of GoogleTest, so that the benchmark links it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TaquilTest {

// A new, empty folder "<stem>-<process>-<ticks>-<counter>" under the
// Windows temporary folder; its path with a trailing backslash.
std::string MakeTempFolder(const char* stem);

// Creates a folder below an existing one; its path with a trailing backslash.
std::string MakeFolder(const std::string& parent, const std::string& name);

// Deletes a folder with everything in it; false when the folder is still
// there afterwards (a file in it held open, for one).
bool RemoveTree(const std::string& path);

// Deletes a folder with everything in it as Linux does under Wine, also
// with files in it held open (which no Windows call deletes); false when
// the folder is still there afterwards.
bool RemoveTreeAsLinuxDoes(const std::string& path);

// A MakeTempFolder("taquil") for one test, removed with everything in it
// when the object goes. Defined with the GoogleTest support
// (tests/support/temp_dir.cpp): a folder that cannot be removed fails the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path with a trailing backslash.
    const std::string& path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + name; }

private:
    std::string folder;
};

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Bare names of the entries in `directory`, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);
// Sets a file's last-write time to `unix_seconds`.
void SetModifiedTime(const std::string& path, int64_t unix_seconds);
// The size of a file as GetFileSize reports it (low 32 bits).
uint32_t FileSizeLow(const std::string& path);
// Splits text into lines at '\n', keeping each line's '\n'.
std::vector<std::string> SplitLines(const std::string& text);
// The directory of the running executable, with a trailing backslash.
std::string ExecutableDirectory();
// Today's local date as a backup name writes it: "YYYY-MM-DD".
std::string Today();

}  // namespace TaquilTest
