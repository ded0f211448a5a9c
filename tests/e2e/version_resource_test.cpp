// The DLL carries a version resource with the version of taquil_version.h
// and the architecture it was built for.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taquil_version.h"

namespace {

TEST(VersionResource, MatchesTheVersionHeader) {
    char dll[] = "Taquil.dll";
    DWORD ignored = 0;
    // Zero means that the file was not found or has no version resource; stopping here keeps the
    // later calls off an empty buffer.
    DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(dll, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The query gives back a pointer into data, not a copy, so data has to outlive fixed and text.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit numbers: version 1.2.3 has 1 and 2 in the high and low words of
    // dwFileVersionMS and 3 in the high word of dwFileVersionLS. The low word of the latter is not
    // compared.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), TAQUIL_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), TAQUIL_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), TAQUIL_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    const char* text = nullptr;
    // 0409 is US English and 04B0 is code page 1200, Unicode. The strings must be stored under
    // this very key, or the query fails.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(const_cast<char**>(&text)), &length));
    EXPECT_STREQ(text, "Taquil");
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(const_cast<char**>(&text)), &length));
    EXPECT_STREQ(text, TAQUIL_VERSION_STRING);
    // The two builds share the file name: the description tells them apart.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(const_cast<char**>(&text)), &length));
#ifdef _WIN64
    EXPECT_STREQ(text, "Taquil logging library (x64)");
#else
    EXPECT_STREQ(text, "Taquil logging library (x86)");
#endif
}

}  // namespace
