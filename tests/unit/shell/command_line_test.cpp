// The argument list split from the raw command line, and the addr option.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "test/card_search.h"

namespace {

// Stand-in for the code page's lead-byte test, as in a two-byte code page.
int StandInLeadByte(unsigned char byte) {
  // Bytes 0xA0 to 0xDF are left out, so the row with \xA0 before a quote sees that quote act. The
  // parameter must stay unsigned: as a negative char, no high byte would fall in either range.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Holds no blank, so it would stay one argument if it were ever split. It matters only for an
// empty line; the rows with text take argument 0 from the line itself.
const char ProgramPath[] = "C:\\zel\\zeltest.exe";

// Shows a byte string in C notation, so blanks, quotes and high bytes show.
std::string Shown(const std::string &text) {
  std::string shown = "\"";
  // Reading each byte as unsigned char keeps 0x81 at 129. A negative char would be widened with
  // its sign and print as FFFFFF81 instead of two digits.
  for (unsigned char byte : text) {
    // The longest code is a backslash, an x, two digits and the closing zero: five bytes of the
    // eight.
    char code[8];
    if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += (char)byte;
    } else if (byte < 0x20 || byte >= 0x7F) {
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      shown += code;
    } else {
      shown += (char)byte;
    }
  }
  return shown + "\"";
}

// Quotes each item through the string overload, so an empty argument stays visible: the items a
// and "" come out as {"a", ""}.
std::string Shown(const std::vector<std::string> &list) {
  std::string shown = "{";
  for (size_t i = 0; i < list.size(); ++i)
    shown += (i ? ", " : "") + Shown(list[i]);
  return shown + "}";
}

// The global argument list as strings; checks the null after the last.
std::vector<std::string> GlobalArguments() {
  std::vector<std::string> list;
  // Copies the text of each argument, so the returned list stays as it was when the next split
  // refills the global buffers.
  for (int i = 0; i < ArgumentCount; ++i) list.push_back(ArgumentList[i]);
  // A non-fatal check, because googletest's ASSERT macros return without a value and so need a
  // void function.
  EXPECT_EQ(nullptr, ArgumentList[ArgumentCount]) << "no null after the last";
  return list;
}

// Splits into the globals and reads them back at once. Only the pointer from c_str() is passed,
// without a length, so the splitter has just the first zero byte to tell it where the line ends.
std::vector<std::string> Split(const std::string &line,
                               const char *programPath = ProgramPath) {
  SplitCommandLine(line.c_str(), programPath, StandInLeadByte);
  return GlobalArguments();
}

struct SplitRow {
  const char *reason;
  // A std::string rather than a pointer, so that a row can hold a zero byte and further text after
  // it.
  std::string line;
  std::vector<std::string> expected;
};

TEST(CommandLine, SplitsByTheRules) {
  // Of n backslashes before a quote, n/2 are kept, and an odd one left over makes the quote
  // literal: three give one backslash and a literal quote. A two-byte character is taken whole, so
  // in \x81\x5C the 0x5C does not count as a backslash and the quote after it still opens a part.
  // The lengths 14 and 7 count the bytes past the embedded zero. Literals such as "\x81\x5C" "a b"
  // are in two pieces because a hex escape would swallow the a.
  static const SplitRow rows[] = {
      {"plain words", "zeltest a b", {"zeltest", "a", "b"}},
      {"quoted program path with a space",
       "\"C:\\Program Files\\zel\\zeltest.exe\" addr D000",
       {"C:\\Program Files\\zel\\zeltest.exe", "addr", "D000"}},
      {"argument 0: a backslash before its closing quote means nothing",
       "\"C:\\zel\\\"x y", {"C:\\zel\\", "x", "y"}},
      {"argument 0: splitting goes on right after the closing quote",
       "\"zeltest\"next arg", {"zeltest", "next", "arg"}},
      {"argument 0 unquoted: a quote is an ordinary byte, a blank ends it",
       "zel\"test a\" b", {"zel\"test", "a b"}},
      {"argument 0 quoted and never closed", "\"C:\\zel dir\\x", {"C:\\zel dir\\x"}},
      {"line beginning with a blank: argument 0 is empty", " a", {"", "a"}},
      {"a quoted part keeps its blanks", "zeltest \"a b\" c", {"zeltest", "a b", "c"}},
      {"quoted parts inside a word", "zeltest a\"b c\"d", {"zeltest", "ab cd"}},
      {"quote never closed", "zeltest \"a b", {"zeltest", "a b"}},
      {"empty argument", "zeltest \"\" x", {"zeltest", "", "x"}},
      {"\"\" outside a quoted part opens and closes it", "zeltest a\"\"b", {"zeltest", "ab"}},
      {"\"\" inside a quoted part: one literal quote", "zeltest \"a\"\"b\"", {"zeltest", "a\"b"}},
      {"\"\" inside a quoted part also ends it", "zeltest \"a\"\"b c\"",
       {"zeltest", "a\"b", "c"}},
      {"backslashes elsewhere are literal", "zeltest a\\\\b c\\d \\",
       {"zeltest", "a\\\\b", "c\\d", "\\"}},
      {"2 backslashes and a quote: 1 backslash, quote opens",
       "zeltest a\\\\\"b c\"", {"zeltest", "a\\b c"}},
      {"4 backslashes and a quote: 2 backslashes, quote closes",
       "zeltest \"a\\\\\\\\\" b", {"zeltest", "a\\\\", "b"}},
      {"1 backslash and a quote: literal quote", "zeltest a\\\"b", {"zeltest", "a\"b"}},
      {"3 backslashes and a quote: 1 backslash, literal quote",
       "zeltest a\\\\\\\"b", {"zeltest", "a\\\"b"}},
      {"literal quote leaves the quoted part open", "zeltest \"a\\\" b\"",
       {"zeltest", "a\" b"}},
      {"tabs separate, and end argument 0", "zeltest\ta\t\tb", {"zeltest", "a", "b"}},
      {"tab inside a quoted part", "zeltest \"a\tb\"", {"zeltest", "a\tb"}},
      {"trailing blanks make no argument", "zeltest a  \t ", {"zeltest", "a"}},
      {"two-byte character with second byte '\\' before a quote",
       "zeltest \x81\x5C\"a b\"", {"zeltest", "\x81\x5C" "a b"}},
      {"two-byte character with second byte '\"'", "zeltest \x81\x22 b",
       {"zeltest", "\x81\x22", "b"}},
      {"two-byte character with second byte a blank", "zeltest \xE0\x20x",
       {"zeltest", "\xE0\x20x"}},
      {"two-byte character in quoted argument 0", "\"z\xFC\x22x\" y",
       {"z\xFC\x22x", "y"}},
      {"two-byte character in unquoted argument 0", "z\x9F\x09x y",
       {"z\x9F\x09x", "y"}},
      {"high byte that is no lead byte: the quote acts",
       "zeltest \xA0\"a b\"", {"zeltest", "\xA0" "a b"}},
      {"lead byte as the last byte; nothing after the zero is read",
       std::string("zeltest a\x81\0b c", 14), {"zeltest", "a\x81"}},
      {"lead byte as the last byte of quoted argument 0",
       std::string("\"z\x81\0b c", 7), {"z\x81"}},
  };
  for (const SplitRow &row : rows) {
    std::vector<std::string> got = Split(row.line);
    // A mismatch is reported and the loop goes on, so one run shows every failing row.
    EXPECT_EQ(row.expected, got) << row.reason << "\n  line:     "
                                 << Shown(row.line) << "\n  expected: "
                                 << Shown(row.expected) << "\n  got:      "
                                 << Shown(got);
  }
}

TEST(CommandLine, EmptyLineStandsForTheProgramPath) {
  struct Row {
    const char *reason;
    const char *programPath;
    std::vector<std::string> expected;
  };
  static const Row rows[] = {
      {"path without blanks", "C:\\zel\\zeltest.exe", {"C:\\zel\\zeltest.exe"}},
      {"the path is split like a line: a blank ends argument 0",
       "C:\\Program Files\\zeltest.exe", {"C:\\Program", "Files\\zeltest.exe"}},
  };
  for (const Row &row : rows) {
    // The empty line makes the splitter read programPath in its place. The path has no quotes
    // around it, so the blank in "Program Files" divides it into two arguments.
    std::vector<std::string> got = Split("", row.programPath);
    EXPECT_EQ(row.expected, got) << row.reason << "\n  path:     "
                                 << Shown(row.programPath) << "\n  expected: "
                                 << Shown(row.expected) << "\n  got:      "
                                 << Shown(got);
  }
}

// Buffers smaller than the line: what fits is kept, zero-terminated, and the
// marker bytes after each buffer stay as they were.
TEST(CommandLine, SmallBuffersAreNeverOverrun) {
  struct Row {
    const char *reason;
    std::string line;
    // Counts bytes including the zero after each argument. With 7, "zel" and its zero take 4,
    // which leaves 3 for "ab" and a zero.
    int textSize;
    // Counts entries including the closing null, so a list of 3 holds two arguments.
    int listSize;
    std::vector<std::string> expected;
  };
  // In the last row "zel", its zero and the a fill 5 of 7 bytes. The two-byte character would fit,
  // but not the zero after it, so both its bytes are dropped rather than leaving half a character.
  static const Row rows[] = {
      {"text full inside an argument", "zel abcdefgh", 7, 8, {"zel", "ab"}},
      {"text full exactly after an argument", "zel ab cd", 7, 8, {"zel", "ab"}},
      {"text full inside argument 0", "zeltest a", 4, 8, {"zel"}},
      {"one byte of text: argument 0 empty", "zeltest a", 1, 8, {""}},
      {"list full", "a b c d", 64, 3, {"a", "b"}},
      {"two-byte character that does not fit whole is dropped",
       "zel a\x81\x5C", 7, 8, {"zel", "a"}},
  };
  // No row's line contains this byte and it is not zero, so a copied byte or a terminator written
  // past the end changes it.
  const char marker = '\x5A';
  const int markerBytes = 16;
  for (const Row &row : rows) {
    // The splitter is told only textSize, while the vector is 16 bytes longer, so a small overrun
    // lands in the markers and is seen there instead of damaging other memory.
    std::vector<char> text(row.textSize + markerBytes, marker);
    // The filler is the address of the last marker byte: it is neither null nor a place where an
    // argument may start, so any write to a spare entry shows. The vector text must not be resized
    // after this, or these pointers would dangle.
    std::vector<char *> list(row.listSize + markerBytes, &text.back());
    int count = SplitArguments(row.line.c_str(), StandInLeadByte, text.data(),
                               row.textSize, list.data(), row.listSize);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) got.push_back(list[i]);
    EXPECT_EQ(row.expected, got) << row.reason << "\n  line:     "
                                 << Shown(row.line) << "\n  expected: "
                                 << Shown(row.expected) << "\n  got:      "
                                 << Shown(got);
    // Fatal, because list[count] is read next: the null needs an entry of its own, so count has to
    // stay below listSize.
    ASSERT_LT(count, row.listSize) << row.reason;
    EXPECT_EQ(nullptr, list[count]) << row.reason << ": no null after the last";
    for (int i = row.textSize; i < (int)text.size(); ++i)
      EXPECT_EQ(marker, text[i]) << row.reason << ": text byte " << i << " written";
    for (int i = row.listSize; i < (int)list.size(); ++i)
      EXPECT_EQ(&text.back(), list[i]) << row.reason << ": list entry " << i << " written";
  }
}

