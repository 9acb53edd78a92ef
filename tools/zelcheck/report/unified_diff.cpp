#include "unified_diff.h"

#include <algorithm>

namespace {

// One step of the edit script: a line kept (' '), removed ('-') or added
// ('+'), with the count of old and new lines before it.
struct EditStep {
  char Kind;
  const std::string *Line;
  size_t OldBefore;
  size_t NewBefore;
};

// Longest common subsequence lengths of every pair of suffixes; walking it
// from the front removes before it adds within one change.
bool SameLine(const std::string &a, const std::string &b) { return a == b; }

std::vector<EditStep> EditScript(const std::vector<std::string> &a,
                                 const std::vector<std::string> &b, LineMatch same) {
  size_t n = a.size(), m = b.size();
  std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = same(a[i], b[j]) ? common[i + 1][j + 1] + 1
                                  : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<EditStep> steps;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && same(a[i], b[j])) {
      steps.push_back({' ', &b[j], i, j});
      ++i, ++j;
    } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
      steps.push_back({'-', &a[i], i, j});
      ++i;
    } else {
      steps.push_back({'+', &b[j], i, j});
      ++j;
    }
  }
  return steps;
}

// "start,count" in the usual form: ",1" left out; an empty range names
// the line before it.
std::string Range(size_t before, size_t count) {
  if (count == 0) return std::to_string(before) + ",0";
  std::string text = std::to_string(before + 1);
  if (count != 1) text += "," + std::to_string(count);
  return text;
}

std::string Hunk(const std::vector<EditStep> &steps, size_t first, size_t last) {
  size_t oldCount = 0, newCount = 0;
  std::string body;
  for (size_t k = first; k < last; ++k) {
    if (steps[k].Kind != '+') ++oldCount;
    if (steps[k].Kind != '-') ++newCount;
    body += steps[k].Kind + ShowLineEnd(*steps[k].Line) + "\n";
  }
  return "@@ -" + Range(steps[first].OldBefore, oldCount) + " +" +
         Range(steps[first].NewBefore, newCount) + " @@\n" + body;
}

}  // namespace

std::string ShowLineEnd(const std::string &line) {
  size_t end = line.find_last_not_of(" \t") + 1;  // npos + 1 is 0: all blank
  size_t blanks = line.size() - end;
  if (blanks == 0) return line;
  bool tabs = line.find('\t', end) != std::string::npos;
  return line.substr(0, end) + "[" + std::to_string(blanks) +
         (tabs ? (blanks == 1 ? " blank or tab" : " blanks or tabs")
               : (blanks == 1 ? " blank" : " blanks")) +
         " at the end]";
}

std::string UnifiedDiff(const std::vector<std::string> &oldLines,
                        const std::vector<std::string> &newLines,
                        const std::string &oldName, const std::string &newName,
                        int context, LineMatch match) {
  std::vector<EditStep> steps = EditScript(oldLines, newLines, match ? match : SameLine);
  std::vector<size_t> changes;
  for (size_t k = 0; k < steps.size(); ++k)
    if (steps[k].Kind != ' ') changes.push_back(k);
  if (changes.empty()) return "";

  size_t around = context < 0 ? 0 : (size_t)context;
  std::string text = "--- " + oldName + "\n+++ " + newName + "\n";
  size_t c = 0;
  while (c < changes.size()) {
    size_t first = changes[c] > around ? changes[c] - around : 0;
    size_t lastChange = changes[c];
    // Changes whose context would touch or overlap join one hunk.
    while (c + 1 < changes.size() && changes[c + 1] - lastChange <= 2 * around + 1)
      lastChange = changes[++c];
    size_t last = std::min(steps.size(), lastChange + around + 1);
    text += Hunk(steps, first, last);
    ++c;
  }
  return text;
}
