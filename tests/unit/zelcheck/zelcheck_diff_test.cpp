// The unified diff of --expect and --repeat: minimal edits, hunk ranges,
// context and where hunks join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unified_diff.h"

namespace {

// Runs UnifiedDiff on pairs of line lists and compares the whole returned text, so the name lines,
// hunk ranges and order of lines are all held byte for byte. Numbered builds lists whose lines
// carry their own numbers, which lets a range in a hunk header be checked by eye against the lines
// below it. The first test uses the default names and context, the second passes its own.
typedef std::vector<std::string> Lines;

// "L1".."Ln", with the lines at the given numbers replaced by "Xk".
Lines Numbered(int count, std::vector<int> replaced = {}) {
  Lines lines;
  for (int k = 1; k <= count; ++k) {
    bool swap = false;
    // Numbers in replaced count from 1, as diff ranges do: Numbered(3, {2}) gives L1, X2, L3. A
    // number above count changes nothing.
    for (int r : replaced) swap = swap || r == k;
    lines.push_back((swap ? "X" : "L") + std::to_string(k));
  }
  return lines;
}

struct DiffCase {
  Lines Old, New;
  std::string Expected;  // after the "--- expected\n+++ actual\n" head; "" for equal
  const char *Reason;
};

const char Head[] = "--- expected\n+++ actual\n";

TEST(UnifiedDiff, MinimalEditsInUnifiedForm) {
  const DiffCase cases[] = {
      {{}, {}, "", "both empty"},
      {Numbered(11), Numbered(11), "", "equal"},
      {Numbered(11), Numbered(11, {9}),
       "@@ -6,6 +6,6 @@\n L6\n L7\n L8\n-L9\n+X9\n L10\n L11\n",
       "three lines of context, cut at the end"},
      {Numbered(6), Numbered(6, {1}), "@@ -1,4 +1,4 @@\n-L1\n+X1\n L2\n L3\n L4\n",
       "first line changed"},
      {{"a", "b"}, {"a", "b", "c"}, "@@ -1,2 +1,3 @@\n a\n b\n+c\n", "line added at the end"},
      {{}, {"x"}, "@@ -0,0 +1 @@\n+x\n", "from nothing: an empty range names line 0"},
      {{"x"}, {}, "@@ -1 +0,0 @@\n-x\n", "to nothing; a one-line range has no count"},
      {{"a", "b", "c", "d"}, {"b", "c", "d", "a"}, "@@ -1,4 +1,4 @@\n-a\n b\n c\n d\n+a\n",
       "a moved line is one removal and one addition, not four changes"},
      {{"x", "y", "x"}, {"x", "x"}, "@@ -1,3 +1,2 @@\n x\n-y\n x\n", "repeated lines"},
      {{"a", "b", "c"}, {"a", "B", "C", "c"}, "@@ -1,3 +1,4 @@\n a\n-b\n+B\n+C\n c\n",
       "removals come before additions"},
      {Numbered(10), Numbered(10, {2, 9}),
       "@@ -1,10 +1,10 @@\n L1\n-L2\n+X2\n L3\n L4\n L5\n L6\n L7\n L8\n-L9\n+X9\n L10\n",
       "six unchanged lines between two changes: one hunk"},
      {Numbered(11), Numbered(11, {2, 10}),
       "@@ -1,5 +1,5 @@\n L1\n-L2\n+X2\n L3\n L4\n L5\n"
       "@@ -7,5 +7,5 @@\n L7\n L8\n L9\n-L10\n+X10\n L11\n",
       "seven unchanged lines between: two hunks"},
      {Numbered(20), Numbered(19, {2}),
       "@@ -1,5 +1,5 @@\n L1\n-L2\n+X2\n L3\n L4\n L5\n@@ -17,4 +17,3 @@\n L17\n L18\n L19\n-L20\n",
       "the second hunk's ranges count the first hunk's lines"},
  };
  for (const DiffCase &c : cases) {
    // Equal lists must give no text at all, not even the two name lines.
    std::string expected = c.Expected.empty() ? "" : Head + c.Expected;
    EXPECT_EQ(expected, UnifiedDiff(c.Old, c.New)) << c.Reason;
  }
}

TEST(UnifiedDiff, NamesTheSidesAndHonoursTheContext) {
  // With a context of 0 the hunk holds the changed line alone, so a and c do not appear.
  EXPECT_EQ("--- run 1\n+++ run 2\n@@ -2 +2 @@\n-b\n+B\n",
            UnifiedDiff({"a", "b", "c"}, {"a", "B", "c"}, "run 1", "run 2", 0));
}

}  // namespace
