// The version resource of both programs, read back from the built files as
// Windows shows it (file properties): the numbers and texts from the one
// version in CMake, each program's own description and file name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zel_version.h"

namespace {

struct ProgramRow {
  const char *Path;
  const char *Description;
  const char *InternalName;
  const char *FileName;
};

const ProgramRow Programs[] = {
    {ZELTEST_PATH, "ZEL DLL Test Program", "zeltest", "zeltest.exe"},
    {ZELCHECK_PATH, "ZEL driver checker", "zelcheck", "zelcheck.exe"},
};

// The whole version resource of the file; empty when it has none.
std::vector<char> VersionInfo(const char *path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data())) info.clear();
  return info;
}

// The text of one StringFileInfo value in the UK English, Unicode block.
std::string Text(std::vector<char> &info, const char *name) {
  std::string key = std::string("\\StringFileInfo\\080904B0\\") + name;
  char *value = NULL;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void **>(&value), &length) ||
      value == NULL)
    return "<none>";
  return std::string(value);
}

TEST(VersionResource, NumbersTextsAndTranslationOfEachProgram) {
  const DWORD high = ZEL_VERSION_MAJOR << 16 | ZEL_VERSION_MINOR;
  const DWORD low = ZEL_VERSION_PATCH << 16;
  for (const ProgramRow &row : Programs) {
    SCOPED_TRACE(row.Path);
    std::vector<char> info = VersionInfo(row.Path);
    ASSERT_FALSE(info.empty()) << "no version resource";

    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD *translation = NULL;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK));
    EXPECT_EQ(translation[1], 1200);

    EXPECT_EQ(Text(info, "ProductName"), "zeltest");
    EXPECT_EQ(Text(info, "ProductVersion"), ZEL_VERSION_TEXT);
    EXPECT_EQ(Text(info, "FileVersion"), ZEL_VERSION_TEXT);
    EXPECT_EQ(Text(info, "FileDescription"), row.Description);
    EXPECT_EQ(Text(info, "InternalName"), row.InternalName);
    EXPECT_EQ(Text(info, "OriginalFilename"), row.FileName);
    EXPECT_EQ(Text(info, "LegalCopyright"), "Copyright (c) the zeltest authors, MIT License");
  }
}

}  // namespace
