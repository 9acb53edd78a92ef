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

bool WriteTranscript(const std::string &path, const std::vector<std::string> &lines,
                     std::string &problem) {
  FILE *file = fopen(path.c_str(), "wb");
  int error = file == nullptr ? errno : 0;
  if (file != nullptr) {
    for (const std::string &line : lines) {
      fwrite(line.data(), 1, line.size(), file);
      fputs(ZEL_LINE_END, file);
    }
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
  size_t star = expected.find(EXPECT_ANY_TEXT);
  if (star == std::string::npos) return expected == actual;
  size_t last = expected.rfind(EXPECT_ANY_TEXT);
  size_t tail = expected.size() - (last + AnyTextBytes);  // the part after the last
  if (star + tail > actual.size()) return false;          // head and tail would overlap
  if (actual.compare(0, star, expected, 0, star) != 0) return false;
  size_t end = actual.size() - tail;  // where the tail must begin
  if (actual.compare(end, tail, expected, last + AnyTextBytes, tail) != 0) return false;
  size_t at = star;  // in actual: where the next part may begin
  for (size_t piece = star + AnyTextBytes; piece < last;) {
    size_t next = expected.find(EXPECT_ANY_TEXT, piece);
    size_t length = next - piece;
    size_t found = actual.find(expected.data() + piece, at, length);
    if (found == std::string::npos || found + length > end) return false;
    at = found + length;
    piece = next + AnyTextBytes;
  }
  return true;
}
