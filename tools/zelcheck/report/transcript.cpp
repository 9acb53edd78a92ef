#include "transcript.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "sim_text.h"
#include "text_formats.h"  // Decimal

namespace {

// Finds the line of text that starts at start: its bytes are [start,
// stop), one '\r' before the '\n' left out; returns where the next begins.
size_t NextLine(const std::string &text, size_t start, size_t &stop) {
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
  return end + 1;
}

const size_t AnyTextBytes = sizeof EXPECT_ANY_TEXT - 1;
const size_t EscapeBytes = 5;  // {xHH}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns the byte of the escape {xHH} at text[at], or -1 when there is none.
int EscapeAt(const std::string &text, size_t at) {
  if (text.size() - at < EscapeBytes || text[at] != '{' || text[at + 1] != 'x' ||
      text[at + 4] != '}')
    return -1;
  int high = HexValue(text[at + 2]), low = HexValue(text[at + 3]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool IsAnyTextAt(const std::string &text, size_t at) {
  return text.compare(at, AnyTextBytes, EXPECT_ANY_TEXT) == 0;
}

// The literal parts of an expected line between its wildcards, escapes
// read: "a{*}b{x0D}" gives "a" and "b\r".
std::vector<std::string> LiteralParts(const std::string &expected) {
  std::vector<std::string> parts(1);
  for (size_t at = 0; at < expected.size();) {
    int escaped = EscapeAt(expected, at);
    if (IsAnyTextAt(expected, at)) {
      parts.push_back(std::string());
      at += AnyTextBytes;
    } else if (escaped >= 0) {
      parts.back() += (char)escaped;
      at += EscapeBytes;
    } else {
      parts.back() += expected[at++];
    }
  }
  return parts;
}

bool IsPlainByte(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// Returns a reason to refuse text, an expectation file's whole text, as
// not one byte per character: a UTF-16 byte-order mark; "" for none.
std::string Utf16Mark(const std::string &text) {
  if (text.compare(0, 2, "\xFF\xFE") == 0) return "FF FE";
  if (text.compare(0, 2, "\xFE\xFF") == 0) return "FE FF";
  return "";
}

}  // namespace

std::vector<std::string> SplitTranscript(const std::string &text) {
  std::vector<std::string> lines;
  size_t stop;
  for (size_t start = 0; start < text.size(); start = NextLine(text, start, stop)) {
    NextLine(text, start, stop);
    lines.push_back(text.substr(start, stop - start));
  }
  return lines;
}

bool ReadExpectationText(const std::string &text, const std::string &name,
                         std::vector<std::string> &lines, std::string &problem) {
  lines.clear();
  std::string mark = Utf16Mark(text);
  if (!mark.empty()) {
    problem = name + " is UTF-16 text (it starts " + mark +
              "): save it as ANSI text, or write it with --write-expect";
    return false;
  }
  size_t emptyLines = 0, number = 0, stop, next;
  // Empty lines are counted, and kept only once a line with text follows.
  for (size_t start = 0; start < text.size(); start = next) {
    next = NextLine(text, start, stop);
    ++number;
    if (stop - start > ExpectationMaxLineBytes) {
      problem = "line " + Decimal(number) + " of " + name + " holds more than " +
                Decimal(ExpectationMaxLineBytes) + " bytes";
      lines.clear();
      return false;
    }
    if (memchr(text.data() + start, 0, stop - start) != nullptr) {
      problem = "line " + Decimal(number) + " of " + name +
                " holds a zero byte (UTF-16 text?): write it as {x00}, or the file with "
                "--write-expect";
      lines.clear();
      return false;
    }
    if (stop == start) {
      ++emptyLines;
      continue;
    }
    if (lines.size() + emptyLines >= ExpectationMaxLines) {
      problem = name + " holds more than " + Decimal(ExpectationMaxLines) + " lines";
      lines.clear();
      return false;
    }
    for (; emptyLines > 0; --emptyLines) lines.push_back(std::string());
    lines.push_back(text.substr(start, stop - start));
  }
  return true;
}

bool ReadExpectationFile(const std::string &path, std::vector<std::string> &lines,
                         std::string &problem) {
  std::string name = "the expectation file " + path;
  FILE *file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    problem = "cannot read " + name + ": " + strerror(errno);
    return false;
  }
  // One byte past the bound tells a file that is too large.
  std::string text;
  char block[4096];
  size_t got;
  while (text.size() <= ExpectationMaxBytes && (got = fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  int error = ferror(file) != 0 ? errno : 0;
  fclose(file);
  if (error != 0) {
    problem = "cannot read " + name + ": " + strerror(error);
    return false;
  }
  if (text.size() > ExpectationMaxBytes) {
    problem = name + " holds more than " + Decimal(ExpectationMaxBytes) + " bytes";
    return false;
  }
  return ReadExpectationText(text, name, lines, problem);
}

std::string ExpectationLineText(const std::string &line) {
  std::string text;
  for (size_t at = 0; at < line.size(); ++at) {
    unsigned char byte = (unsigned char)line[at];
    bool readsAsMore = byte == '{' && (IsAnyTextAt(line, at) || EscapeAt(line, at) >= 0);
    if (IsPlainByte(byte) && !readsAsMore) {
      text += (char)byte;
      continue;
    }
    char escape[8];
    snprintf(escape, sizeof escape, "{x%02X}", byte);
    text += escape;
  }
  return text;
}

std::string ExpectationFileText(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += ExpectationLineText(line) + ZEL_LINE_END;
  return text;
}

bool WriteTranscript(const std::string &path, const std::vector<std::string> &lines,
                     std::string &problem) {
  FILE *file = fopen(path.c_str(), "wb");
  int error = file == nullptr ? errno : 0;
  if (file != nullptr) {
    std::string text = ExpectationFileText(lines);
    fwrite(text.data(), 1, text.size(), file);
    if (ferror(file) != 0) error = errno;
    if (fclose(file) != 0 && error == 0) error = errno;
  }
  if (error == 0) return true;
  problem = "cannot write the expectation file " + path + ": " + strerror(error);
  return false;
}

// Wildcards that stand for any text never need to be tried at more than
// one place: the literal part before the first must begin the line, the
// part after the last must end it, and each part between them may take its
// first place after the part before (a later place leaves less room for
// the rest and gains nothing). Each part is looked for once.
bool ExpectedLineMatches(const std::string &expected, const std::string &actual) {
  if (expected.find('{') == std::string::npos) return expected == actual;
  std::vector<std::string> parts = LiteralParts(expected);
  if (parts.size() == 1) return parts[0] == actual;
  const std::string &head = parts.front(), &tail = parts.back();
  if (head.size() + tail.size() > actual.size()) return false;  // they would overlap
  if (actual.compare(0, head.size(), head) != 0) return false;
  size_t end = actual.size() - tail.size();  // where the tail must begin
  if (actual.compare(end, tail.size(), tail) != 0) return false;
  size_t at = head.size();  // in actual: where the next part may begin
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    size_t found = actual.find(parts[i], at);
    if (found == std::string::npos || found + parts[i].size() > end) return false;
    at = found + parts[i].size();
  }
  return true;
}
