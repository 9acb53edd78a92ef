// Reading a file's PE headers: what is and is not a Windows library, the
// machine, the imported library names and the bounds of what is read,
// from small hand-made images.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "load_diagnosis.h"
#include "pe_image.h"

namespace {

// Stores the low 16 bits of v, low byte first, as PE headers keep numbers: 0x14C becomes the bytes
// 4C 01. Nothing grows the buffer, so b must already reach at + 1.
void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

// Writes the low half first and then the high half, so 0x1000 becomes 00 10 00 00. The buffer must
// already reach at + 3.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// What MakeImage is to build. The defaults give a sound 32-bit x86 library with one section and no
// imports, so a test sets only the fields it is about and a failure points at them.
struct ImageShape {
  uint16_t Machine = 0x14C;
  bool Pe32Plus = false;
  bool Library = true;
  std::vector<std::string> Imports;
  bool CutImportTable = false;  // the file ends inside the import descriptors
  uint32_t Sections = 1;        // sections listed: the first, then empty ones
};

// The first section ".idata" at RVA 0x1000 holds the import descriptors and
// then the names, at the first file offset past the section table in steps
// of 0x200 (0x200 for one section), 0x400 bytes or as many as it takes.
std::vector<uint8_t> MakeImage(const ImageShape &shape) {
  // RefusesWhatIsNoImage writes at 0x80 and cuts at 0x84 by number, so those values have to follow
  // any change made here.
  const size_t pe = 0x80;
  size_t file = pe + 4, optional = file + 20;
  // The part before the data directories is 96 bytes in PE32 and 112 in PE32+; 16 directories of 8
  // bytes bring that to 224 and 240.
  size_t optionalBytes = shape.Pe32Plus ? 240 : 224;
  size_t section = optional + optionalBytes;
  // Rounds the end of the section table up to a multiple of 0x200. One PE32 section ends at 376 +
  // 40 = 416, which gives 0x200; 1025 sections end at 41376, which gives 41472.
  size_t data = (section + 40 * shape.Sections + 0x1FF) / 0x200 * 0x200;
  // One descriptor more than there are imports: the last stays all zero and ends the table.
  size_t content = 20 * (shape.Imports.size() + 1);
  for (const std::string &name : shape.Imports) content += name.size() + 1;
  size_t span = (content + 0x3FF) / 0x400 * 0x400;
  // The zero fill does real work: it supplies the end descriptor, the zero byte after each name,
  // the empty section headers and every field not set below.
  std::vector<uint8_t> b(data + span, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, pe);
  b[pe] = 'P';
  b[pe + 1] = 'E';
  Put16(b, file, shape.Machine);
  // Only the first section header is filled in below. The others counted here stay zero, though
  // room for them was left ahead of the data.
  Put16(b, file + 2, shape.Sections);
  Put16(b, file + 16, (uint32_t)optionalBytes);
  // The two values differ only in 0x2000, the bit that marks a DLL, so Library changes nothing
  // else in the headers.
  Put16(b, file + 18, shape.Library ? 0x2102 : 0x0102);
  Put16(b, optional, shape.Pe32Plus ? 0x20B : 0x10B);
  // The count of data directories lies 16 bytes further on in PE32+, whose optional header has
  // wider fields before it.
  size_t count = optional + (shape.Pe32Plus ? 108 : 92);
  Put32(b, count, 16);
  // Directory entries take 8 bytes each and start 4 bytes after the count, so the extra 8 steps
  // over entry 0, the exports, to entry 1, the imports.
  Put32(b, count + 4 + 8, 0x1000);  // import directory RVA
  // The size stays 40, two descriptors, however many imports there are. The tests expect up to
  // 1024 names all the same, so a reader has to go on to the zero descriptor and not stop at this
  // size.
  Put32(b, count + 4 + 12, 40);
  // Virtual and raw size are equal, so RVA 0x1000 + n lies at file offset data + n throughout the
  // section.
  Put32(b, section + 8, (uint32_t)span);   // virtual size
  Put32(b, section + 12, 0x1000);          // virtual address
  Put32(b, section + 16, (uint32_t)span);  // raw size
  Put32(b, section + 20, (uint32_t)data);  // raw offset
  size_t names = data + 20 * (shape.Imports.size() + 1);
  for (size_t i = 0; i < shape.Imports.size(); ++i) {
    size_t descriptor = data + 20 * i;
    // This field and the one at offset 16 only need to be nonzero. No table of imported functions
    // is built at 0x1300, and a long import list even covers that place, so these images serve for
    // reading library names alone.
    Put32(b, descriptor, 0x1300);
    // The name's RVA is its distance from the section's start plus 0x1000. With KERNEL32.dll and
    // ZELHWIO.DLL the names start 60 bytes in, so the first is at 0x103C and the second, 13 bytes
    // later, at 0x1049.
    Put32(b, descriptor + 12, (uint32_t)(0x1000 + names - data));
    Put32(b, descriptor + 16, 0x1300);
    for (size_t k = 0; k < shape.Imports[i].size(); ++k) b[names + k] = shape.Imports[i][k];
    names += shape.Imports[i].size() + 1;
  }
  // Leaves the first descriptor whole and 10 bytes of the second, while the headers still claim
  // the full section. The names, which come after the descriptors, are gone too.
  if (shape.CutImportTable) b.resize(data + 30);
  return b;
}

// The plain case the others depart from. Names have to come back in table order and in the letter
// case they were written in.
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

// The machine number and the PE32 or PE32+ layout are varied separately: "64-bit" goes with PE32+,
// the rest of the name with the machine. A machine without a name is shown as four hex digits,
// 0x0200, and the last row differs from a good image only in the DLL bit.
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
  // 200 bytes is more than the 64 of a DOS header, so the text is refused for its first two bytes
  // and not for being short.
  std::vector<uint8_t> text(200, 'x');
  EXPECT_EQ("it does not begin with the MZ header of a Windows program or library",
            ReadPeImage(text).NotImageWhy);
  EXPECT_FALSE(ReadPeImage(std::vector<uint8_t>()).IsImage) << "an empty file";
  std::vector<uint8_t> dos = MakeImage(ImageShape());
  dos[0x80] = 'N';  // "NE": an older format
  EXPECT_EQ("it has an MZ header but no PE header (an MS-DOS program, or cut short)",
            ReadPeImage(dos).NotImageWhy);
  std::vector<uint8_t> far = MakeImage(ImageShape());
  // The offset is near the top of 32 bits on purpose: adding the 24 bytes of signature and file
  // header in 32-bit arithmetic would wrap round to 8, which looks like a place inside the file.
  Put32(far, 0x3C, 0xFFFFFFF0u);  // the PE header "beyond" the file
  EXPECT_FALSE(ReadPeImage(far).IsImage);
  // Keeps 0x84 bytes, so the signature at 0x80 is whole and the file header after it has no byte
  // at all.
  std::vector<uint8_t> shortFile(far.begin(), far.begin() + 0x84);
  // The copy still holds the offset beyond the file from the step before. It is set back so that
  // the cut, and not the offset, is what gets refused.
  Put32(shortFile, 0x3C, 0x80);
  EXPECT_FALSE(ReadPeImage(shortFile).IsImage) << "cut inside the file header";
}

