// Reading a loaded library's headers within its image: the sections and
// which hold code, the exported names, the functions exported by ordinal
// only, and every way an export directory can point outside the image,
// from a small hand-made image held in a buffer of exactly its size (so
// that the sanitizer build sees any read past it). Also the names of the
// debug runtimes.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "load_diagnosis.h"
#include "loaded_image.h"

namespace {

void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The image: headers in 0x000-0x1FF, ".text" (code) at 0x1000, ".edata"
// (data) at 0x2000 holding the export directory, 0x3000 bytes in all.
// Functions 1-3 at RVAs in .text; names "Alpha" (function 1) and "Beta"
// (function 3), so function 2 is exported by ordinal only.
enum : uint32_t {
  ImageBytes = 0x3000,
  Pe = 0x80,
  Optional = Pe + 4 + 20,
  Sections = Optional + 224,
  Directory = 0x2000,
  Functions = 0x2040,
  Names = 0x2060,
  Ordinals = 0x2070,
  NameText = 0x2080,
};

std::vector<uint8_t> MakeLoadedImage() {
  std::vector<uint8_t> b(ImageBytes, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, Pe);
  b[Pe] = 'P';
  b[Pe + 1] = 'E';
  Put16(b, Pe + 4, 0x14C);
  Put16(b, Pe + 4 + 2, 2);    // sections
  Put16(b, Pe + 4 + 16, 224);  // optional header
  Put16(b, Optional, 0x10B);
  Put32(b, Optional + 56, ImageBytes);
  Put32(b, Optional + 92, 16);
  Put32(b, Optional + 96, Directory);
  Put32(b, Optional + 100, 0x100);
  const char *names[] = {".text", ".edata"};
  for (int i = 0; i < 2; ++i) {
    size_t s = Sections + 40 * i;
    for (int k = 0; names[i][k]; ++k) b[s + k] = names[i][k];
    Put32(b, s + 8, 0x1000);
    Put32(b, s + 12, 0x1000 * (i + 1));
    Put32(b, s + 36, i == 0 ? 0x60000020 : 0x40000040);
  }
  Put32(b, Directory + 16, 1);  // ordinal base
  Put32(b, Directory + 20, 3);
  Put32(b, Directory + 24, 2);
  Put32(b, Directory + 28, Functions);
  Put32(b, Directory + 32, Names);
  Put32(b, Directory + 36, Ordinals);
  for (int i = 0; i < 3; ++i) Put32(b, Functions + 4 * i, 0x1010 + 0x10 * i);
  Put32(b, Names, NameText);
  Put32(b, Names + 4, NameText + 6);
  Put16(b, Ordinals, 0);
  Put16(b, Ordinals + 2, 2);
  std::string text("Alpha\0Beta", 11);
  for (size_t k = 0; k < text.size(); ++k) b[NameText + k] = (uint8_t)text[k];
  return b;
}

LoadedImage Read(const std::vector<uint8_t> &b) { return ReadLoadedImage(b.data(), (uint32_t)b.size()); }

TEST(LoadedImage, ReadsSectionsNamesAndUnnamedOrdinals) {
  LoadedImage image = Read(MakeLoadedImage());
  ASSERT_TRUE(image.Read);
  EXPECT_EQ("", image.ExportDamage);
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), image.Names);
  EXPECT_EQ((std::vector<uint32_t>{2}), image.UnnamedOrdinals);
  ASSERT_NE(nullptr, SectionHolding(image, 0x1020));
  EXPECT_TRUE(SectionHolding(image, 0x1020)->Executable);
  ASSERT_NE(nullptr, SectionHolding(image, 0x2010));
  EXPECT_EQ(".edata", SectionHolding(image, 0x2010)->Name);
  EXPECT_FALSE(SectionHolding(image, 0x2010)->Executable);
  EXPECT_EQ(nullptr, SectionHolding(image, 0x100)) << "the headers are in no section";
}

struct DamageCase {
  uint32_t At;     // where in the image a value is replaced
  uint32_t Value;
  const char *Damage;
};