// The global buffers hold the largest line Windows passes, and a longer line
// is cut at that length.
TEST(CommandLine, LongestLinesFitTheGlobalBuffers) {
  std::string longWord(CommandLineLimit + 5000, 'a');
  std::vector<std::string> got = Split(longWord);
  // Fatal, since got[0] is read on the next line.
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(std::string(CommandLineLimit, 'a'), got[0]) << "argument 0 cut at the limit";

  // "a a a ...": the most arguments a line can hold, every one kept.
  std::string manyWords;
  while ((int)manyWords.size() < CommandLineLimit + 100) manyWords += "a ";
  got = Split(manyWords);
  // Words start at offsets 0, 2, 4 and so on, so a limit of 7 would give "a a a a", four words,
  // and (7 + 1) / 2 is 4.
  EXPECT_EQ((CommandLineLimit + 1) / 2, (int)got.size());
  EXPECT_EQ((CommandLineLimit + 1) / 2, ArgumentCount);
  EXPECT_LE(ArgumentCount, ArgumentCountLimit);
  // Reports only the arguments that differ, with their index, rather than printing the whole list.
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != "a") ADD_FAILURE() << "argument " << i << ": " << Shown(got[i]);

  // " \"\" \"\" ...": empty arguments cost the most zeros per byte of line.
  std::string emptyWords = " ";
  while ((int)emptyWords.size() < CommandLineLimit) emptyWords += "\"\" ";
  got = Split(emptyWords);
  // The leading blank makes argument 0 empty, and the pairs start at offsets 1, 4, 7 and so on.
  // With a limit of 8 the cut line holds two pairs and a lone quote at offset 7: (8 + 1) / 3 is 3,
  // and argument 0 makes 4.
  EXPECT_EQ(1 + (CommandLineLimit + 1) / 3, (int)got.size())
      << "argument 0, then one per pair of quotes; a lone quote at the cut opens one more";

  // A lead byte as the last byte before the cut is taken alone.
  std::string cutCharacter = "zeltest " + std::string(CommandLineLimit - 9, 'b') + "\x81\x5C\"";
  // "zeltest " is 8 bytes and the b's are CommandLineLimit - 9, so \x81 is the last byte kept,
  // while its second byte and the quote fall past the cut.
  got = Split(cutCharacter);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(std::string(CommandLineLimit - 9, 'b') + "\x81", got[1]);
}

