// The library search's text work: which PATH entries are searched, how a
// folder and the file name are joined, and the program file's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/library_folders.h"

namespace {

// Stand-in for the code page's lead-byte test, as in a two-byte code page.
int StandInLeadByte(unsigned char byte) {
  // 0x95, the lead byte used in the rows below, falls in the first range; ';' (0x3B) and '\'
  // (0x5C) fall in neither, so they count as lead bytes nowhere.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Shows a byte string in C notation, so quotes and high bytes show.
std::string Shown(const std::string &text) {
  std::string shown = "\"";
  // Taken as unsigned, since a signed 0x95 would be negative and print as more than two hex
  // digits.
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    } else {
      shown += (char)byte;
    }
  }
  return shown + "\"";
}

const char *KindName(PathEntryKind kind) {
  switch (kind) {
    case PathEntryFolder: return "folder";
    case PathEntryRelative: return "relative";
    case PathEntryTooLong: return "too long";
  }
  return "?";
}

// Every entry of list, as "text: kind" lines, read into a buffer of
// folderSize bytes; checks that nothing past the buffer is written.
std::string Entries(const std::string &list, size_t folderSize) {
  // Eight marker bytes follow the part the callee is told about. The check below can't see a '#'
  // written there, so keep that character out of the rows.
  const char marker = '#';
  std::vector<char> folder(folderSize + 8, marker);
  std::string shown;
  // The only state carried from one call to the next; it has to start at 0 and is moved on by
  // NextPathEntry alone.
  size_t position = 0;
  PathEntryKind kind;
  // The limit turns a search that never reports its end into a failed comparison instead of a
  // hang.
  for (int entries = 0; entries < 100; ++entries) {
    if (!NextPathEntry(list.c_str(), &position, StandInLeadByte, folder.data(), folderSize,
                       &kind))
      break;
    shown += Shown(folder.data()) + ": " + KindName(kind) + "\n";
    // One past the zero is allowed: after "C:\a;" an empty entry is still due although only the
    // zero is left, so the end needs a position of its own.
    EXPECT_LE(position, list.size() + 1) << "position past the list's zero";
  }
  for (size_t i = folderSize; i < folder.size(); ++i)
    if (folder[i] != marker) ADD_FAILURE() << "byte " << i << " past the folder written";
  // The end has to be lasting: a further call with the same position must answer 0 again.
  EXPECT_EQ(0, NextPathEntry(list.c_str(), &position, StandInLeadByte, folder.data(),
                             folderSize, &kind))
      << "asked again after the last entry";
  return shown;
}

struct EntryRow {
  const char *reason;
  std::string list;
  // Counts the closing zero, so 8 leaves room for seven characters.
  size_t folderSize;
  std::string expected;  // "text: kind" per entry
};

// With 8 bytes, "C:\abcd" just fits, while "C:\abcde" is cut to that same text and is too long.
// "C:\abc" followed by 95 5C is cut to six characters, as a seventh would leave half a character.
// Relative goes before too long, and with one byte even "C:\a" is relative, because nothing of its
// drive fits.
TEST(LibraryFolders, PathEntries) {
  static const EntryRow rows[] = {
      {"an empty PATH has no entries", "", 64, ""},
      {"one folder", "C:\\zel", 64, "\"C:\\zel\": folder\n"},
      {"folders in order", "C:\\a;d:/b;C:\\", 64,
       "\"C:\\a\": folder\n\"d:/b\": folder\n\"C:\\\": folder\n"},
      {"a closing ';' leaves an empty last entry", "C:\\a;", 64,
       "\"C:\\a\": folder\n\"\": relative\n"},
      {"empty entries first and in between", ";C:\\a;;C:\\b", 64,
       "\"\": relative\n\"C:\\a\": folder\n\"\": relative\n\"C:\\b\": folder\n"},
      {"relative entries stand for the current folder", ".;..\\up;tools;\\zel;C:zel;C:", 64,
       "\".\": relative\n\"..\\up\": relative\n\"tools\": relative\n"
       "\"\\zel\": relative\n\"C:zel\": relative\n\"C:\": relative\n"},
      {"network folders", "\\\\server\\share;//server/share", 64,
       "\"\\\\server\\share\": folder\n\"//server/share\": folder\n"},
      {"a leading blank makes an entry relative", " C:\\a", 64, "\" C:\\a\": relative\n"},
      {"quotes are dropped", "\"C:\\Program Files\\zel\";C:\\b", 64,
       "\"C:\\Program Files\\zel\": folder\n\"C:\\b\": folder\n"},
      {"';' inside quotes belongs to the entry", "\"C:\\a;b\";C:\\c", 64,
       "\"C:\\a;b\": folder\n\"C:\\c\": folder\n"},
      {"quoted parts inside an entry", "C:\\a\"b\"c;\"C\":\\d", 64,
       "\"C:\\abc\": folder\n\"C:\\d\": folder\n"},
      {"an unclosed quote runs to the end", "\"C:\\a;C:\\b", 64, "\"C:\\a;C:\\b\": folder\n"},
      {"only quotes: empty", "\"\";C:\\a", 64, "\"\": relative\n\"C:\\a\": folder\n"},
      {"a two-byte character ending in 0x5C is kept whole", "C:\\\x95\x5C;C:\\b", 64,
       "\"C:\\\\x95\\\": folder\n\"C:\\b\": folder\n"},
      {"the second byte of a two-byte character is no ';'", "C:\\\x95;C:\\b", 64,
       "\"C:\\\\x95;C:\\b\": folder\n"},
      {"a lead byte at the end is taken alone", "C:\\a\x95", 64, "\"C:\\a\\x95\": folder\n"},
      {"an entry that just fits", "C:\\abcd;C:\\b", 8, "\"C:\\abcd\": folder\n\"C:\\b\": folder\n"},
      {"a longer entry is cut and skipped, the next one read", "C:\\abcde;C:\\b", 8,
       "\"C:\\abcd\": too long\n\"C:\\b\": folder\n"},
      {"a cut never splits a two-byte character", "C:\\abc\x95\x5C", 8,
       "\"C:\\abc\": too long\n"},
      {"a long relative entry is relative", "abcdefghijkl;C:\\b", 8,
       "\"abcdefg\": relative\n\"C:\\b\": folder\n"},
      {"a one-byte buffer holds the empty text", "C:\\a;;x", 1,
       "\"\": relative\n\"\": relative\n\"\": relative\n"},
  };
  for (const EntryRow &row : rows)
    EXPECT_EQ(row.expected, Entries(row.list, row.folderSize))
        << row.reason << "\n  PATH: " << Shown(row.list) << "\n  buffer: " << row.folderSize;
}