// A cut import table does not make the file less of an image: the headers still count, and
// ImportsCut alone tells that the list of names is not whole.
TEST(PeImage, ImportTableCutShortIsSaid) {
  ImageShape shape;
  shape.Imports = {"KERNEL32.dll", "USER32.dll"};
  shape.CutImportTable = true;
  PeImage image = ReadPeImage(MakeImage(shape));
  EXPECT_TRUE(image.IsImage);
  EXPECT_TRUE(image.ImportsCut);
}

// Each bound is tried at its value and one past it. The value itself is still read whole with
// nothing said; one more fills Unread but leaves IsImage true.
TEST(PeImage, TablesBeyondTheBoundsAreSaid) {
  struct Case {
    size_t Imports;       // imported libraries "L0.DLL", "L1.DLL", ...
    // The long name goes to index 1, so a row that uses this needs at least two imports.
    size_t NameBytes;     // the second one's name this long instead, if not 0
    uint32_t Sections;
    size_t Read;          // names read
    const char *Unread;
    const char *Reason;
  };
  // The counts use the PeMax constants, but the expected messages spell out 1024, 260 and 1025, so
  // a changed bound needs its message changed here as well. What is read before a bound stays: a
  // long second name leaves 1 of 3 names, while too many sections leave none.
  const Case cases[] = {
      {PeMaxImports, 0, 1, PeMaxImports, "", "the most imports"},
      {PeMaxImports + 1, 0, 1, PeMaxImports, "its import table lists more than 1024 libraries",
       "one import more"},
      {3, PeMaxNameBytes, 1, 3, "", "the longest name"},
      {3, PeMaxNameBytes + 1, 1, 1,
       "the name of its imported library 2 is longer than 260 bytes", "a name a byte longer"},
      {2, 0, PeMaxSections, 2, "", "the most sections"},
      {2, 0, PeMaxSections + 1, 0, "its section table lists 1025 sections, more than 1024",
       "one section more"},
  };
  for (const Case &c : cases) {
    ImageShape shape;
    for (size_t i = 0; i < c.Imports; ++i) shape.Imports.push_back("L" + std::to_string(i) + ".DLL");
    if (c.NameBytes != 0) shape.Imports[1] = std::string(c.NameBytes, 'N');
    shape.Sections = c.Sections;
    PeImage image = ReadPeImage(MakeImage(shape));
    EXPECT_TRUE(image.IsImage) << c.Reason;
    EXPECT_EQ(c.Read, image.Imports.size()) << c.Reason;
    EXPECT_EQ(c.Unread, image.Unread) << c.Reason;
    // Reaching a bound and the file ending early are told apart: these images are complete, so
    // only Unread may speak.
    EXPECT_FALSE(image.ImportsCut) << c.Reason;
  }

  LoadDiagnosis d;
  d.File = "ZELDRVR.DLL";
  d.FileExists = d.ImageRead = true;
  ImageShape many;
  // The same name 1025 times over still passes the bound, so it is the descriptors that are
  // counted and not the different libraries.
  many.Imports.assign(PeMaxImports + 1, "KERNEL32.dll");
  d.Image = ReadPeImage(MakeImage(many));
  EXPECT_EQ((std::vector<std::string>{"ZELDRVR.DLL was not read whole: its import table lists "
                                      "more than 1024 libraries"}),
            DiagnosisFindings(d));
}

