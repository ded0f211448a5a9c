#include <gtest/gtest.h>

#include "support/test_files.h"

namespace TaquilTest {

TempDir::TempDir() : folder(MakeTempFolder("taquil")) {}

// A folder left behind means a file in it is still open: a channel or a
// DLL outlived the folder it wrote into.
TempDir::~TempDir() {
    if (!RemoveTree(folder)) ADD_FAILURE() << "the temporary folder " << folder << " cannot be removed";
}

}  // namespace TaquilTest
