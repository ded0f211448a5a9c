#include <gtest/gtest.h>

#include "support/test_files.h"

namespace TaquilTest {

TempDir::TempDir() : path_(MakeTempFolder("taquil")) {}

// A folder left behind means a file in it is still open: a channel or a
// DLL outlived the folder it wrote into.
TempDir::~TempDir() {
    if (!RemoveTree(path_)) ADD_FAILURE() << "the temporary folder " << path_ << " cannot be removed";
}

}  // namespace TaquilTest