TEST(PeImage, FileReadUpToItsBound) {
  ImageShape shape;
  shape.Imports = {"KERNEL32.dll"};
  std::vector<uint8_t> bytes = MakeImage(shape);
  const char *path = "zelcheck_pe_image_test.dll";
  // (file size, what is said unread): the image alone, and the image with
  // zeros after it up to a byte past the bound.
  const std::pair<long, const char *> cases[] = {
      {(long)bytes.size(), ""},
      {(long)PeMaxFileBytes + 1, "it is larger than 67108864 bytes"},
  };
  // Both rounds use the same path; opening with "wb" empties the file, so nothing of the round
  // before is left in it.
  for (const auto &c : cases) {
    FILE *file = fopen(path, "wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    if (c.first > (long)bytes.size()) {
      // Seeking to one byte before the wanted size and writing a single zero makes the file
      // exactly that long without writing 64 MB from memory; the gap reads as zeros.
      fseek(file, c.first - 1, SEEK_SET);
      fputc(0, file);
    }
    fclose(file);
    PeImage image;
    // A file past the bound is still a success: its headers and imports lie in the part that is
    // read, and Unread tells of the rest. Only a file that cannot be opened, as at the end of this
    // test, gives false.
    ASSERT_TRUE(ReadPeFile(path, image)) << c.first;
    EXPECT_TRUE(IsI386(image)) << c.first;
    EXPECT_EQ(std::vector<std::string>{"KERNEL32.dll"}, image.Imports) << c.first;
    EXPECT_EQ(c.second, image.Unread) << c.first;
  }
  remove(path);
  PeImage none;
  EXPECT_FALSE(ReadPeFile("no-such-folder/ZELDRVR.DLL", none));
}

