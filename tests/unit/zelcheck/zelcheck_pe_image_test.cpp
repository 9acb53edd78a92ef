// Reading a file's PE headers: what is and is not a Windows library, the
// machine, and the imported library names, from small hand-made images.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "load_diagnosis.h"
#include "pe_image.h"

namespace {

void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

struct ImageShape {
  uint16_t Machine = 0x14C;
  bool Pe32Plus = false;
  bool Library = true;
  std::vector<std::string> Imports;
  bool CutImportTable = false;  // the file ends inside the import descriptors
};

// One section ".idata" at RVA 0x1000, file offset 0x200, holding the import
// descriptors and then the names.
std::vector<uint8_t> MakeImage(const ImageShape &shape) {
  std::vector<uint8_t> b(0x600, 0);
  b[0] = 'M';
  b[1] = 'Z';
  const size_t pe = 0x80;
  Put32(b, 0x3C, pe);
  b[pe] = 'P';
  b[pe + 1] = 'E';
  size_t file = pe + 4, optional = file + 20;
  size_t optionalBytes = shape.Pe32Plus ? 240 : 224;
  Put16(b, file, shape.Machine);
  Put16(b, file + 2, 1);  // one section
  Put16(b, file + 16, (uint32_t)optionalBytes);
  Put16(b, file + 18, shape.Library ? 0x2102 : 0x0102);
  Put16(b, optional, shape.Pe32Plus ? 0x20B : 0x10B);
  size_t count = optional + (shape.Pe32Plus ? 108 : 92);
  Put32(b, count, 16);
  Put32(b, count + 4 + 8, 0x1000);  // import directory RVA
  Put32(b, count + 4 + 12, 40);
  size_t section = optional + optionalBytes;
  Put32(b, section + 8, 0x400);    // virtual size
  Put32(b, section + 12, 0x1000);  // virtual address
  Put32(b, section + 16, 0x400);   // raw size
  Put32(b, section + 20, 0x200);   // raw offset
  size_t names = 0x200 + 20 * (shape.Imports.size() + 1);
  for (size_t i = 0; i < shape.Imports.size(); ++i) {
    size_t descriptor = 0x200 + 20 * i;
    Put32(b, descriptor, 0x1300);
    Put32(b, descriptor + 12, (uint32_t)(0x1000 + names - 0x200));
    Put32(b, descriptor + 16, 0x1300);
    for (size_t k = 0; k < shape.Imports[i].size(); ++k) b[names + k] = shape.Imports[i][k];
    names += shape.Imports[i].size() + 1;
  }
  if (shape.CutImportTable) b.resize(0x200 + 30);
  return b;
}

TEST(PeImage, ReadsMachineKindAndImports) {
  ImageShape good;
  good.Imports = {"KERNEL32.dll", "ZELHWIO.DLL"};
  PeImage image = ReadPeImage(MakeImage(good));
  EXPECT_TRUE(image.IsImage);
  EXPECT_TRUE(IsI386(image));
  EXPECT_FALSE(image.Is64Bit);
  EXPECT_TRUE(image.IsLibrary);
  EXPECT_EQ((std::vector<std::string>{"KERNEL32.dll", "ZELHWIO.DLL"}), image.Imports);
  EXPECT_FALSE(image.ImportsCut);
  EXPECT_EQ("a 32-bit x86 library", ImageSummary(image));
}

struct KindCase {
  uint16_t Machine;
  bool Pe32Plus, Library;
  const char *Summary;
  const char *Reason;
};

TEST(PeImage, NamesEachMachineAndKind) {
  const KindCase cases[] = {
      {0x8664, true, true, "a 64-bit library for AMD64 (64-bit x86)", "the x64 build"},
      {0xAA64, true, true, "a 64-bit library for ARM64 (64-bit ARM)", "ARM64"},
      {0x01C4, false, true, "a library for ARM (32-bit ARM)", "32-bit ARM, Thumb-2"},
      {0x01C0, false, true, "a library for ARM (32-bit ARM)", "32-bit ARM"},
      {0x0200, true, true, "a 64-bit library for machine 0x0200", "a machine without a name"},
      {0x014C, false, false, "a 32-bit x86 program, not a library", "an .exe renamed"},
  };
  for (const KindCase &c : cases) {
    ImageShape shape;
    shape.Machine = c.Machine;
    shape.Pe32Plus = c.Pe32Plus;
    shape.Library = c.Library;
    EXPECT_EQ(c.Summary, ImageSummary(ReadPeImage(MakeImage(shape)))) << c.Reason;
  }
}

TEST(PeImage, RefusesWhatIsNoImage) {
  std::vector<uint8_t> text(200, 'x');
  EXPECT_EQ("it does not begin with the MZ header of a Windows program or library",
            ReadPeImage(text).NotImageWhy);
  EXPECT_FALSE(ReadPeImage(std::vector<uint8_t>()).IsImage) << "an empty file";
  std::vector<uint8_t> dos = MakeImage(ImageShape());
  dos[0x80] = 'N';  // "NE": an older format
  EXPECT_EQ("it has an MZ header but no PE header (an MS-DOS program, or cut short)",
            ReadPeImage(dos).NotImageWhy);
  std::vector<uint8_t> far = MakeImage(ImageShape());
  Put32(far, 0x3C, 0xFFFFFFF0u);  // the PE header "beyond" the file
  EXPECT_FALSE(ReadPeImage(far).IsImage);
  std::vector<uint8_t> shortFile(far.begin(), far.begin() + 0x84);
  Put32(shortFile, 0x3C, 0x80);
  EXPECT_FALSE(ReadPeImage(shortFile).IsImage) << "cut inside the file header";
}

TEST(PeImage, ImportTableCutShortIsSaid) {
  ImageShape shape;
  shape.Imports = {"KERNEL32.dll", "USER32.dll"};
  shape.CutImportTable = true;
  PeImage image = ReadPeImage(MakeImage(shape));
  EXPECT_TRUE(image.IsImage);
  EXPECT_TRUE(image.ImportsCut);
}

TEST(LoadDiagnosis, FindingsSayWhatToDo) {
  LoadDiagnosis d;
  d.File = "C:\\d\\ZELDRVR.DLL";
  d.FileExists = true;
  d.ImageRead = true;
  ImageShape x64;
  x64.Machine = 0x8664;
  x64.Pe32Plus = true;
  d.Image = ReadPeImage(MakeImage(x64));
  EXPECT_EQ((std::vector<std::string>{
                "C:\\d\\ZELDRVR.DLL is a 64-bit library for AMD64 (64-bit x86): zeltest.exe and "
                "zelcheck.exe are 32-bit programs and need a 32-bit ZELDRVR.DLL"}),
            DiagnosisFindings(d));
  d.Image = ReadPeImage(MakeImage(ImageShape()));
  d.Imports = {{"KERNEL32.dll", true, "loaded already"}, {"ZELHWIO.DLL", false, ""}};
  EXPECT_EQ((std::vector<std::string>{
                "C:\\d\\ZELDRVR.DLL imports ZELHWIO.DLL, which is in none of the folders "
                "searched: install ZELHWIO.DLL or build the driver without it"}),
            DiagnosisFindings(d));
  d.FileExists = false;
  EXPECT_EQ(std::vector<std::string>{"C:\\d\\ZELDRVR.DLL does not exist"}, DiagnosisFindings(d));
  LoadDiagnosis none;
  none.ByName = true;
  EXPECT_EQ(std::vector<std::string>{"no folder searched holds ZELDRVR.DLL"},
            DiagnosisFindings(none));
}

struct RefusalCase {
  unsigned long Error;
  std::vector<ImportLook> Imports;
  std::vector<std::string> Expected;
  const char *Reason;
};

TEST(LoadDiagnosis, DllMainThatReturnedFalseIsNamed) {
  const std::string refused =
      " returned FALSE at load (DLL_PROCESS_ATTACH): the driver refused to load and the system "
      "unloaded it; what DllMain checks as it starts (the card, a setting, a file) failed here";
  ImportLook kernel = {"KERNEL32.dll", true, "loaded already"};
  ImportLook helper = {"ZELHELP.DLL", true, "C:\\d (the library's folder)", true};
  const RefusalCase cases[] = {
      {1114, {kernel}, {"C:\\d\\ZELDRVR.DLL's DllMain" + refused},
       "only system libraries already loaded: the driver's own DllMain"},
      {1114, {kernel, helper},
       {"the DllMain of C:\\d\\ZELDRVR.DLL or of a library it imports (ZELHELP.DLL)" + refused},
       "a helper loaded with it may be the one"},
      {126, {kernel}, {}, "another error: nothing said of DllMain"},
      {1114, {kernel, {"ZELHWIO.DLL", false, ""}},
       {"C:\\d\\ZELDRVR.DLL imports ZELHWIO.DLL, which is in none of the folders searched: "
        "install ZELHWIO.DLL or build the driver without it"},
       "a missing import is the more telling finding"},
  };
  for (const RefusalCase &c : cases) {
    LoadDiagnosis d;
    d.File = "C:\\d\\ZELDRVR.DLL";
    d.FileExists = d.ImageRead = true;
    d.Image = ReadPeImage(MakeImage(ImageShape()));
    d.Imports = c.Imports;
    d.LoadError = c.Error;
    EXPECT_EQ(c.Expected, DiagnosisFindings(d)) << c.Reason;
  }
}

TEST(LoadDiagnosis, MissingImportListsEveryFolderLookedIn) {
  LoadDiagnosis d;
  d.File = "C:\\d\\ZELDRVR.DLL";
  d.FileExists = d.ImageRead = true;
  d.Image = ReadPeImage(MakeImage(ImageShape()));
  d.ImportFolders = {{"C:\\d", "the library's folder"}, {"C:\\windows\\system32", "system folder"},
                     {"C:\\tools", "PATH"}};
  d.Imports = {{"KERNEL32.dll", true, "loaded already"}};
  EXPECT_EQ(std::string::npos, DiagnosisText(d).find("folders searched"))
      << "nothing missing: no list";
  d.Imports.push_back({"ZELHWIO.DLL", false, ""});
  EXPECT_NE(std::string::npos,
            DiagnosisText(d).find("    ZELHWIO.DLL: NOT FOUND\n"
                                  "  folders searched for the libraries it imports, in order:\n"
                                  "    1. C:\\d (the library's folder)\n"
                                  "    2. C:\\windows\\system32 (system folder)\n"
                                  "    3. C:\\tools (PATH)\n"
                                  "  => "))
      << DiagnosisText(d);
}

}  // namespace
