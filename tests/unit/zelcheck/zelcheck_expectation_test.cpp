// Expectation files: {*} for any text, empty lines at the end left out,
// blanks at a line's end made visible in the diff, and --write-expect's
// file read back as the same lines.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "transcript.h"
#include "unified_diff.h"

namespace {

struct MatchCase {
  const char *Expected, *Actual;
  bool Matches;
  const char *Reason;
};

TEST(ExpectedLine, AnyTextWhereTheLineSaysSo) {
  const MatchCase cases[] = {
      {"Chan1=1.5, Sig=0,", "Chan1=1.5, Sig=0,", true, "no wildcard: the same bytes"},
      {"Chan1=1.5, Sig=0,", "Chan1=1.5, Sig=0, ", false, "a blank more is a difference"},
      {"Chan1={*}, Sig=0,", "Chan1=-2.25, Sig=0,", true, "a reading that changes"},
      {"Chan1={*}, Sig=0,", "Chan1=, Sig=0,", true, "any text includes none"},
      {"Chan1={*}, Sig=0,", "Chan1=1.5, Sig=128,", false, "the rest must still match"},
      {"{*}", "DLL Version = anything at all", true, "a whole line"},
      {"DLL Version = {*}", "DLL Version =", false, "the literal part must be there whole"},
      {"{*}=1{*}", "Chan1=1.5, Sig=0,", true, "two wildcards, the first ends at the 'Chan'"},
      {"a{*}b{*}c", "abxbc", true, "the first wildcard must not take the second b"},
      {"a{*}b{*}c", "acb", false, "order counts"},
      {"{*", "{*", true, "half a wildcard is plain text"},
      {"Str={*}", "Str=ABC         ,", true, "blanks inside the part"},
  };
  for (const MatchCase &c : cases)
    EXPECT_EQ(c.Matches, ExpectedLineMatches(c.Expected, c.Actual)) << c.Reason;
}

TEST(ExpectedLine, DiffWithWildcardsShowsOnlyRealChanges) {
  std::vector<std::string> expected = {"Found ZEL at Address 3", "Chan1={*}, Sig=0,",
                                       "Chan20=ERROR, Sig=128,"};
  std::vector<std::string> actual = {"Found ZEL at Address 3", "Chan1=7.5, Sig=0,",
                                     "Chan20=ERROR, Sig=0,"};
  EXPECT_EQ("--- expected\n+++ actual\n@@ -1,3 +1,3 @@\n Found ZEL at Address 3\n"
            " Chan1=7.5, Sig=0,\n-Chan20=ERROR, Sig=128,\n+Chan20=ERROR, Sig=0,\n",
            UnifiedDiff(expected, actual, "expected", "actual", 3, ExpectedLineMatches))
      << "the kept line is shown as it came";
}

TEST(ExpectedLine, BlanksAtTheEndAreShown) {
  EXPECT_EQ("Chan1=1.5,[2 blanks at the end]", ShowLineEnd("Chan1=1.5,  "));
  EXPECT_EQ("x[1 blank at the end]", ShowLineEnd("x "));
  EXPECT_EQ("x[2 blanks or tabs at the end]", ShowLineEnd("x \t"));
  EXPECT_EQ("[3 blanks at the end]", ShowLineEnd("   "));
  EXPECT_EQ("Str=ABC   ,", ShowLineEnd("Str=ABC   ,")) << "inner blanks stay as they are";
  EXPECT_EQ("-a[1 blank at the end]\n+a\n",
            UnifiedDiff({"a "}, {"a"}).substr(std::string("--- expected\n+++ actual\n@@ -1 +1 @@\n").size()));
}

TEST(Transcript, EmptyLinesAtTheEndAreLeftOutAndWritingReadsBack) {
  const char *path = "zelcheck_expectation_test.txt";
  FILE *file = fopen(path, "wb");
  ASSERT_NE(nullptr, file);
  fputs("one\r\n\r\ntwo\n\n\r\n\n", file);
  fclose(file);
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTranscript(path, lines));
  EXPECT_EQ((std::vector<std::string>{"one", "", "two"}), lines)
      << "an empty line inside stays; those at the end go";

  std::vector<std::string> written = {"Searching...", "Str=ABC   ,", "DLL Version = \xE9"};
  ASSERT_TRUE(WriteTranscript(path, written));
  ASSERT_TRUE(ReadTranscript(path, lines));
  EXPECT_EQ(written, lines);
  remove(path);
  EXPECT_FALSE(WriteTranscript("no-such-folder/x/y.txt", written));
}

}  // namespace
