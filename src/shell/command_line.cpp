#include "shell/command_line.h"

#include <stddef.h>

#include "test/card_search.h"

int ArgumentCount;
char *ArgumentList[ArgumentCountLimit + 1];
char ArgumentText[ArgumentTextSize];

// How a command line is split into arguments. The rules are our own, fixed
// here, because the C runtime's splitting differs between its versions:
//
// 1. An empty line stands for the full path of the program file, which is
//    then split like any other line.
// 2. Argument 0 is the program name. When the line begins with a double
//    quote it runs to the next double quote or the end of the line, quotes
//    dropped, and splitting goes on right after the closing quote; otherwise
//    it runs to the first space or tab. A backslash means nothing in it.
// 3. The other arguments are set apart by runs of spaces and tabs. A double
//    quote opens or closes a quoted part and is dropped; in a quoted part
//    spaces and tabs belong to the argument, and two double quotes in a row
//    give one literal double quote and end the quoted part.
// 4. Backslashes are literal except right before a double quote: 2n of them
//    and the quote give n backslashes, the quote acting as in rule 3; 2n+1
//    of them and the quote give n backslashes and a literal quote, and the
//    quoted part stays as it was.
// 5. A two-byte character of the code page is taken whole: its second byte
//    is never a quote, a backslash or a blank. A lead byte that is the last
//    byte of the line is taken alone.
//
// Only the first CommandLineLimit bytes of a line are read; the rest is cut.

// The buffers being filled and how much of them is used. Once something
// does not fit, Full is set and nothing more is written.
struct ArgumentWriter {
  char *Text;
  int TextSize;
  int TextUsed;  // bytes of Text used, the current argument's zero excluded
  char **List;
  int ListSize;
  int Count;
  int Full;
};

// Returns the byte at index, or 0 at and past the end of the readable line;
// requires every byte before index to be nonzero.
static unsigned char ByteAt(const char *line, int index) {
  return index < CommandLineLimit ? (unsigned char)line[index] : 0;
}

static int IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

// Starts a new, empty argument when both buffers have room for it.
static void BeginArgument(ArgumentWriter *writer) {
  if (writer->Full) return;
  if (writer->Count >= writer->ListSize - 1 ||
      writer->TextUsed >= writer->TextSize) {
    writer->Full = 1;
    return;
  }
  writer->List[writer->Count++] = writer->Text + writer->TextUsed;
  writer->Text[writer->TextUsed] = 0;
}

// Appends length bytes (1 or 2, one character) to the current argument,
// keeping it zero-terminated; a character that does not fit whole is dropped.
static void AppendBytes(ArgumentWriter *writer, const unsigned char *bytes,
                        int length) {
  if (writer->Full) return;
  if (writer->TextUsed + length >= writer->TextSize) {
    writer->Full = 1;
    return;
  }
  for (int i = 0; i < length; ++i)
    writer->Text[writer->TextUsed++] = (char)bytes[i];
  writer->Text[writer->TextUsed] = 0;
}

static void AppendByte(ArgumentWriter *writer, unsigned char byte) {
  AppendBytes(writer, &byte, 1);
}

static void EndArgument(ArgumentWriter *writer) {
  if (!writer->Full) ++writer->TextUsed;  // keep the argument's zero
}

// Copies the character at index, two bytes for a two-byte character;
// returns the index after it.
static int CopyCharacter(const char *line, int index, LeadByteTest isLeadByte,
                         ArgumentWriter *writer) {
  unsigned char bytes[2] = {ByteAt(line, index), 0};
  if (isLeadByte(bytes[0])) {
    bytes[1] = ByteAt(line, index + 1);
    if (bytes[1] != 0) {
      AppendBytes(writer, bytes, 2);
      return index + 2;
    }
  }
  AppendByte(writer, bytes[0]);
  return index + 1;
}

// Reads argument 0 (rule 2); returns the index where splitting goes on.
static int ReadProgramName(const char *line, LeadByteTest isLeadByte,
                           ArgumentWriter *writer) {
  int quoted = ByteAt(line, 0) == '"';
  int index = quoted ? 1 : 0;
  BeginArgument(writer);
  for (;;) {
    unsigned char byte = ByteAt(line, index);
    if (byte == 0 || (quoted ? byte == '"' : IsBlank(byte))) break;
    index = CopyCharacter(line, index, isLeadByte, writer);
  }
  EndArgument(writer);
  if (quoted && ByteAt(line, index) == '"') ++index;
  return index;
}

