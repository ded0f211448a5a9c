// The rotation alone: how many file-system calls one rotation makes,
// counted through the import table of a copy of the DLL, and what it costs
// in a folder of its own and beside 1000 and 10,000 other files.
#pragma once

#include <string>

namespace TaquilBench {

// Prints the rotation's table and its two goals. Loads its own copy of
// `dll_path` into `temp`, so that no other row's calls are counted.
void PrintRotationRows(const std::string& dll_path, const std::string& temp, int rounds);

}  // namespace TaquilBench
