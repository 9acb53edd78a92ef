// Fuzz target: splitting the command line, the addr scan and ParseHexAddress,
// with a lead-byte set of the input's choosing.
//
// Input: 32 bytes of lead-byte set (bit b % 8 of byte b / 8 set: byte value
// b starts a two-byte character), a mode byte, two bytes of buffer sizes for
// a split into small buffers, the start address before the scan (16 bits),
// then the command line, up to its first zero.
// Mode 1: the line is repeated until it is longer than the longest line
// Windows passes; mode 3: that, handed over without any zero; any other
// mode: the line as given. (Long lines are slow, so they are a rare mode.)
//
// Checked on every input:
// - no read or write past any buffer (the line and every buffer have their
//   exact size, so AddressSanitizer sees an overrun);
// - the argument list is well formed: a count of at least 1 that fits the
//   list, a null after the last entry, each argument inside the text buffer
//   with its zero, after the one before;
// - the program's buffers hold every line whole: the split equals one into
//   buffers far larger than needed; a split into small buffers is a cut of
//   it (whole arguments, then a prefix of one), and whole where it fits;
// - StartAddress after the scan equals a small model of the addr rule.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "test/card_search.h"

namespace {

typedef std::vector<std::string> Arguments;

unsigned char LeadBytes[32];

int IsLeadByte(unsigned char byte) { return (LeadBytes[byte / 8] >> (byte % 8)) & 1; }

const char ProgramPath[] = "C:\\zel\\zeltest.exe";

void Fail(const char *what, const std::string &line) {
  fprintf(stderr, "command line fuzz: %s\nline (%zu bytes):", what, line.size());
  for (size_t i = 0; i < line.size() && i < 400; ++i)
    fprintf(stderr, " %02X", (unsigned char)line[i]);
  fprintf(stderr, "\n");
  abort();
}

// Checks the list against its buffers and returns the arguments.
Arguments CheckList(int count, char *const *list, int listSize, const char *text,
                    int textSize, const std::string &line) {
  if (count < 1 || count > listSize - 1) Fail("argument count outside the list", line);
  if (list[count] != nullptr) Fail("no null after the last argument", line);
  Arguments arguments;
  const char *earliest = text;
  for (int i = 0; i < count; ++i) {
    const char *argument = list[i];
    if (argument < earliest || argument >= text + textSize)
      Fail("argument outside the text buffer or before the one ahead", line);
    const void *zero = memchr(argument, 0, (size_t)(text + textSize - argument));
    if (!zero) Fail("argument without its zero in the text buffer", line);
    arguments.push_back(argument);
    earliest = (const char *)zero + 1;
  }
  return arguments;
}

// Splits into buffers of exactly the given sizes; checks and returns the list.
Arguments SplitInto(const char *source, int textSize, int listSize,
                    const std::string &line) {
  std::unique_ptr<char[]> text(new char[textSize]);
  std::unique_ptr<char *[]> list(new char *[listSize]);
  int count = SplitArguments(source, IsLeadByte, text.get(), textSize, list.get(), listSize);
  return CheckList(count, list.get(), listSize, text.get(), textSize, line);
}

// The addr rule, written plainly: only A-Z change case; four positions,
// each a hex digit or 0, those at and past the end 0.
std::string LowerAZ(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

uint16_t ModelHex(const std::string &text) {
  static const std::string digits = "0123456789abcdef";
  unsigned value = 0;
  for (size_t position = 0; position < 4; ++position) {
    size_t digit = 0;
    if (position < text.size()) {
      digit = digits.find(LowerAZ(text.substr(position, 1)));
      if (digit == std::string::npos) digit = 0;
    }
    value = value * 16 + (unsigned)digit;
  }
  return (uint16_t)value;
}

uint16_t ModelScan(uint16_t before, const Arguments &arguments) {
  uint16_t value = before;
  for (size_t i = 1; i + 1 < arguments.size(); ++i)
    if (LowerAZ(arguments[i]) == "addr") value = ModelHex(arguments[i + 1]);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const size_t header = sizeof LeadBytes + 5;
  if (size < header) return 0;
  memcpy(LeadBytes, data, sizeof LeadBytes);
  uint8_t mode = data[32];
  int smallText = 1 + data[33];        // 1 to 256 bytes
  int smallList = 2 + data[34] % 16;   // 2 to 17 entries
  uint16_t before = (uint16_t)(data[35] | data[36] << 8);
  std::string given((const char *)data + header, size - header);
  given = given.substr(0, given.find('\0'));

  // The line as the program would be handed it, in a buffer of its size.
  std::string line = given;
  bool unterminated = false;
  if ((mode == 1 || mode == 3) && !line.empty()) {
    while (line.size() <= (size_t)CommandLineLimit) line += given;
    unterminated = mode == 3;
  }
  size_t bufferSize = unterminated ? (size_t)CommandLineLimit : line.size() + 1;
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  memcpy(buffer.get(), line.data(), bufferSize < line.size() ? bufferSize : line.size());
  if (!unterminated) buffer[line.size()] = 0;

  // What is read: at most CommandLineLimit bytes; an empty line stands for
  // the program's path.
  std::string read = line.substr(0, CommandLineLimit);
  const char *source = read.empty() ? ProgramPath : buffer.get();
  if (read.empty()) read = ProgramPath;

  SplitCommandLine(buffer.get(), ProgramPath, IsLeadByte);
  Arguments split = CheckList(ArgumentCount, ArgumentList, ArgumentCountLimit + 1,
                              ArgumentText, ArgumentTextSize, read);

  int ampleText = (int)read.size() * 2 + 2;
  int ampleList = (int)read.size() + 2;
  Arguments ample = SplitInto(source, ampleText, ampleList, read);
  if (split != ample) Fail("the program's buffers cut the line", read);

  Arguments small = SplitInto(source, smallText, smallList, read);
  if (small.size() > ample.size()) Fail("a small split has more arguments", read);
  for (size_t i = 0; i + 1 < small.size(); ++i)
    if (small[i] != ample[i]) Fail("a small split changed a whole argument", read);
  const std::string &last = small.back();
  if (ample[small.size() - 1].compare(0, last.size(), last) != 0)
    Fail("a small split's last argument is not a prefix", read);
  size_t needed = 0;
  for (const std::string &argument : ample) needed += argument.size() + 1;
  if (needed <= (size_t)smallText && ample.size() <= (size_t)smallList - 1 &&
      small != ample)
    Fail("a split that fits its buffers was cut", read);

  StartAddress = before;
  ReadAddressOption(ArgumentCount, ArgumentList);
  if (StartAddress != ModelScan(before, split)) Fail("StartAddress differs from the model", read);

  // ParseHexAddress on each argument and on short texts, each in a buffer
  // of exactly its size, so a read past its zero is seen.
  for (size_t cut = 0; cut <= 5 && cut <= given.size(); ++cut) {
    std::string text = given.substr(0, cut);
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    memcpy(exact.get(), text.c_str(), text.size() + 1);
    ParseHexAddress(exact.get());
    if (StartAddress != ModelHex(text)) Fail("ParseHexAddress differs from the model", text);
  }
  for (const std::string &argument : split) {
    ParseHexAddress(argument.c_str());
    if (StartAddress != ModelHex(argument)) Fail("ParseHexAddress differs from the model", argument);
  }
  return 0;
}
