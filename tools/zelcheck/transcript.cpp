/*
 * Reads a transcript file whole and cuts it into lines for comparison.
 */
#include "transcript.h"

#include <stdio.h>

std::vector<std::string> SplitTranscript(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The end > start test keeps an empty line from looking at the character before it. "a\r\n\nb"
    // gives "a", "" and "b".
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
  // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before fclose. On failure lines stays untouched.
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return false;
  lines = SplitTranscript(text);
  return true;
}