// One diagnosis is changed step by step, from wrong machine to missing import to missing file, so
// each step depends on what the one before left in d.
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
  // A 32-bit image takes the machine finding away, so what is left must come from the imports. Of
  // the two looked up, only the one not found is reported.
  d.Image = ReadPeImage(MakeImage(ImageShape()));
  d.Imports = {{"KERNEL32.dll", true, "loaded already"}, {"ZELHWIO.DLL", false, ""}};
  EXPECT_EQ((std::vector<std::string>{
                "C:\\d\\ZELDRVR.DLL imports ZELHWIO.DLL, which is in none of the folders "
                "searched: install ZELHWIO.DLL or build the driver without it"}),
            DiagnosisFindings(d));
  // The image and the missing import are still in d, yet a file that does not exist has to be the
  // only finding.
  d.FileExists = false;
  EXPECT_EQ(std::vector<std::string>{"C:\\d\\ZELDRVR.DLL does not exist"}, DiagnosisFindings(d));
  LoadDiagnosis none;
  none.ByName = true;
  EXPECT_EQ(std::vector<std::string>{"no folder searched holds ZELDRVR.DLL"},
            DiagnosisFindings(none));
}

// One load that failed: the Windows error it gave, what became of the library's imports, and the
// findings expected from the two together.
struct RefusalCase {
  unsigned long Error;
  std::vector<ImportLook> Imports;
  std::vector<std::string> Expected;
  const char *Reason;
};

TEST(LoadDiagnosis, DllMainThatReturnedFalseIsNamed) {
  // The part of the message shared by both forms. They differ only in whose DllMain is named in
  // front of it.
  const std::string refused =
      " returned FALSE at load (DLL_PROCESS_ATTACH): the driver refused to load and the system "
      "unloaded it; what DllMain checks as it starts (the card, a setting, a file) failed here";
  ImportLook kernel = {"KERNEL32.dll", true, "loaded already"};
  // Unlike kernel, this one was found in the library's own folder and has its fourth field set.
  // The findings name it as a possible refuser and never name kernel.
  ImportLook helper = {"ZELHELP.DLL", true, "C:\\d (the library's folder)", true};
  // Error 1114 is what Windows gives when a DLL's start-up routine fails. It is needed for the
  // DllMain finding but is not enough: with ZELHWIO.DLL missing, the same error gives only the
  // missing import.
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
    // A sound 32-bit image, so that no finding about the machine mixes with those under test.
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
  // The report numbers the folders in the order given here, each with its source in brackets.
  d.ImportFolders = {{"C:\\d", "the library's folder"}, {"C:\\windows\\system32", "system folder"},
                     {"C:\\tools", "PATH"}};
  d.Imports = {{"KERNEL32.dll", true, "loaded already"}};
  EXPECT_EQ(std::string::npos, DiagnosisText(d).find("folders searched"))
      << "nothing missing: no list";
  // Added to the same diagnosis, so the missing library is the only difference between the text
  // without the folder list and the text with it.
  d.Imports.push_back({"ZELHWIO.DLL", false, ""});
  // The text sought runs on to the "  => " of the findings, which pins the list's place: straight
  // after the last import and before the first finding.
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
