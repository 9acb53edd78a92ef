// What zelcheck concludes: the exit code's order of precedence, what a
// stack difference says of the driver's build, the transcript it compares
// with, the online units in short form, and driver text made safe for a
// terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_report.h"
#include "terminal_text.h"
#include "text_report.h"
#include "transcript.h"

namespace {

// How far binding got. NotLoaded and NoEntries both leave the list of entries empty and differ
// only in whether the library loaded; all but Complete have to count as a failed binding.
enum Binding { NotLoaded, NoEntries, OneMissing, Complete };

// One mix of outcomes and the code it must give. Expected tells that there was something to
// compare with, ExpectDiffers that the comparison failed.
struct ExitCase {
  Binding Bound;
  bool Fault, RepeatDiffers, Expected, ExpectDiffers;
  int Code;
  const char *Reason;
};

// Builds the smallest report that shows the outcomes asked for. The code itself is left to
// DecideExitCode; the Code and Reason of the case are not used here.
CheckReport MakeReport(const ExitCase &c) {
  CheckReport report;
  report.Binding.Loaded = c.Bound != NotLoaded;
  if (c.Bound == OneMissing || c.Bound == Complete) {
    for (int i = 0; i < 12; ++i) {
      EntryBinding entry;
      // Entry 5, the sixth of twelve, is the one left out by OneMissing. A single gap is enough
      // for exit 2.
      entry.Found = !(c.Bound == OneMissing && i == 5);
      report.Binding.Entries.push_back(entry);
    }
  }
  // A ContractFault as constructed must count as a fault for the rows that expect 3. If its
  // initial Kind were one of the notes, such as ContractUnterminatedText, this would no longer
  // raise the code.
  if (c.Fault) report.Contract.push_back(ContractFault());
  if (c.RepeatDiffers) report.Repeats.push_back(RepeatDifference());
  report.Expected = c.Expected;
  // That the diff is not empty is what marks the difference; its text does not matter to the code.
  if (c.ExpectDiffers) report.ExpectDiff = "--- expected\n";
  return report;
}

// The rows pile outcomes up: with a fault, differing repeats and a differing expectation at once
// the code is 3, and one missing entry on top of them makes it 2.
TEST(CheckReport, ExitCodeTakesTheGravestOutcome) {
  const ExitCase cases[] = {
      {Complete, false, false, false, false, 0, "clean run, nothing to compare"},
      {Complete, false, false, true, false, 0, "matches the expectation"},
      {Complete, false, false, true, true, 1, "differs from the expectation"},
      {Complete, false, true, false, false, 1, "repeats differ"},
      {Complete, true, true, true, true, 3, "a fault outranks differences"},
      {OneMissing, true, true, true, true, 2, "binding outranks everything"},
      {OneMissing, false, false, false, false, 2, "one entry point missing"},
      {NoEntries, false, false, false, false, 2, "loaded but not looked up"},
      {NotLoaded, false, false, false, false, 2, "not loaded"},
  };
  for (const ExitCase &c : cases) EXPECT_EQ(c.Code, DecideExitCode(MakeReport(c))) << c.Reason;
}

// Goes beyond ExitCase with what can end a run early or go wrong in zelcheck itself. The last two
// fields stand after the reason, so every row has to end with them.
struct OrderCase {
  Binding Bound;
  bool Raised, Hung, Fault, TestFailed, Differs;
  int Code;
  const char *Reason;
  bool FileNotWritten, NoGuardedMemory;  // what the invocation recorded beside the runs
};

// When several apply: 8, then 4, then 7, then 2, then 6, then 3, then 5,
// then 1.
TEST(CheckReport, ExitCodeOrderWithExceptionsHangsAndFailedTests) {
  const OrderCase cases[] = {
      {Complete, false, false, false, true, false, 5, "the test did not get through", false, false},
      {Complete, false, false, false, true, true, 5, "5 before 1", false, false},
      {Complete, false, false, true, true, true, 3, "3 before 5", false, false},
      {Complete, false, true, false, false, false, 6, "a call hung", false, false},
      {Complete, false, true, true, true, true, 6, "6 before 3, 5 and 1", false, false},
      {OneMissing, false, true, true, true, true, 2, "2 before 6 (the shutdown question hung)", false, false},
      {NotLoaded, false, false, false, true, false, 2, "not loaded", false, false},
      {Complete, true, false, false, false, false, 7, "an exception", false, false},
      {Complete, true, false, true, true, true, 7, "7 before 3, 5 and 1 (DllMain at release)", false, false},
      {OneMissing, true, false, false, false, false, 7,
       "7 before 2 (the shutdown question raised)", false, false},
      {NotLoaded, true, false, false, false, false, 7, "DllMain raised as the library loaded", false, false},
      {Complete, false, false, false, false, false, 4, "a file asked for not written", true, false},
      {Complete, true, false, true, true, true, 4,
       "a file not written before the driver's outcomes: a CI server would read an old one", true,
       false},
      {NotLoaded, false, false, false, false, false, 4, "4 before 2", true, false},
      {Complete, false, false, false, false, false, 8,
       "no guarded memory: binding succeeded, zelcheck could not check", false, true},
      {OneMissing, false, false, false, false, false, 8, "8 before 2", false, true},
      {Complete, false, false, false, false, false, 8, "8 before 4", true, true},
  };
  for (const OrderCase &c : cases) {
    // The first outcomes come from MakeReport, with no expectation set; the rest are put on the
    // report by hand below.
    CheckReport report = MakeReport({c.Bound, c.Fault, c.Differs, false, false, 0, ""});
    report.Exception.Happened = c.Raised;
    report.Hung.Happened = c.Hung;
    // FailedRun holds the number of the run that failed, counted from 1, so 0 means that none did.
    report.FailedRun = c.TestFailed ? 1 : 0;
    if (c.FileNotWritten) NoteFileNotWritten(report, "the recording r.scn");
    if (c.NoGuardedMemory) report.ZelcheckFailure = "no guarded memory for the contract checks";
    EXPECT_EQ(c.Code, DecideExitCode(report)) << c.Reason;
  }
  // The texts are compared through the named constants, so a renumbered code still has to keep its
  // meaning. The codes end at 9, which makes 10 the first unknown one.
  EXPECT_STREQ("the driver test did not get through", ExitCodeMeaning(ExitTestFailed));
  EXPECT_STREQ("a driver call did not return in time", ExitCodeMeaning(ExitCallHung));
  EXPECT_STREQ("the driver raised an exception", ExitCodeMeaning(ExitDriverException));
  EXPECT_STREQ("zelcheck itself failed", ExitCodeMeaning(ExitZelcheckFailed));
  EXPECT_STREQ("the driver ended the process that ran it", ExitCodeMeaning(ExitProcessEnded));
  EXPECT_STREQ("unknown", ExitCodeMeaning(10));
}

// The result says why zelcheck could not check, and the code is its own.
TEST(CheckReport, NoGuardedMemoryIsZelchecksFailureNotBinding) {
  // Binding is complete here, so 8 cannot be mistaken for a binding failure, and the whole closing
  // text is compared: no other section may appear beside the result.
  CheckReport report = MakeReport({Complete, false, false, false, false, 0, ""});
  report.ZelcheckFailure = "no guarded memory for the contract checks (try --no-contract)";
  report.ExitCode = DecideExitCode(report);
  EXPECT_EQ("== result\n  no guarded memory for the contract checks (try --no-contract)\n"
            "  exit 8: zelcheck itself failed\n",
            ClosingSections(report));
}

// Every code once in the usage, in the order of its rank after the order
// line, and the ranks a strict order.
TEST(CheckReport, ExitCodesUsageListsTheTableInRankOrder) {
  // The ranks are sorted and compared with 1, 2, 3 and so on. A rank used twice or left out shows
  // up at once: 1, 2, 2, 4 fails at the third place.
  std::vector<int> ranks;
  for (const ExitCodeFacts &facts : ExitCodeTable) ranks.push_back(facts.Rank);
  std::sort(ranks.begin(), ranks.end());
  for (int i = 0; i < ExitCodeCount; ++i) EXPECT_EQ(i + 1, ranks[i]) << "ranks 1 to 10, once each";
  std::string usage = ExitCodesUsage();
  // The text has to begin with this line. Code 0 is not in it, since 0 is what remains when
  // nothing applies.
  EXPECT_EQ(0u, usage.find("exit codes (when several apply, the first of 8, 4, 9, 7, 2, 6, 3, 5, 1):\n"))
      << usage;
  // The search for each code starts where the last one was found, so a code that is listed but out
  // of order is not found either.
  size_t at = 0;
  for (const ExitCodeFacts &facts : ExitCodeTable) {
    size_t line = usage.find("\n  " + std::to_string(facts.Code) + "  ", at);
    EXPECT_NE(std::string::npos, line) << "code " << facts.Code << " in order:\n" << usage;
    // One past the line feed that was matched, so the same line is not found again. When a code is
    // missing the position stays, and the codes after it can still be looked for.
    at = line == std::string::npos ? at : line + 1;
  }
  // The second line is indented by five blanks, the width of the code column, so that it starts
  // under the first word of the text.
  EXPECT_NE(std::string::npos, usage.find("\n  3  a contract fault: stack pointer, registers, "
                                          "flags, x87 or SSE state,\n     memory outside"))
      << "a long text goes on under its start:\n" << usage;
}

// A finding with only its kind and run set, which is all that telling notes from faults and
// dropping repeats needs here.
ContractFault Finding(ContractKind kind, int run) {
  ContractFault finding;
  finding.Kind = kind;
  finding.Run = run;
  return finding;
}

// Findings of two runs are gathered in one report. Run 1 leaves two notes and the code stays 0;
// run 2 brings a note of a kind already there, which is dropped, and a register fault, which is
// kept as the third and makes the code 3.
TEST(CheckReport, NotesAreToldButOnlyFaultsMakeExitThree) {
  CheckReport report = MakeReport({Complete, false, false, false, false, 0, ""});
  NoteRunContract(report, 1, {Finding(ContractUnterminatedText, 1),
                              Finding(ContractLengthenedCommand, 1)});
  EXPECT_EQ(ExitAsExpected, DecideExitCode(report)) << "notes alone";
  NoteRunContract(report, 2, {Finding(ContractUnterminatedText, 2),
                              Finding(ContractRegister, 2)});
  ASSERT_EQ(3u, report.Contract.size()) << "run 2's note repeats run 1's and is dropped";
  EXPECT_EQ(ContractRegister, report.Contract[2].Kind);
  EXPECT_EQ(2, report.Contract[2].Run);
  EXPECT_EQ(ExitContractFault, DecideExitCode(report)) << "a fault of a later run";
}

// Pushed is the bytes of arguments passed; Difference is how many more bytes than that the driver
// removed, negative when it removed fewer.
struct FaultCase {
  int Pushed, Difference;
  const char *Says;
  const char *Reason;
};

// The bytes removed are Pushed plus Difference: 16 - 16 = 0, 16 + 4 = 20, 16 - 4 = 12 and 4 - 8 =
// -4. The 5 of the last row is no whole number of 4-byte arguments, so the text draws no
// conclusion about the build.
TEST(CheckReport, FaultSaysWhatTheDriverWasBuiltAs) {
  const FaultCase cases[] = {
      {16, -16, "removed 0 bytes: it is built caller-cleans (__cdecl), not __stdcall: declare "
                "it __stdcall and export the bare name through a .def file", "cdecl, and the mend"},
      {16, 4, "removed 20 bytes: it is __stdcall with more arguments", "one argument too many"},
      {16, -4, "removed 12 bytes: it is __stdcall with fewer arguments", "one too few"},
      {4, -8, "removed -4 bytes: it left the stack 4 bytes deeper than before the call",
       "pushed more than it popped"},
      {4, 1, "removed 5 bytes", "odd amounts are shown as they are"},
  };
  for (const FaultCase &c : cases) {
    std::string text = DescribeConventionFault("Zel_Test", c.Pushed, c.Difference);
    EXPECT_NE(std::string::npos, text.find(c.Says)) << c.Reason << "\n  got: " << text;
    // The text must begin with the call's name and the bytes passed, so that each conclusion comes
    // with the numbers behind it.
    EXPECT_EQ(0u, text.find("Zel_Test was passed " + std::to_string(c.Pushed) + " bytes"))
        << c.Reason << "\n  got: " << text;
  }
}

struct TranscriptCase {
  std::string Text;
  std::vector<std::string> Lines;
  const char *Reason;
};

// A line feed ends a line and does not start another: "a\n" is one line and "a\n\n" is two, the
// second empty. A CR is dropped only right before a line feed, so a file saved with CRLF compares
// equal to one with LF, while blanks at the end still count.
TEST(Transcript, OneLinePerReportLineWhateverTheLineEnds) {
  const TranscriptCase cases[] = {
      {"", {}, "empty file: no lines"},
      {"a", {"a"}, "no final line end"},
      {"a\nb\n", {"a", "b"}, "LF"},
      {"a\r\nb\r\n", {"a", "b"}, "CRLF"},
      {"a\n\nb", {"a", "", "b"}, "an empty line in between"},
      {"a\n\n", {"a", ""}, "an empty last line"},
      {"\n", {""}, "one empty line"},
      {"a\rb\n", {"a\rb"}, "a CR inside a line stays"},
      {"x,  \n", {"x,  "}, "trailing blanks are part of the line"},
  };
  for (const TranscriptCase &c : cases) EXPECT_EQ(c.Lines, SplitTranscript(c.Text)) << c.Reason;
}

// Neighbours are joined from two upwards, so 1 and 2 become 1-2, while 1, 3 and 5 stay apart. An
// empty list gives a word instead of an empty text.
TEST(TextReport, OnlineUnitsInRanges) {
  const struct {
    std::vector<int> Units;
    const char *Text;
  } cases[] = {
      {{}, "none"},
      {{3}, "3"},
      {{1, 3, 5}, "1 3 5"},
      {{1, 2, 4, 5, 6, 9, 50}, "1-2 4-6 9 50"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Text, UnitRanges(c.Units)) << c.Text;
}

// Bytes below 0x20, except the line feed, and 0x7F turn into \x and two capital hex digits. A
// backslash is left alone, which is why text already escaped can go through again unchanged; bytes
// from 0x80 up pass as they are.
TEST(TerminalText, ControlBytesShownEscapedTheRestAsItStands) {
  // Text is a std::string and not a plain C string because one row holds a zero byte, which would
  // end a C string; that row gives its length of 3.
  const struct {
    std::string Text, Shown;
    const char *Reason;
  } cases[] = {
      {"Chan1=1.5, Sig=0,\n", "Chan1=1.5, Sig=0,\n", "plain text and its line feed"},
      {"\x1b[31mred\x1b[0m\n", "\\x1B[31mred\\x1B[0m\n", "an escape sequence"},
      {std::string("a\0b", 3), "a\\x00b", "a zero byte"},
      {"\r\t\x01\x1f\x7f", "\\x0D\\x09\\x01\\x1F\\x7F", "CR, tab, the ends of C0, DEL"},
      {"\x80\x9b\xe9\xff \\ \"", "\x80\x9b\xe9\xff \\ \"", "high bytes, backslash, quote"},
      {"\\x1B", "\\x1B", "already shown: applying it again changes nothing"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Shown, TerminalText(c.Text)) << c.Reason;
}

TEST(TerminalText, WholeReportShowsTheDriversControlBytesEscaped) {
  CheckReport report;
  report.Binding.Loaded = true;
  report.RunsDone = 1;
  // Both lines carry escape sequences of the kind a terminal acts on: one sets the window title,
  // the other clears the screen. The last byte, 0x80, has to come through unchanged.
  report.FirstRun.Lines = {"ZELSTRING Stat=1, Str=\x1b]0;x\x07      ,",
                           "DLL Version = \x1b[2J\x80"};
  std::string text = WholeTextReport(report);
  EXPECT_NE(std::string::npos, text.find("Str=\\x1B]0;x\\x07      ,\n")) << text;
  EXPECT_NE(std::string::npos, text.find("DLL Version = \\x1B[2J\x80\n")) << text;
  // Looks through the whole report and not just the two lines, so an unescaped copy of the
  // driver's text in another section would fail too.
  EXPECT_EQ(std::string::npos, text.find('\x1b')) << text;
}

}  // namespace