struct AddressRow {
  const char *reason;
  std::string line;
  uint16_t expected;
};

// "zeltest" and a blank, an argument of two-byte characters, then tail,
// the whole line `length` bytes long. A line of 32,767 characters, all of
// them two-byte, is twice as long in bytes.
std::string LongTwoByteLine(size_t length, const std::string &tail) {
  // Pairs are added while a whole one still fits before the tail. For 40000 bytes and the 10-byte
  // tail " addr D400", 39982 bytes remain after "zeltest ", which is 19991 pairs.
  std::string line = "zeltest ";
  while (line.size() + 2 + tail.size() <= length) line += "\x82\xA0";
  // Fills the single byte left when the space between start and tail is odd, so the tail ends
  // exactly at length.
  if (line.size() + tail.size() < length) line += 'x';
  return line + tail;
}

TEST(CommandLine, AddressOptionSetsStartAddress) {
  // In "addr addr D000" the first addr reads the second as its value, 0xADD0, and the second then
  // sets 0xD000. In the last row the five bytes past the limit are " D400", so addr becomes the
  // last argument and the address stays as it was.
  static const AddressRow rows[] = {
      {"no arguments", "zeltest", 0xC800},
      {"upper-case keyword", "zeltest ADDR d000", 0xD000},
      {"mixed-case keyword", "zeltest Addr D000", 0xD000},
      {"two digits are the high-order digits", "zeltest addr c8", 0xC800},
      {"12 gives 0x1200", "zeltest addr 12", 0x1200},
      {"characters after the fourth are ignored", "zeltest addr 12345", 0x1234},
      {"non-hex positions count 0", "zeltest addr xyz1", 0x0001},
      {"largest address", "zeltest addr ffff", 0xFFFF},
      {"the last addr wins", "zeltest addr C800 addr D000", 0xD000},
      {"the value after addr is examined as a keyword too",
       "zeltest addr addr D000", 0xD000},
      {"addr taken as the value of addr", "zeltest addr addr", 0xADD0},
      {"addr as the last argument", "zeltest addr", 0xC800},
      {"addr last after a value", "zeltest D000 addr", 0xC800},
      {"addr=D000 is not the keyword", "zeltest addr=D000", 0xC800},
      {"-addr is not the keyword", "zeltest -addr D000", 0xC800},
      {"the whole argument must be addr", "zeltest addrx D000", 0xC800},
      {"a shorter word is not addr", "zeltest add D000", 0xC800},
      {"empty value gives 0", "zeltest addr \"\"", 0x0000},
      {"addr D000 in one pair of quotes is one argument", "zeltest \"addr D000\"", 0xC800},
      {"quotes are dropped before the comparison", "zeltest \"addr\" D000", 0xD000},
      {"argument 0 is never the keyword", "addr D000", 0xC800},
      {"tab as separator", "zeltest\taddr\tD000", 0xD000},
      {"addr past the first 32,767 bytes of a line of two-byte characters",
       LongTwoByteLine(40000, " addr D400"), 0xD400},
      {"addr at the very end of the longest line",
       LongTwoByteLine(CommandLineLimit, " addr D400"), 0xD400},
      {"a longer line is cut: the addr at its end loses its value",
       LongTwoByteLine(CommandLineLimit + 5, " addr D400"), 0xC800},
  };
  for (const AddressRow &row : rows) {
    // StartAddress is global and keeps its value between rows; without this, a row where no addr
    // applies would see the address of the row before.
    StartAddress = 0xC800;
    SplitCommandLine(row.line.c_str(), ProgramPath, StandInLeadByte);
    // Must follow the split, which fills the count and list passed here.
    ReadAddressOption(ArgumentCount, ArgumentList);
    EXPECT_EQ(row.expected, StartAddress)
        << row.reason << "\n  line: " << Shown(row.line) << std::hex
        << "\n  expected: 0x" << row.expected << "\n  got:      0x" << StartAddress;
  }
}

