// The menu and the About box as built into zeltest.exe: read back from the
// program file, in the one resource language UK English.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/resources/resource_ids.h"

namespace {

// Checks the menu and dialog templates stored in the program at ZELTEST_PATH by parsing their raw
// bytes, without creating a menu or a window. ResourceBytes copies a resource out of the module
// ProgramFile has mapped, a TemplateReader walks the copy, and the tests turn its entries into
// text lines so that a mismatch prints both lists whole. Reading is strictly sequential: each read
// moves At, so one skipped or out of order shifts every field after it. A read past the end sets
// Overrun, which stops the loops.
const WORD UkEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);

// zeltest.exe, loaded for its resources only.
HMODULE ProgramFile() {
  // The initialiser runs once, so all tests share one handle, and a failed load stays NULL without
  // a retry. As a data file the module is mapped without running its code.
  static HMODULE module = LoadLibraryExA(ZELTEST_PATH, NULL, LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// The list pointer travels through the LONG_PTR parameter. Returning FALSE would stop the
// enumeration after the first language and hide any further ones.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD> *>(list)->push_back(language);
  return TRUE;
}

std::vector<WORD> LanguagesOf(LPCSTR type, LPCSTR name) {
  std::vector<WORD> languages;
  // A missing resource just leaves the list empty, which then differs from the expected list of
  // one language.
  EnumResourceLanguagesA(ProgramFile(), type, name, CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

// The bytes of the resource in UK English; empty when there is none.
std::vector<unsigned char> ResourceBytes(LPCSTR type, LPCSTR name) {
  HRSRC found = FindResourceExA(ProgramFile(), type, name, UkEnglish);
  if (found == NULL) return {};
  // The locked pointer lies inside the mapped module and carries no length, so SizeofResource
  // supplies the end of the copy.
  const unsigned char *bytes =
      static_cast<const unsigned char *>(LockResource(LoadResource(ProgramFile(), found)));
  return std::vector<unsigned char>(bytes, bytes + SizeofResource(ProgramFile(), found));
}

// Reads the little-endian fields of a template; past the end reads give 0
// and set Overrun.
struct TemplateReader {
  // Held by reference: the vector must outlive the reader.
  const std::vector<unsigned char> &Bytes;
  size_t At = 0;
  // Nothing clears this once set, so one check after a run of reads covers them all.
  bool Overrun = false;

  unsigned Word() {
    // Both bytes must be present: with 5 bytes and At at 4, 6 > 5 sets Overrun and moves At to 5,
    // where later reads fail too.
    if (At + 2 > Bytes.size()) {
      Overrun = true;
      At = Bytes.size();
      return 0;
    }
    unsigned value = Bytes[At] | Bytes[At + 1] << 8;
    At += 2;
    return value;
  }
  unsigned long Dword() {
    // The low half needs its own statement: the operands of | have no fixed order of evaluation,
    // so two Word calls in one expression could swap the halves.
    unsigned long low = Word();
    return low | (unsigned long)Word() << 16;
  }
  // The cast restores the sign: 0xFFFF reads as -1, not 65535.
  int Short() { return (short)Word(); }
  // A zero-terminated UTF-16 text; only ASCII is expected.
  std::string Text() {
    std::string text;
    for (unsigned unit = Word(); unit != 0 && !Overrun; unit = Word())
      text += unit < 0x80 ? (char)unit : '?';
    return text;
  }
  // A name or an ordinal: "#n" for ordinal n, "" for none.
  std::string NameOrOrdinal() {
    size_t start = At;
    // A first word of 0xFFFF announces an ordinal, so FFFF 0080 gives "#128". Any other word is
    // already the first character or the closing zero, so At goes back and Text reads it again.
    if (Word() == 0xFFFF) return "#" + std::to_string(Word());
    At = start;
    return Text();
  }
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. At may land past the end, which the
  // next Word reports.
  void AlignToDword() { At = (At + 3) & ~(size_t)3; }
};

TEST(ShellResources, OnlyInUkEnglish) {
  ASSERT_NE(nullptr, ProgramFile()) << ZELTEST_PATH;
  EXPECT_EQ(std::vector<WORD>{UkEnglish}, LanguagesOf(RT_MENU, "TestDLLMenu"));
  EXPECT_EQ(std::vector<WORD>{UkEnglish}, LanguagesOf(RT_DIALOG, "AboutBox"));
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string joined;
  for (const std::string &line : lines) joined += "\n  " + line;
  return joined;
}

// Reads one level of a menu template, up to its entry marked MF_END, as
// one line per entry, indented by depth.
void ReadMenuLevel(TemplateReader &reader, int depth, std::vector<std::string> &lines) {
  for (;;) {
    unsigned flags = reader.Word();
    std::string line(depth, ' ');
    // A popup entry has no id word; its text follows the flags directly.
    if (flags & MF_POPUP) {
      line += "popup \"" + reader.Text() + "\"";
    } else {
      unsigned id = reader.Word();
      line += "item " + std::to_string(id) + " \"" + reader.Text() + "\"";
    }
    // Shows any other flag, such as grayed or checked, so an expected line without this suffix
    // also demands that none is set.
    if (flags & ~(MF_POPUP | MF_END)) line += " flags " + std::to_string(flags);
    if (reader.Overrun) return;
    lines.push_back(line);
    // A popup's children follow it directly and must be consumed before its own MF_END is obeyed:
    // a last popup with flags 0x90 reads its children, then ends this level.
    if (flags & MF_POPUP) ReadMenuLevel(reader, depth + 1, lines);
    if (flags & MF_END || reader.Overrun) return;
  }
}

TEST(ShellResources, MenuTemplate) {
  std::vector<unsigned char> bytes = ResourceBytes(RT_MENU, "TestDLLMenu");
  ASSERT_FALSE(bytes.empty());
  TemplateReader reader{bytes};
  EXPECT_EQ(0u, reader.Word()) << "classic menu template version";
  EXPECT_EQ(0u, reader.Word()) << "header size";
  std::vector<std::string> got;
  ReadMenuLevel(reader, 0, got);
  const std::vector<std::string> expected = {
      "popup \"&File\"",
      " item " + std::to_string(IDM_EXIT) + " \"E&xit\"",
      "popup \"&Test\"",
      " item " + std::to_string(IDM_DRIVER) + " \"&Driver\"",
      "popup \"&Help\"",
      " item " + std::to_string(IDM_ABOUT) + " \"&About Test DLL...\"",
  };
  EXPECT_EQ(expected, got) << "expected:" << Joined(expected) << "\ngot:" << Joined(got);
  EXPECT_FALSE(reader.Overrun);
  // Catches trailing data that the walk, stopping at MF_END, would not notice.
  EXPECT_EQ(bytes.size(), reader.At) << "bytes after the menu's last entry";
}

// The expected table fills this by position, so the order of the fields matters.
struct DialogItem {
  std::string Class;
  std::string Text;
  int Id;
  int X, Y, Width, Height;
  unsigned long Style;
  unsigned long ExtendedStyle;
  unsigned CreationBytes;
};

std::string Shown(const DialogItem &item) {
  char line[200];
  std::snprintf(line, sizeof line, "%s \"%s\" id %d at (%d,%d) %dx%d style 0x%08lX ex 0x%lX data %u",
                item.Class.c_str(), item.Text.c_str(), item.Id, item.X, item.Y,
                item.Width, item.Height, item.Style, item.ExtendedStyle, item.CreationBytes);
  return line;
}

// The predefined control classes may be stored by name or by ordinal.
std::string ControlClassName(const std::string &stored) {
  if (stored == "#128") return "BUTTON";
  if (stored == "#130") return "STATIC";
  std::string upper = stored;
  // toupper is undefined for negative char values, hence the unsigned char cast.
  for (char &c : upper) c = (char)toupper((unsigned char)c);
  return upper;
}

TEST(ShellResources, AboutBoxTemplate) {
  std::vector<unsigned char> bytes = ResourceBytes(RT_DIALOG, "AboutBox");
  ASSERT_FALSE(bytes.empty());
  TemplateReader reader{bytes};
  unsigned long style = reader.Dword();
  // An extended template starts with the words 1 and 0xFFFF, which read as this Dword.
  EXPECT_NE(0xFFFF0001ul, style) << "an extended template, not a classic one";
  EXPECT_EQ((unsigned long)(DS_MODALFRAME | WS_CAPTION | WS_SYSMENU), style)
      << std::hex << "style 0x" << style;
  EXPECT_EQ(0ul, reader.Dword()) << "extended style";
  unsigned count = reader.Word();
  // Declarators are initialised from left to right, so the four reads keep the template's order.
  int x = reader.Short(), y = reader.Short(), width = reader.Short(), height = reader.Short();
  EXPECT_EQ(22, x);
  EXPECT_EQ(17, y);
  EXPECT_EQ(144, width);
  EXPECT_EQ(75, height);
  EXPECT_EQ("", reader.NameOrOrdinal()) << "menu";
  EXPECT_EQ("", reader.NameOrOrdinal()) << "dialog class";
  EXPECT_EQ("About Test DLL", reader.NameOrOrdinal()) << "caption";
  // Without DS_SETFONT (checked in the style) no font entry follows.

  std::vector<DialogItem> got;
  // The count comes from the template itself; Overrun ends the loop if it promises more items than
  // there are bytes.
  for (unsigned i = 0; i < count && !reader.Overrun; ++i) {
    // Each item starts on a 4-byte boundary counted from the start of the template, and the texts
    // before it can end off one.
    reader.AlignToDword();
    DialogItem item;
    item.Style = reader.Dword();
    item.ExtendedStyle = reader.Dword();
    item.X = reader.Short();
    item.Y = reader.Short();
    item.Width = reader.Short();
    item.Height = reader.Short();
    item.Id = reader.Short();
    item.Class = ControlClassName(reader.NameOrOrdinal());
    item.Text = reader.NameOrOrdinal();
    item.CreationBytes = reader.Word();
    reader.At += item.CreationBytes;
    got.push_back(item);
  }
  EXPECT_FALSE(reader.Overrun);
  const unsigned long text = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER;
  const unsigned long button = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON;
  const DialogItem expected[] = {
      {"STATIC", "Korvane", IDC_STATIC, 0, 5, 144, 8, text, 0, 0},
      {"STATIC", "ZEL DLL Test Program", IDC_STATIC, 0, 14, 144, 8, text, 0, 0},
      {"STATIC", "Version 1.2", IDC_STATIC, 0, 34, 144, 8, text, 0, 0},
      {"BUTTON", "OK", IDOK, 53, 59, 32, 14, button, 0, 0},
  };
  std::vector<std::string> expectedLines, gotLines;
  for (const DialogItem &item : expected) expectedLines.push_back(Shown(item));
  for (const DialogItem &item : got) gotLines.push_back(Shown(item));
  EXPECT_EQ(4u, count);
  EXPECT_EQ(expectedLines, gotLines)
      << "expected:" << Joined(expectedLines) << "\ngot:" << Joined(gotLines);
}

}  // namespace
