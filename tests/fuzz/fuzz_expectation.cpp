// Fuzz target: zelcheck's reader of expectation files (--expect) and the
// {*} matcher, against small models of both.
//
// Input: the expectation file's text up to the first zero byte, then the
// report lines (split at '\n'); without a zero, no report lines.
//
// Checked on every input:
// - no read or write past any buffer (AddressSanitizer);
// - the reader takes the text exactly when a model does (lines split at
//   '\n', one '\r' before it or at the end dropped, empty lines at the end
//   left out, at most ExpectationMaxLines lines of at most
//   ExpectationMaxLineBytes), and gives the model's lines, or names the
//   first bound the model meets;
// - each expected line against each report line (up to 16 of each): the
//   matcher agrees with a table of which prefix of the pattern matches
//   which prefix of the line (no wildcard tried at each place), and each
//   report line written as an expectation matches itself;
// - the diff of the two is empty exactly when the lists have the same
//   length and each line matches its counterpart.
// A matcher or reader whose cost blows up is caught by the run's time
// limit per input (-timeout, in the CTest command).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "transcript.h"
#include "unified_diff.h"

namespace {

typedef std::vector<std::string> Lines;

void Fail(const char *what, const std::string &detail) {
  fprintf(stderr, "fuzz_expectation: %s: %s\n", what, detail.c_str());
  abort();
}

// The model's split: at '\n', one '\r' before it dropped; a final '\n'
// closes the last line, and a last line without one loses a final '\r' too.
Lines ModelSplit(const std::string &text) {
  Lines lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      line += text[i];
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!text.empty() && text.back() != '\n') lines.push_back(line);
  return lines;
}

// What the model makes of a file: its lines, or the message of the first
// bound met, line by line: a line too long, or the first line with text
// past the most lines (so empty lines at the end never count).
bool ModelRead(const std::string &text, Lines &kept, std::string &problem) {
  std::string start = text.substr(0, 2);
  if (start == "\xFF\xFE" || start == "\xFE\xFF") {  // a UTF-16 byte-order mark
    problem = std::string("F is UTF-16 text (it starts ") +
              (start == "\xFF\xFE" ? "FF FE" : "FE FF") +
              "): save it as ANSI text, or write it with --write-expect";
    return false;
  }
  Lines all = ModelSplit(text);
  size_t used = all.size();
  while (used > 0 && all[used - 1].empty()) --used;  // empty lines at the end
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].size() > ExpectationMaxLineBytes) {
      problem = "line " + std::to_string(i + 1) + " of F holds more than " +
                std::to_string(ExpectationMaxLineBytes) + " bytes";
      return false;
    }
    if (!all[i].empty() && i + 1 > ExpectationMaxLines) {
      problem = "F holds more than " + std::to_string(ExpectationMaxLines) + " lines";
      return false;
    }
  }
  kept.assign(all.begin(), all.begin() + used);
  return true;
}

// The byte of an escape {xHH} at expected[i], or -1.
int ModelEscape(const std::string &expected, size_t i) {
  if (i + 5 > expected.size() || expected.compare(i, 2, "{x") != 0 || expected[i + 4] != '}')
    return -1;
  std::string hex = expected.substr(i + 2, 2);
  if (hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return -1;
  return (int)strtol(hex.c_str(), nullptr, 16);
}

// The model's matcher: the pattern as tokens (a byte, or -1 for {*} where
// one begins, scanning from the left; {xHH} the byte HH), then which
// prefixes match which.
bool ModelMatches(const std::string &expected, const std::string &actual) {
  std::vector<int> tokens;
  for (size_t i = 0; i < expected.size();) {
    if (expected.compare(i, 3, "{*}") == 0) {
      tokens.push_back(-1);
      i += 3;
    } else if (ModelEscape(expected, i) >= 0) {
      tokens.push_back(ModelEscape(expected, i));
      i += 5;
    } else {
      tokens.push_back((unsigned char)expected[i++]);
    }
  }
  // row[j]: the tokens so far match the first j bytes of actual.
  std::vector<char> row(actual.size() + 1, 0), next(actual.size() + 1);
  row[0] = 1;
  for (int token : tokens) {
    for (size_t j = 0; j <= actual.size(); ++j) {
      if (token < 0)
        next[j] = row[j] || (j > 0 && next[j - 1]);
      else
        next[j] = j > 0 && row[j - 1] && (unsigned char)actual[j - 1] == token;
    }
    row.swap(next);
  }
  return row[actual.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  std::string input(bytes, size);
  size_t zero = input.find('\0');
  std::string file = input.substr(0, zero);
  Lines report;
  if (zero != std::string::npos) report = ModelSplit(input.substr(zero + 1));

  Lines expected, modelLines;
  std::string problem, modelProblem;
  bool read = ReadExpectationText(file, "F", expected, problem);
  bool modelRead = ModelRead(file, modelLines, modelProblem);
  if (read != modelRead || problem != (read ? std::string() : modelProblem))
    Fail("reader and model differ", "got \"" + problem + "\", the model \"" + modelProblem + "\"");
  if (!read) {
    if (!expected.empty()) Fail("lines kept by a refused file", problem);
    expected = ModelSplit(file);  // the matcher gets the lines anyway
  } else if (expected != modelLines) {
    Fail("lines differ from the model's", file);
  }

  for (const std::string &line : report)
    if (!ExpectedLineMatches(ExpectationLineText(line), line))
      Fail("a line written as an expectation does not match itself", line);

  size_t shown = expected.size() < 16 ? expected.size() : 16;
  size_t against = report.size() < 16 ? report.size() : 16;
  for (size_t i = 0; i < shown; ++i)
    for (size_t j = 0; j < against; ++j)
      if (ExpectedLineMatches(expected[i], report[j]) != ModelMatches(expected[i], report[j]))
        Fail("matcher and model differ", "\"" + expected[i] + "\" against \"" + report[j] + "\"");

  Lines first(expected.begin(), expected.begin() + shown);
  Lines second(report.begin(), report.begin() + against);
  bool same = first.size() == second.size();
  for (size_t i = 0; same && i < first.size(); ++i)
    same = ModelMatches(first[i], second[i]);
  if (UnifiedDiff(first, second, "expected", "actual", DiffContextLines, ExpectedLineMatches)
          .empty() != same)
    Fail("diff and line-by-line match differ", file);
  return 0;
}