TEST(LoadedImage, NamesEveryDirectoryThatPointsOutside) {
  const DamageCase cases[] = {
      {Optional + 96, ImageBytes - 8,
       "the export directory (40 bytes at RVA 0x2FF8) runs past the end of the 0x3000-byte image"},
      {Optional + 96, 0xFFFFFFF0u,
       "the export directory (40 bytes at RVA 0xFFFFFFF0) runs past the end of the 0x3000-byte "
       "image"},
      {Directory + 28, ImageBytes - 4,
       "its address table (12 bytes at RVA 0x2FFC) runs past the end of the 0x3000-byte image"},
      {Directory + 20, 0x40000000u,
       "the export directory lists 1073741824 functions and 2 names, more than 65536"},
      {Directory + 32, ImageBytes - 4,
       "its name table (8 bytes at RVA 0x2FFC) runs past the end of the 0x3000-byte image"},
      {Directory + 36, ImageBytes - 2,
       "its ordinal table (4 bytes at RVA 0x2FFE) runs past the end of the 0x3000-byte image"},
      {Names + 4, ImageBytes - 3, "the name of export 2 (at RVA 0x2FFD) does not end within the image"},
      {Names, 0x7FFFFFFF, "the name of export 1 (at RVA 0x7FFFFFFF) does not end within the image"},
      {Ordinals + 2, 7, "the name Beta stands for function 7, past the 3 the directory lists"},
  };
  for (const DamageCase &c : cases) {
    std::vector<uint8_t> b = MakeLoadedImage();
    if (c.At == Names + 4 && c.Value == ImageBytes - 3)
      for (uint32_t k = ImageBytes - 3; k < ImageBytes; ++k) b[k] = 'x';  // no zero to the end
    Put32(b, c.At, c.Value);
    if (c.At == Ordinals + 2) Put16(b, c.At + 2, 0);  // only the 16-bit entry changes
    LoadedImage image = Read(b);
    EXPECT_EQ(c.Damage, image.ExportDamage) << "value 0x" << std::hex << c.Value << " at 0x" << c.At;
  }
}

TEST(LoadedImage, HeadersOutsideTheImageAreNotRead) {
  std::vector<uint8_t> b = MakeLoadedImage();
  Put32(b, 0x3C, ImageBytes - 8);  // the PE header would run past the end
  EXPECT_FALSE(Read(b).Read);
  std::vector<uint8_t> small(b.begin(), b.begin() + 0x40);
  EXPECT_FALSE(ReadLoadedImage(small.data(), (uint32_t)small.size()).Read);
  EXPECT_FALSE(ReadLoadedImage(b.data(), 0).Read) << "an image whose size could not be read";
}

TEST(LoadedImage, NoExportDirectoryIsNoDamage) {
  std::vector<uint8_t> b = MakeLoadedImage();
  Put32(b, Optional + 96, 0);
  LoadedImage image = Read(b);
  EXPECT_TRUE(image.Read);
  EXPECT_FALSE(image.HasExports);
  EXPECT_EQ("", image.ExportDamage);
}

TEST(LoadedImage, OrdinalRangesJoinNeighbours) {
  EXPECT_EQ("1-12", OrdinalRanges({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ("1 3 7-9", OrdinalRanges({1, 3, 7, 8, 9}));
  EXPECT_EQ("", OrdinalRanges({}));
}

TEST(DebugRuntime, NamesTheDebugBuildsOnly) {
  for (const char *name : {"VCRUNTIME140D.dll", "vcruntime140_1d.dll", "ucrtbased.dll",
                           "MSVCP140D.dll", "msvcr120d.dll", "MSVCR100D.DLL", "concrt140d.dll",
                           "mfc140ud.dll"})
    EXPECT_TRUE(IsDebugRuntime(name)) << name;
  for (const char *name : {"VCRUNTIME140.dll", "ucrtbase.dll", "msvcrt.dll", "MSVCP140.dll",
                           "msvcr120.dll", "msvcd.dll", "mfcd.dll", "KERNEL32.dll",
                           "libwinpthread-1.dll"})
    EXPECT_FALSE(IsDebugRuntime(name)) << name;
}

}  // namespace
