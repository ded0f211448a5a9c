// Files the benchmark makes besides its folders (support/test_files.h).
#pragma once

#include <string>

namespace TaquilBench {

// Creates `count` small unrelated files in `folder`.
void FillWithOtherFiles(const std::string& folder, int count);

bool CopyFileTo(const std::string& from, const std::string& to);

}  // namespace TaquilBench