// Absolute means a letter, ':' and a separator, or two separators in either mix. "C:zel" and
// "\zel" still depend on the current folder or drive, and '@' (0x40) stands just below 'A' to test
// the edge of the letters.
TEST(LibraryFolders, AbsoluteFolders) {
  struct Row {
    const char *folder;
    int expected;
  };
  static const Row rows[] = {
      {"C:\\", 1},  {"z:/", 1},    {"C:\\zel", 1}, {"\\\\server\\share", 1},
      {"//s/x", 1}, {"\\/", 1},    {"", 0},        {".", 0},
      {"C:", 0},    {"C:zel", 0},  {"\\zel", 0},   {"/zel", 0},
      {"1:\\", 0},  {"CC:\\", 0},  {"@:\\", 0},    {"\x95:\\", 0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.expected, IsAbsoluteFolder(row.folder)) << Shown(row.folder);
}

TEST(LibraryFolders, JoinFolderAndName) {
  struct Row {
    const char *reason;
    std::string folder;
    // The whole buffer with its zero: "C:\zel" is 6, the separator 1 and the name 11, which makes
    // 18 characters and 19 bytes. So 19 fits and 18 does not.
    size_t pathSize;
    std::string expected;  // "" when it does not fit
  };
  const std::string name = "ZELDRVR.DLL";
  static const Row rows[] = {
      {"a separator between", "C:\\zel", 64, "C:\\zel\\ZELDRVR.DLL"},
      {"none added after a root", "C:\\", 64, "C:\\ZELDRVR.DLL"},
      {"none added after a '/'", "C:/zel/", 64, "C:/zel/ZELDRVR.DLL"},
      {"a second byte 0x5C is no separator", "C:\\\x95\x5C", 64,
       "C:\\\x95\x5C\\ZELDRVR.DLL"},
      {"a separator after a two-byte character", "C:\\\x95\x5C\\", 64,
       "C:\\\x95\x5C\\ZELDRVR.DLL"},
      {"a lead byte at the end is a character of its own", "C:\\\x95", 64,
       "C:\\\x95\\ZELDRVR.DLL"},
      {"exactly fits with its zero", "C:\\zel", 19, "C:\\zel\\ZELDRVR.DLL"},
      {"one byte short", "C:\\zel", 18, ""},
  };
  for (const Row &row : rows) {
    const char marker = '#';
    // Filled with markers and holding no zero, so the comparison as a string below relies on
    // JoinFolderAndName ending the text itself, also when it answers 0.
    std::vector<char> path(row.pathSize + 8, marker);
    int joined = JoinFolderAndName(row.folder.c_str(), name.c_str(), StandInLeadByte,
                                   path.data(), row.pathSize);
    // An empty expected text stands for two things at once: the answer 0 and a path left empty
    // rather than half written.
    EXPECT_EQ(row.expected.empty() ? 0 : 1, joined) << row.reason;
    EXPECT_EQ(row.expected, std::string(path.data())) << row.reason;
    for (size_t i = row.pathSize; i < path.size(); ++i)
      if (path[i] != marker) ADD_FAILURE() << row.reason << ": byte " << i << " written";
  }
}

// A root keeps its separator because "C:" alone would mean the drive's current folder, which the
// rows of AbsoluteFolders count as not absolute. In the two-byte row the cut falls before 0x95,
// not at the 0x5C after it.
TEST(LibraryFolders, CutToFolder) {
  struct Row {
    const char *reason;
    std::string path;
    int expectedResult;
    std::string expected;
  };
  static const Row rows[] = {
      {"a folder", "C:\\zel\\zeltest.exe", 1, "C:\\zel"},
      {"a drive's root keeps its separator", "C:\\zeltest.exe", 1, "C:\\"},
      {"a network share", "\\\\server\\share\\zeltest.exe", 1, "\\\\server\\share"},
      {"'/' separates too", "C:/zel/zeltest.exe", 1, "C:/zel"},
      {"a second byte 0x5C is no separator", "C:\\zel\\\x95\x5Czeltest.exe", 1, "C:\\zel"},
      {"no separator: left as it is", "zeltest.exe", 0, "zeltest.exe"},
  };
  for (const Row &row : rows) {
    // CutToFolder shortens the text in place, so each row gets a writable copy; the range leaves
    // out the closing zero, which is added next.
    std::vector<char> path(row.path.begin(), row.path.end());
    path.push_back(0);
    EXPECT_EQ(row.expectedResult, CutToFolder(path.data(), StandInLeadByte)) << row.reason;
    EXPECT_EQ(row.expected, std::string(path.data())) << row.reason;
  }
}

}  // namespace