TEST(CommandLine, HexDigitValue) {
  struct Row {
    char character;
    int expected;
  };
  // The characters / : @ G ` and g lie just outside the digit and letter ranges. 0xB0, 0xB9, 0xC1
  // and 0xE1 are 0, 9, A and a with the top bit set, so a reader that masks or drops that bit
  // fails.
  static const Row rows[] = {
      {'0', 0},    {'9', 9},    {'A', 10},   {'F', 15},   {'a', 10},
      {'f', 15},   {'G', 0},    {'g', 0},    {'/', 0},    {':', 0},
      {'@', 0},    {'`', 0},    {' ', 0},    {'\0', 0},   {'\x7F', 0},
      {'\xB0', 0}, {'\xB9', 0}, {'\xC1', 0}, {'\xE1', 0}, {'\xFF', 0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.expected, HexDigitValue(row.character))
        << "character 0x" << std::hex << (int)(unsigned char)row.character;
}

// Each row through both readers: HexAddressOf gives the address and
// leaves StartAddress alone; ParseHexAddress sets StartAddress to it.
TEST(CommandLine, ParseHexAddress) {
  struct Row {
    const char *reason;
    std::string text;  // may hold bytes after a zero, which must not count
    uint16_t expected;
  };
  // Digits fill the number from the top and missing places count 0, so "12" gives 0x1200; a
  // non-hex character keeps its place, so "1g2h" gives 0x1020. In the last row the literal is
  // divided before the 2, which would otherwise belong to the hex escape.
  static const Row rows[] = {
      {"four digits", "C800", 0xC800},
      {"lower case", "d000", 0xD000},
      {"mixed case", "FfFf", 0xFFFF},
      {"one digit is the highest", "1", 0x1000},
      {"two digits", "12", 0x1200},
      {"empty text", "", 0x0000},
      {"fifth character ignored", "12345", 0x1234},
      {"non-hex positions count 0", "1g2h", 0x1020},
      {"non-hex then hex", "xyz1", 0x0001},
      {"letters of a keyword", "addr", 0xADD0},
      {"nothing after the zero is read", std::string("1\0FFF", 5), 0x1000},
      {"bytes above 127 count 0", "\xC1\xB1" "2\xE1", 0x0020},
  };
  for (const Row &row : rows) {
    // No row expects this value, so both a stray write by HexAddressOf and a missing write by
    // ParseHexAddress are noticed.
    StartAddress = 0x5A5A;
    uint16_t pure = HexAddressOf(row.text.c_str());
    EXPECT_EQ(row.expected, pure)
        << row.reason << " (HexAddressOf)\n  text: " << Shown(row.text) << std::hex
        << "\n  expected: 0x" << row.expected << "\n  got:      0x" << pure;
    // Has to come before the ParseHexAddress call, which overwrites StartAddress.
    EXPECT_EQ(0x5A5A, StartAddress) << row.reason << ": HexAddressOf changed StartAddress";
    ParseHexAddress(row.text.c_str());
    EXPECT_EQ(row.expected, StartAddress)
        << row.reason << " (ParseHexAddress)\n  text: " << Shown(row.text) << std::hex
        << "\n  expected: 0x" << row.expected << "\n  got:      0x" << StartAddress;
  }
}

}  // namespace