// Copies the run of backslashes at index (rule 4); returns the index after
// the run, or after the quote when the quote it precedes is literal.
static int CopyBackslashes(const char *line, int index,
                           ArgumentWriter *writer) {
  int count = 0;
  while (ByteAt(line, index + count) == '\\') ++count;
  int beforeQuote = ByteAt(line, index + count) == '"';
  int kept = beforeQuote ? count / 2 : count;
  for (int i = 0; i < kept; ++i) AppendByte(writer, '\\');
  if (beforeQuote && count % 2 == 1) {
    AppendByte(writer, '"');
    return index + count + 1;
  }
  return index + count;
}

// Handles the double quote at index (rule 3); returns the index after it.
static int ReadQuote(const char *line, int index, int *quoted,
                     ArgumentWriter *writer) {
  if (*quoted && ByteAt(line, index + 1) == '"') {
    AppendByte(writer, '"');
    *quoted = 0;
    return index + 2;
  }
  *quoted = !*quoted;
  return index + 1;
}

// Reads one argument after argument 0 (rules 3 to 5), starting at a byte
// that is not a blank; returns the index after it.
static int ReadArgument(const char *line, int index, LeadByteTest isLeadByte,
                        ArgumentWriter *writer) {
  int quoted = 0;
  BeginArgument(writer);
  for (;;) {
    unsigned char byte = ByteAt(line, index);
    if (byte == 0 || (!quoted && IsBlank(byte))) break;
    if (byte == '\\')
      index = CopyBackslashes(line, index, writer);
    else if (byte == '"')
      index = ReadQuote(line, index, &quoted, writer);
    else
      index = CopyCharacter(line, index, isLeadByte, writer);
  }
  EndArgument(writer);
  return index;
}

int SplitArguments(const char *line, LeadByteTest isLeadByte, char *text,
                   int textSize, char **list, int listSize) {
  ArgumentWriter writer = {text, textSize, 0, list, listSize, 0, 0};
  int index = ReadProgramName(line, isLeadByte, &writer);
  for (;;) {
    while (IsBlank(ByteAt(line, index))) ++index;
    if (ByteAt(line, index) == 0) break;
    index = ReadArgument(line, index, isLeadByte, &writer);
  }
  list[writer.Count] = NULL;
  return writer.Count;
}

void SplitCommandLine(const char *line, const char *programPath,
                      LeadByteTest isLeadByte) {
  const char *source = line[0] == 0 ? programPath : line;
  ArgumentCount = SplitArguments(source, isLeadByte, ArgumentText,
                                 ArgumentTextSize, ArgumentList,
                                 ArgumentCountLimit + 1);
}

// Only A-Z change; every other byte stays as it is.
static char LowerCaseLetter(char character) {
  return character >= 'A' && character <= 'Z'
             ? (char)(character - 'A' + 'a')
             : character;
}

// Returns 1 when the whole argument is "addr" in any letter case.
static int IsAddressKeyword(const char *argument) {
  static const char keyword[] = "addr";
  for (int i = 0;; ++i) {
    if (LowerCaseLetter(argument[i]) != keyword[i]) return 0;
    if (keyword[i] == 0) return 1;
  }
}

void ReadAddressOption(int count, char *const *list) {
  for (int i = 1; i < count; ++i)
    if (IsAddressKeyword(list[i]) && i + 1 < count) ParseHexAddress(list[i + 1]);
}

uint16_t HexAddressOf(const char *text) {
  static const uint16_t weights[4] = {4096, 256, 16, 1};
  uint16_t address = 0;
  for (int i = 0; i < 4 && text[i] != 0; ++i)
    address = (uint16_t)(address + HexDigitValue(text[i]) * weights[i]);
  return address;
}

void ParseHexAddress(const char *text) { StartAddress = HexAddressOf(text); }

int HexDigitValue(char character) {
  char upper = character >= 'a' && character <= 'z'
                   ? (char)(character - 'a' + 'A')
                   : character;
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return 0;
}
