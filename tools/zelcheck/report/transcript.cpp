#include "transcript.h"

#include <stdio.h>

#include "sim_text.h"

std::vector<std::string> SplitTranscript(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool ReadTranscript(const std::string &path, std::vector<std::string> &lines) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return false;
  lines = SplitTranscript(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return true;
}

bool WriteTranscript(const std::string &path, const std::vector<std::string> &lines) {
  FILE *file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  for (const std::string &line : lines) {
    fwrite(line.data(), 1, line.size(), file);
    fputs(ZEL_LINE_END, file);
  }
  bool failed = ferror(file) != 0;
  return fclose(file) == 0 && !failed;
}

// Matches expected from piece onwards against actual from at onwards: the
// literal text up to the next wildcard, then the rest, trying every place
// the wildcard may end.
static bool MatchFrom(const std::string &expected, size_t piece, const std::string &actual,
                      size_t at) {
  size_t star = expected.find(EXPECT_ANY_TEXT, piece);
  size_t literal = (star == std::string::npos ? expected.size() : star) - piece;
  if (actual.compare(at, literal, expected, piece, literal) != 0) return false;
  at += literal;
  if (star == std::string::npos) return at == actual.size();
  size_t next = star + sizeof EXPECT_ANY_TEXT - 1;
  for (size_t end = at; end <= actual.size(); ++end)
    if (MatchFrom(expected, next, actual, end)) return true;
  return false;
}

bool ExpectedLineMatches(const std::string &expected, const std::string &actual) {
  return MatchFrom(expected, 0, actual, 0);
}
