// Expectation files: {*} for any text (without trying each wildcard at
// each place), empty lines at the end left out, blanks at a line's end made
// visible in the diff, --write-expect's file read back as the same lines,
// and the bounds of what a file may hold.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "transcript.h"
#include "unified_diff.h"

namespace {

// Checks how expectation lines are matched, read, written and bounded. ExpectedLineMatches is
// tried alone and as the comparison handed to UnifiedDiff. WriteTranscript escapes what is not
// plain text, reading leaves those escapes in the lines, and only the matcher resolves them, so
// written lines are checked by matching rather than by equality. Refusals are checked by their
// exact message and by the line list being left empty.
struct MatchCase {
  const char *Expected, *Actual;
  bool Matches;
  const char *Reason;
};

TEST(ExpectedLine, AnyTextWhereTheLineSaysSo) {
  // For "a{*}b{*}c" against "abxbc" the b right after the a is enough: the first wildcard takes
  // nothing, the second takes "xb", and the c ends the line.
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

TEST(ExpectedLine, WildcardsAtTheEdgesSideBySideAndLookAlikes) {
  // The part before the first wildcard is tied to the start of the line and the part after the
  // last to its end, and they may not overlap: "ab" and "ba" need four bytes, so "aba" fails and
  // "abba" matches. In "xabby" the first b is at index 2, and between it and the final y there is
  // only another b, so the a that must follow is not found.
  const MatchCase cases[] = {
      {"", "", true, "empty against empty"},
      {"", "x", false, "an empty line matches only an empty one"},
      {"{*}", "", true, "a wildcard alone takes empty text"},
      {"{*}{*}", "", true, "two side by side take empty text"},
      {"{*}x", "", false, "the literal part is not in empty text"},
      {"{*}end", "the end", true, "at the start: the rest ends the line"},
      {"{*}end", "end.", false, "at the start: the line must end with the rest"},
      {"start{*}", "start", true, "at the end: none taken"},
      {"start{*}", "xstart", false, "at the end: the line must begin with the part before"},
      {"a{*}{*}b", "ab", true, "side by side: both take none"},
      {"a{*}{*}b", "axyb", true, "side by side: any split"},
      {"{*}{*}{*}", "anything", true, "only wildcards"},
      {"ab{*}ba", "aba", false, "start and end parts may not share the middle 'b'"},
      {"ab{*}ba", "abba", true, "start and end parts side by side"},
      {"{*}ab{*}b", "ab", false, "a middle part may not run into the end part"},
      {"{*}ab{*}b", "abb", true, "middle part, then the end part"},
      {"{*}aa{*}aa", "aaa", false, "the parts may not overlap"},
      {"{*}aa{*}aa", "aaaa", true, "the parts side by side"},
      {"{*}a{*}a{*}a", "aaa", true, "each middle part at its first place"},
      {"x{*}b{*}a{*}y", "xabby", false, "a part found only before the one before it"},
      {"x{*}y{*}z", "xzyz", true, "the middle part later than a look-alike of the end"},
      {"*}", "*}", true, "the other half of a wildcard is plain text"},
      {"{*", "{x", false, "half a wildcard stands for nothing"},
      {"{ * }", "{ * }", true, "spaced: plain text"},
      {"{ * }", "x", false, "spaced: no wildcard"},
      {"{{*}}", "{x}", true, "braces around a wildcard"},
      {"{{*}}", "x", false, "the braces around it are plain text"},
      {"{*}}", "abc}", true, "a wildcard, then '}'"},
      {"{*}{*", "ab{*", true, "a wildcard, then half of one as text"},
      {"{*}", "{*}", true, "a wildcard matches the text of one"},
      {"a{*}c", "a{*}b", false, "the text of a wildcard in the line is plain text"},
  };
  for (const MatchCase &c : cases)
    EXPECT_EQ(c.Matches, ExpectedLineMatches(c.Expected, c.Actual))
        << c.Reason << ": \"" << c.Expected << "\" against \"" << c.Actual << "\"";
}

// Matching must not try each wildcard at each place: a line with many
// wildcards that does not match took minutes for eight, and each further
// wildcard some five to ten times more, so that sixteen would run for
// years, past the test's time limit. These take microseconds.
TEST(ExpectedLine, ManyWildcardsTakeNoLongerThanFew) {
  struct Case {
    std::string Expected, Actual;
    bool Matches;
    const char *Reason;
  };
  // With 79 equal letters each "{*}a" could end at many places, the worst input for a matcher that
  // tries them all.
  std::string as(79, 'a');
  std::string many, most;
  for (int i = 0; i < 16; ++i) many += "{*}a";
  // 333 wildcards of three bytes make 999, and the b added in the table makes 1000, the longest
  // line a file may hold.
  for (int i = 0; i < 333; ++i) most += EXPECT_ANY_TEXT;
  // The third row asks for seventeen a's where the line has sixteen. The last row differs only in
  // its end, after all the wildcards could be satisfied.
  const Case cases[] = {
      {many + "b", as, false, "16 wildcards, the end never found"},
      {many, as, true, "16 wildcards that match"},
      {many + "{*}a", std::string(16, 'a'), false, "one part more than the line holds"},
      {most + "b", as, false, "333 wildcards, the most a line of the file holds"},
      {"Chan1=" + many + ", Sig=0,", "Chan1=" + as + ", Sig=1,", false, "a reading line"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.Matches, ExpectedLineMatches(c.Expected, c.Actual)) << c.Reason;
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
  // Without the mark the hunk would read -a and +a with no visible difference. The name lines and
  // the hunk header are cut off by their length to leave only the changed lines.
  EXPECT_EQ("-a[1 blank at the end]\n+a\n",
            UnifiedDiff({"a "}, {"a"}).substr(std::string("--- expected\n+++ actual\n@@ -1 +1 @@\n").size()));
}

TEST(Transcript, EmptyLinesAtTheEndAreLeftOutAndWritingReadsBack) {
  const char *path = "zelcheck_expectation_test.txt";
  // Binary mode stores the line ends as given; text mode on Windows would turn each \n into \r\n
  // and spoil the mixture under test.
  FILE *file = fopen(path, "wb");
  ASSERT_NE(nullptr, file);
  // Six lines: "one", an empty one, "two" and three empty ones. The last three go, whether they
  // end in LF or CR LF, and the second stays because text follows it.
  fputs("one\r\n\r\ntwo\n\n\r\n\n", file);
  fclose(file);
  std::vector<std::string> lines;
  std::string problem;
  ASSERT_TRUE(ReadExpectationFile(path, lines, problem)) << problem;
  EXPECT_EQ((std::vector<std::string>{"one", "", "two"}), lines)
      << "an empty line inside stays; those at the end go";

  std::vector<std::string> written = {"Searching...", "Str=ABC   ,", "Chan1=1.5, Sig=0,"};
  ASSERT_TRUE(WriteTranscript(path, written, problem)) << problem;
  // lines still holds the three lines read before; the comparison below passes only if reading
  // replaces them rather than adding to them.
  ASSERT_TRUE(ReadExpectationFile(path, lines, problem)) << problem;
  EXPECT_EQ(written, lines) << "plain text is written as it is";
  remove(path);
  EXPECT_FALSE(WriteTranscript("no-such-folder/x/y.txt", written, problem));
  EXPECT_EQ("cannot write the expectation file no-such-folder/x/y.txt: No such file or directory",
            problem)
      << "the system's reason, as for a recording";
}

// The bytes of a file, whole.
std::string FileBytes(const char *path) {
  std::string bytes;
  // Binary mode keeps each CR to be checked; in text mode Windows would drop it before LF and stop
  // at a 0x1A byte.
  FILE *file = fopen(path, "rb");
  // A file that cannot be opened gives empty text.
  if (file == nullptr) return bytes;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  fclose(file);
  return bytes;
}

// A report line may hold any byte a driver's text gave; its expectation
// file holds it escaped, as plain ASCII, and matches it, and nothing else.
TEST(Transcript, WrittenLinesOfAnyBytesMatchTheirReport) {
  // A brace is escaped only where it would begin a wildcard or a valid escape: {x41} becomes
  // {x7B}x41}, while {x4G} is not hex and {*x has no closing brace, so both stay. The text with a
  // zero byte is given its length, since a string made from the bare literal would end at that
  // byte.
  const struct {
    std::string Line;
    const char *Written;
  } cases[] = {
      {"ZELSTRING Stat=1, Str=\t\r\n\x1B\x7F\x80\xE9\xFF\"\\A,",
       "ZELSTRING Stat=1, Str={x09}{x0D}{x0A}{x1B}{x7F}{x80}{xE9}{xFF}\"\\A,"},
      {std::string("a\0b", 3), "a{x00}b"},
      {"ends in CR\r", "ends in CR{x0D}"},
      {"DLL Version = \xC4\xD6\xDC \xB0\xB5", "DLL Version = {xC4}{xD6}{xDC} {xB0}{xB5}"},
      {"a literal {*} and {x41}", "a literal {x7B}*} and {x7B}x41}"},
      {"braces {} {x} {*x {x4G}", "braces {} {x} {*x {x4G}"},
      {"", ""},
  };
  const char *path = "zelcheck_expectation_bytes_test.txt";
  std::vector<std::string> lines;
  for (const auto &c : cases) lines.push_back(c.Line);
  lines.push_back("last");  // an empty line at the end would be left out
  std::string problem;
  ASSERT_TRUE(WriteTranscript(path, lines, problem)) << problem;
  std::string bytes = FileBytes(path);
  // Bytes from 0x80 up fail in either case: where char is signed they are negative and below 0x20,
  // elsewhere they are above 0x7F. CR and LF are allowed as line ends; inside a line they must
  // appear as {x0D} and {x0A}.
  for (char byte : bytes)
    EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n')
        << "only printable ASCII and line ends: " << (int)(unsigned char)byte;
  std::vector<std::string> read;
  ASSERT_TRUE(ReadExpectationFile(path, read, problem)) << problem;
  ASSERT_EQ(lines.size(), read.size());
  // Stops before the added "last", which has no row in cases.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    // Reading gives the line as it stands in the file, escapes included, and ExpectationLineText
    // alone must give the same text as the writer.
    EXPECT_EQ(cases[i].Written, read[i]);
    EXPECT_EQ(cases[i].Written, ExpectationLineText(cases[i].Line));
    EXPECT_TRUE(ExpectedLineMatches(read[i], lines[i])) << cases[i].Written;
    // One byte more at the end must break the match, so the escaped line stands for its own report
    // line and not for a longer one.
    EXPECT_FALSE(ExpectedLineMatches(read[i], lines[i] + "x")) << cases[i].Written;
  }
  // Compared by bytes the escaped lines would all show as changes; with the matcher the report
  // equals its own expectation file.
  EXPECT_TRUE(UnifiedDiff(read, lines, "expected", "actual", DiffContextLines,
                          ExpectedLineMatches)
                  .empty());
  remove(path);
  // {x0d} stands for the CR, the wildcard takes the comma and the blank, and {X0D} must be there
  // as plain text.
  EXPECT_TRUE(ExpectedLineMatches("{x0d}{*}{X0D}", "\r, {X0D}")) << "hex of either case; X is no escape";
  EXPECT_FALSE(ExpectedLineMatches("{x7B}*}", "anything")) << "an escaped brace is no wildcard";
}

// A file that is not one byte per character is refused whole, its line
// and what it looks like named, never read up to a zero byte.
TEST(Transcript, Utf16AndZeroBytesAreRefused) {
  // The lengths are given because the texts hold zero bytes. In the last row the zero byte comes
  // after two good lines, and still none of them may be returned.
  const struct {
    std::string Text;
    const char *Problem;
  } cases[] = {
      {std::string("\xFF\xFEZ\0E\0L\0", 8),
       "F is UTF-16 text (it starts FF FE): save it as ANSI text, or write it with --write-expect"},
      {std::string("\xFE\xFF\0Z\0E", 6),
       "F is UTF-16 text (it starts FE FF): save it as ANSI text, or write it with --write-expect"},
      {std::string("Z\0E\0L\0\n\0", 9),
       "line 1 of F holds a zero byte (UTF-16 text?): write it as {x00}, or the file with "
       "--write-expect"},
      {std::string("one\r\ntwo\r\nthr\0ee\r\n", 18),
       "line 3 of F holds a zero byte (UTF-16 text?): write it as {x00}, or the file with "
       "--write-expect"},
  };
  for (const auto &c : cases) {
    // Starting with a line in the list shows that a refusal empties it, not merely that it adds
    // nothing.
    std::vector<std::string> lines = {"left"};
    std::string problem;
    EXPECT_FALSE(ReadExpectationText(c.Text, "F", lines, problem)) << c.Problem;
    EXPECT_EQ(c.Problem, problem);
    EXPECT_TRUE(lines.empty());
  }
}

// text made of count lines, each line followed by end.
std::string Lines(size_t count, const std::string &line, const char *end = "\n") {
  // The last line gets its end too, so an empty line repeated count times is count bare line ends.
  std::string text;
  for (size_t i = 0; i < count; ++i) text += line + end;
  return text;
}

TEST(Transcript, BoundsOfLinesAndTheirLengthAreKept) {
  const std::string longest(ExpectationMaxLineBytes, 'x');
  struct Case {
    std::string Text;
    // 0 for a refused text, even where lines before the offending one were within the bounds.
    size_t Lines;         // read when the text is within the bounds
    const char *Problem;  // else what is said ("" when read)
    const char *Reason;
  };
  const Case cases[] = {
      {Lines(1000, "x"), 1000, "", "the most lines"},
      {Lines(1001, "x"), 0, "F holds more than 1000 lines", "one line more"},
      {Lines(1000, "x") + Lines(5000, ""), 1000, "", "empty lines at the end do not count"},
      {Lines(999, "x") + "\n" + "x\n", 0, "F holds more than 1000 lines",
       "an empty line inside counts"},
      {Lines(2, longest, "\r\n"), 2, "", "the longest line, CR LF not counted"},
      {longest, 1, "", "the longest line, no line end"},
      {"x\n\n" + longest + "x\n", 0, "line 3 of F holds more than 1000 bytes",
       "a line one byte too long, named by its number"},
      {Lines(1, longest + " "), 0, "line 1 of F holds more than 1000 bytes",
       "a blank at the end counts"},
      {Lines(1001, longest + "x", "\n"), 0, "line 1 of F holds more than 1000 bytes",
       "the first bound met is said"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> lines;
    std::string problem;
    bool read = ReadExpectationText(c.Text, "F", lines, problem);
    // An empty Problem marks the rows that must be read.
    EXPECT_EQ(c.Problem[0] == 0, read) << c.Reason;
    EXPECT_EQ(c.Problem, problem) << c.Reason;
    EXPECT_EQ(c.Lines, lines.size()) << c.Reason;
  }
}

TEST(Transcript, FileSizeIsBoundedAndAnUnreadableFileSaid) {
  const char *path = "zelcheck_expectation_size_test.txt";
  // 1000 lines of the longest, then empty lines up to the bound exactly.
  std::string text = Lines(ExpectationMaxLines, std::string(ExpectationMaxLineBytes, 'x'));
  // If the text were longer than the bound, the resize below would cut it instead of filling it
  // up.
  ASSERT_LT(text.size(), (size_t)ExpectationMaxBytes);
  // 1000 lines of 1001 bytes make 1001000, so 47576 line ends are added. They are empty lines at
  // the end and leave the count at 1000.
  text.resize(ExpectationMaxBytes, '\n');
  struct Case {
    std::string Text;
    bool Read;
    const char *Problem;
    const char *Reason;
  };
  // The second text would still give 1000 lines, so only the bound on the file's size can refuse
  // it.
  const Case cases[] = {
      {text, true, "", "the largest file"},
      {text + "\n", false, "the expectation file zelcheck_expectation_size_test.txt holds more "
                          "than 1048576 bytes", "one byte more, an empty line at the end"},
  };
  for (const Case &c : cases) {
    // In text mode Windows would write a CR before each LF, and the file would no longer have the
    // size under test.
    FILE *file = fopen(path, "wb");
    ASSERT_NE(nullptr, file);
    fwrite(c.Text.data(), 1, c.Text.size(), file);
    fclose(file);
    std::vector<std::string> lines;
    std::string problem;
    EXPECT_EQ(c.Read, ReadExpectationFile(path, lines, problem)) << c.Reason;
    EXPECT_EQ(c.Problem, problem) << c.Reason;
    EXPECT_EQ(c.Read ? (size_t)ExpectationMaxLines : 0, lines.size()) << c.Reason;
  }
  remove(path);
  std::vector<std::string> lines;
  std::string problem;
  EXPECT_FALSE(ReadExpectationFile("no-such-folder/x.txt", lines, problem));
  EXPECT_EQ("cannot read the expectation file no-such-folder/x.txt: No such file or directory",
            problem);
}

}  // namespace
