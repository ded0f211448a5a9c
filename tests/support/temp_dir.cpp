#include <gtest/gtest.h>

#include "support/test_files.h"

namespace TaquilTest {

TempDir::TempDir() : path_(MakeTempFolder("taquil")) {}

TempDir::~TempDir() { RemoveTree(path_); }

}  // namespace TaquilTest
