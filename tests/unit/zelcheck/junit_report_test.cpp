// The JUnit report: texts made safe for XML, times in seconds, and the test
// cases each kind of outcome gives (which fail, error or are skipped, with
// which type and message). The whole document is parsed and checked
// against the JUnit schema's structure on the target
// (tests/target/zelcheck/zelcheck_junit_test.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "junit_report.h"
#include "xml_text.h"

namespace {

struct XmlCase {
  std::string Input;      // Windows-1252 bytes
  std::string Text;       // as element content
  std::string Attribute;  // as an attribute value
  const char *Reason;
};

// A control byte that XML forbids is moved to its picture at U+2400 plus its value: 0x0B becomes
// U+240B, in UTF-8 E2 90 8B. The NUL row gives a length of 1, as its string would otherwise be
// empty.
TEST(XmlText, EscapesAndConvertsEveryByteItMust) {
  const XmlCase cases[] = {
      {"plain ASCII", "plain ASCII", "plain ASCII", "nothing to do"},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d", "markup characters"},
      {"]]>", "]]&gt;", "]]&gt;", "the end of a CDATA section"},
      {"say \"x\" 'y'", "say \"x\" 'y'", "say &quot;x&quot; 'y'",
       "double quotes close an attribute; single quotes never do here"},
      {"a\tb\nc", "a\tb\nc", "a&#9;b&#10;c", "an attribute's tab and line feed read as blanks"},
      {"a\r\nb", "a&#13;\nb", "a&#13;&#10;b", "a bare carriage return reads as a line feed"},
      {std::string("\x00", 1), "\xE2\x90\x80", "\xE2\x90\x80", "NUL: U+2400"},
      {"\x01\x08", "\xE2\x90\x81\xE2\x90\x88", "\xE2\x90\x81\xE2\x90\x88",
       "control characters XML 1.0 forbids: their control pictures"},
      {"\x0B\x0C\x0E\x1F", "\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x8E\xE2\x90\x9F",
       "\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x8E\xE2\x90\x9F",
       "vertical tab, form feed and the rest up to 0x1F"},
      {"\x7F", "\x7F", "\x7F", "DEL is allowed in XML 1.0"},
      {"\x80\x99", "\xE2\x82\xAC\xE2\x84\xA2", "\xE2\x82\xAC\xE2\x84\xA2",
       "Windows-1252's euro and trade mark signs, three bytes of UTF-8"},
      {"\xE9\xFF", "\xC3\xA9\xC3\xBF", "\xC3\xA9\xC3\xBF", "Latin-1 letters, two bytes"},
      {"\x81\x9D", "\xC2\x81\xC2\x9D", "\xC2\x81\xC2\x9D",
       "bytes Windows-1252 leaves undefined: the C1 controls, allowed in XML 1.0"},
  };
  for (const XmlCase &c : cases) {
    // Element content and attribute values need separate functions: a tab may stand as it is in
    // content, but in an attribute it must be written as a character reference to survive parsing.
    EXPECT_EQ(c.Text, XmlText(c.Input)) << c.Reason;
    EXPECT_EQ(c.Attribute, XmlAttribute(c.Input)) << c.Reason;
  }
}

// The value is split into whole seconds and six digits padded with zeros, so 1 microsecond must
// not shrink to "0.1". The day-long value needs a 64-bit count, as it is past the range of 32
// bits.
TEST(JunitSeconds, SixDecimalsOfMicroseconds) {
  EXPECT_EQ("0.000000", JunitSeconds(0));
  EXPECT_EQ("0.000001", JunitSeconds(1));
  EXPECT_EQ("0.300423", JunitSeconds(300423));
  EXPECT_EQ("86400.000000", JunitSeconds(86400000000LL));
  // Clamped to zero, because a reader of the report may refuse a negative time.
  EXPECT_EQ("0.000000", JunitSeconds(-5)) << "a clock that stepped back is no negative time";
}

// --- the cases of hand-made reports

const char NotCountedHere[] = "this system does not count them";

// The leak check over runs: handles and memory counted, flat, but for
// growth handles per run within each run; GDI and USER not counted.
ResourceReport Counts(int runs, int handlesPerRun = 0) {
  ResourceReport resources;
  resources.Taken = true;
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    resources.Tracks[kind].Counted = kind == ResourceHandles || kind == ResourcePrivateBytes;
    // The reason doubles as expected text: ResourcesOf builds the skip message of an uncounted
    // kind from the same constant.
    resources.Tracks[kind].Source = resources.Tracks[kind].Counted ? "counted" : NotCountedHere;
  }
  for (int run = 1; run <= runs; ++run) {
    ResourceSample before, after;
    for (int kind : {ResourceHandles, ResourcePrivateBytes}) {
      before.Counted[kind] = after.Counted[kind] = true;
      // Within a run, before and after start equal for both kinds. From run to run both move up by
      // handlesPerRun, but a step between runs is not growth within one.
      before.Value[kind] = after.Value[kind] = 100 + (run - 1) * handlesPerRun;
    }
    // The handles alone rise inside the run. With 2 per run, run 1 goes from 100 to 102 and run 2
    // from 102 to 104, while memory has no rise within any run and so must pass.
    after.Value[ResourceHandles] += handlesPerRun;
    NoteRunResources(resources, run, before, after);
  }
  return resources;
}

// The starting point of nearly every case: all went well, and a test then spoils what it is about.
// A test that stops the program early also has to take back what is filled in here for later
// stages.
CheckReport HealthyReport(int runs) {
  CheckReport report;
  report.Options.RepeatCount = runs > 1 ? runs : 1;
  // A single run has nothing to compare with, so its resources stay untaken and the leak check's
  // cases are skipped.
  if (runs > 1) report.Resources = Counts(runs);
  report.Binding.Requested = "ZELDRVR.DLL";
  report.Binding.Loaded = true;
  report.Binding.LoadedPath = "C:\\zel\\ZELDRVR.DLL";
  // Entries follow the order of DriverEntryNames. Tests pick one by its index constant, so the two
  // orders have to agree.
  for (const char *name : DriverEntryNames) {
    EntryBinding entry;
    entry.Name = name;
    entry.Found = true;
    report.Binding.Entries.push_back(entry);
  }
  report.RunsDone = runs;
  // Run n takes n * 1000 microseconds. The times differ so that a test can tell whose time a case
  // shows.
  for (int run = 1; run <= runs; ++run) report.Runs.push_back({1000 * run, false, false});
  report.FirstRun.Lines = {"Searching for ZEL Adaptor Card, Please Wait...",
                           "Found ZEL Adaptor Card @C800"};
  report.Shutdown.Asked = report.Shutdown.Answered = true;
  report.Shutdown.Call.Entry = Zel_CardInUseIndex;
  report.Shutdown.Call.Returned = true;
  // The question has a time of its own, apart from the times of the runs.
  report.Shutdown.Call.Microseconds = 3;
  report.Shutdown.Released = true;  // not in use: released, as zeltest does
  return report;
}

// Marks run as differing, its diff kept, as the runs leave it.
void NoteDifference(CheckReport &report, int run, const std::string &diff) {
  // Run 1 has no earlier run to be compared with, so its difference can only be from the
  // expectation, which the report keeps in a field of its own.
  if (run == 1) {
    report.ExpectDiff = diff;
  } else {
    RepeatDifference repeat;
    repeat.Run = run;
    // Copied at this moment, so a test that sets Expected has to do it before it notes a
    // difference.
    repeat.AgainstExpectation = report.Expected;
    repeat.Diff = diff;
    report.Repeats.push_back(repeat);
    // Counts differing runs after the first. It goes on counting when the list of kept diffs is
    // cut short.
    ++report.DifferingRuns;
  }
  // Runs are numbered from 1 and stored from 0. The report must already hold this run.
  report.Runs[run - 1].Differs = true;
}

// The reason is kept for the first such run alone, with FailedRun 0 meaning none yet. The mark on
// the run is set every time, so a later run still fails its case without a reason of its own.
void NoteNotThrough(CheckReport &report, int run, const std::string &why) {
  if (report.FailedRun == 0) {
    report.FailedRun = run;
    report.TestFailures = {why};
  }
  report.Runs[run - 1].NotThrough = true;
}

// The entry point is fixed, as the cases here are told apart by place, run and message. Exceptions
// at load or release pass run 0.
DriverException Raised(ExceptionPlace place, int run, const char *message) {
  DriverException raised;
  raised.Happened = true;
  raised.Place = place;
  raised.Call.Run = run;
  raised.Call.Entry = Zel_NumericIndex;
  raised.Message = message;
  return raised;
}

// Subject, Before and After stay empty. A test whose message or case depends on them fills them in
// afterwards.
ContractFault Finding(int run, int call, ContractKind kind, const char *message,
                      bool stopped = false) {
  ContractFault finding;
  finding.Run = run;
  finding.Call = call;
  finding.Kind = kind;
  finding.Message = message;
  // A stopping finding counts twice: it fails its contract case, and it makes the run that was cut
  // short an error.
  finding.StoppedRun = stopped;
  return finding;
}

// One case in words: "class name: passed", "...: failed register,register",
// "...: error hung_call", "...: skipped (why)".
std::string Outcome(const JunitCase &c) {
  std::string text = c.ClassName + " " + c.Name + ": ";
  // Skipped is looked at first, so a case that was skipped shows its reason whatever else it may
  // hold.
  if (c.Skipped) return text + "skipped (" + c.SkipMessage + ")";
  // One list is shown, errors before failures. JunitCases is checked separately for never filling
  // both.
  const std::vector<JunitProblem> &problems = c.Errors.empty() ? c.Failures : c.Errors;
  if (problems.empty()) return text + "passed";
  text += c.Errors.empty() ? "failed" : "error";
  // A type is listed once per problem, not once per case: three register faults read
  // "register,register,register".
  for (size_t i = 0; i < problems.size(); ++i) text += (i ? "," : " ") + problems[i].Type;
  return text;
}

// The pointer leads into the caller's vector and is good only as long as that vector lives
// unchanged. Null means no such case, so callers assert before they use it.
const JunitCase *FindCase(const std::vector<JunitCase> &cases, const std::string &name) {
  for (const JunitCase &c : cases)
    if (c.Name == name) return &c;
  return nullptr;
}

// The kinds with a case of their own in zelcheck.contract: all but a
// growth, which fails the leak check's case of what grew.
std::vector<ContractKind> ContractCaseKinds() {
  std::vector<ContractKind> kinds;
  // Built from the table and not written out, so a kind added to the table is expected here at
  // once, in table order.
  for (const ContractKindFacts &kind : ContractKindTable)
    if (kind.Kind != ContractResourceGrowth) kinds.push_back(kind.Kind);
  return kinds;
}

// The contract cases from the first'th on, all skipped for why.
std::vector<std::string> ContractSkipped(size_t first, const std::string &why) {
  std::vector<std::string> lines;
  std::vector<ContractKind> kinds = ContractCaseKinds();
  // Callers pass 0 to skip every check, or 1 when the first kind in the table still runs. The
  // --no-contract case relies on the stack pointer's check standing first.
  for (size_t i = first; i < kinds.size(); ++i)
    lines.push_back(std::string("zelcheck.contract ") + ContractKindName(kinds[i]) +
                    ": skipped (" + why + ")");
  return lines;
}

// The first list is taken by value and returned longer, so calls can be nested to string together
// a report's stages without changing the originals.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The leak check's cases that do not pass in a report of HealthyReport(runs).
std::vector<std::string> ResourcesOf(int runs) {
  // Indexed by resource kind, so the order must be that of the enumeration.
  const char *names[] = {"handles", "private memory", "GDI objects", "USER objects"};
  std::vector<std::string> lines;
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    // The first reason that applies wins. For 1 run all four kinds are skipped for that; for 2
    // runs, handles and memory are too few to judge while GDI and USER are not counted; from 3
    // runs on only the latter two remain. Cases with 20 or 40 runs can therefore use
    // ResourcesOf(3).
    std::string why = runs <= 1 ? "one run: counted only across runs"
                      : kind > ResourcePrivateBytes ? std::string("not counted: ") + NotCountedHere
                      : runs == 2 ? "too few runs to judge: 3 or more are needed"
                                  : "";
    if (!why.empty())
      lines.push_back(std::string("zelcheck.resources ") + names[kind] + ": skipped (" + why + ")");
  }
  return lines;
}

struct CasesCase {
  const char *Reason;
  CheckReport Report;
  size_t Tests;                           // how many cases in all
  std::vector<std::string> NotPassed;     // every case that did not pass, in order
};

// The totals follow one sum: 13 binding, 13 contract, 4 resource and 2 shutdown cases make 32,
// plus one per run. So one run gives 33, two give 34 and three 35. The rows list what did not pass
// in document order: binding, contract, resources, runs, shutdown.
std::vector<CasesCase> OutcomeCases() {
  std::vector<CasesCase> rows;
  {
    rows.push_back({"two healthy runs: 13 binding, 13 contract, 4 resources, 2 runs, 2 shutdown",
                    HealthyReport(2), 34, ResourcesOf(2)});
  }
  {
    // Starts from an empty report and not a healthy one, because nothing past the load took place.
    CheckReport report;
    report.Binding.Requested = "ZELDRVR.DLL";
    report.Binding.LoadError = 126;
    report.Binding.LoadErrorText = "Module not found.";
    // Every entry point keeps its case even though none was looked up. A CI server then sees the
    // same set of tests from build to build, skipped and not gone.
    std::vector<std::string> skipped;
    for (const char *name : DriverEntryNames)
      skipped.push_back(std::string("zelcheck.binding ") + name +
                        ": skipped (the library did not load)");
    std::vector<std::string> notPassed = {"zelcheck.binding library: failed not_loaded"};
    notPassed = Joined(Joined(Joined(notPassed, skipped), ContractSkipped(0, "no driver call was made")),
                       ResourcesOf(1));
    // One case stands in for the runs that were never made, which keeps the total at 33.
    notPassed.push_back("zelcheck.runs run 1: skipped (binding failed: no run was made)");
    notPassed.push_back(
        "zelcheck.shutdown Zel_CardInUse: skipped (not asked: the library did not load)");
    notPassed.push_back(
        "zelcheck.shutdown release: skipped (the shutdown question was not answered)");
    rows.push_back({"the library did not load: nothing after it ran", report, 33, notPassed});
  }
  {
    CheckReport report = HealthyReport(1);
    report.Binding.Entries[Zel_TestIndex].Found = false;
    // The near miss goes into the details of the failure. The outcome compared here shows just the
    // type.
    report.Binding.Entries[Zel_TestIndex].NearMisses.push_back(
        {"_Zel_Test@16", "stdcall-decorated (_Name@N)"});
    // Takes back the healthy report's run and shutdown answer. Left in place, they would give a
    // passing run that never happened.
    report.RunsDone = 0;
    report.Runs.clear();
    report.Shutdown = ShutdownAnswer();
    // Unlike a failed load, the other entry points were found and pass; the missing one is the
    // sole failure and the stages behind it are skipped.
    rows.push_back(
        {"an entry point missing before Zel_CardInUse: no driver call", report, 33,
         Joined(Joined(Joined({"zelcheck.binding Zel_Test: failed missing_entry_point"},
                              ContractSkipped(0, "no driver call was made")),
                       ResourcesOf(1)),
                {"zelcheck.runs run 1: skipped (binding failed: no run was made)",
                 "zelcheck.shutdown Zel_CardInUse: skipped (not asked: binding stopped before "
                 "Zel_CardInUse, as zeltest's does)",
                 "zelcheck.shutdown release: skipped (the shutdown question was not "
                 "answered)"})});
  }
  {
    CheckReport report = HealthyReport(3);
    // Three register faults from two different runs meet in one case. The unterminated text is a
    // note, so its case passes and is not in the list.
    report.Contract = {Finding(1, 8, ContractRegister, "Zel_Numeric changed EBX"),
                       Finding(1, 8, ContractRegister, "Zel_Numeric changed ESI"),
                       Finding(1, 6, ContractUnterminatedText, "Zel_String left no zero"),
                       Finding(3, 8, ContractRegister, "Zel_Numeric changed EBX")};
    rows.push_back({"faults that do not stop the run: one failure each, a note told only",
                    report, 35,
                    Joined({"zelcheck.contract register: failed register,register,register"},
                           ResourcesOf(3))});
  }
  {
    CheckReport report = HealthyReport(2);
    // The stack pointer's check stays on, which is why the skipped kinds start from the second.
    report.Options.CheckContract = false;
    rows.push_back({"--no-contract: every check but the stack pointer's skipped", report, 34,
                    Joined(ContractSkipped(1, "--no-contract: only the stack pointer is checked"),
                           ResourcesOf(2))});
  }
  {
    CheckReport report = HealthyReport(1);
    report.Contract = {Finding(1, 5, ContractConvention, "Zel_Test removed 0 bytes", true)};
    // Marks the first run as cut short. Together with the finding's stopped flag this gives the
    // run's error beside the contract failure.
    report.FirstRun.Faulted = true;
    // A default answer was neither asked nor answered, so both shutdown cases are skipped, each
    // with its own reason.
    report.Shutdown = ShutdownAnswer();
    rows.push_back({"a stopping fault: the check fails, the run errs, nothing more is asked",
                    report, 33,
                    {"zelcheck.contract calling_convention: failed calling_convention",
                     "zelcheck.resources handles: skipped (one run: counted only across runs)",
                     "zelcheck.resources private memory: skipped (one run: counted only across "
                     "runs)",
                     "zelcheck.resources GDI objects: skipped (one run: counted only across runs)",
                     "zelcheck.resources USER objects: skipped (one run: counted only across "
                     "runs)",
                     "zelcheck.runs run 1: error stopped",
                     "zelcheck.shutdown Zel_CardInUse: skipped (not asked: a contract fault "
                     "stopped the runs)",
                     "zelcheck.shutdown release: skipped (the shutdown question was not "
                     "answered)"}});
  }
  {
    CheckReport report = HealthyReport(2);
    report.Options.RepeatCount = 3;
    // Replaces the two runs counted by HealthyReport. One counted run is too few to judge, and
    // since counting did take place the reason is not "one run".
    report.Resources = Counts(1);  // run 2 hung: only run 1 was counted around
    report.Hung.Happened = true;
    // The hang is tied to its run by this number: run 1 passes, run 2 errs, and the third run
    // asked for gets no case, which leaves 34.
    report.Hung.Run = 2;
    report.Hung.Call.Entry = Zel_TxIndex;
    report.Hung.Message = "Zel_Tx(...) at C800 has not returned after 1 s";
    report.Shutdown = ShutdownAnswer();
    rows.push_back({"a hang in run 2 of 3: run 2 errs, no run 3, no shutdown question", report,
                    34,
                    {"zelcheck.resources handles: skipped (too few runs to judge: 3 or more are "
                     "needed)",
                     "zelcheck.resources private memory: skipped (too few runs to judge: 3 or "
                     "more are needed)",
                     "zelcheck.resources GDI objects: skipped (not counted: this system does not "
                     "count them)",
                     "zelcheck.resources USER objects: skipped (not counted: this system does not "
                     "count them)",
                     "zelcheck.runs run 2 against run 1: error hung_call",
                     "zelcheck.shutdown Zel_CardInUse: skipped (not asked: a driver call has "
                     "not returned)",
                     "zelcheck.shutdown release: skipped (the shutdown question was not "
                     "answered)"}});
  }
  {
    CheckReport report = HealthyReport(1);
    report.Hung.Happened = true;
    // Run 0 takes the hang away from the runs and gives it to the shutdown question, so run 1
    // still passes.
    report.Hung.Run = 0;
    report.Hung.Call.Entry = Zel_CardInUseIndex;
    // Asked stays true. That is what makes the question an error here and not a skipped case.
    report.Shutdown.Answered = report.Shutdown.Released = false;
    rows.push_back({"the shutdown question hangs", report, 33,
                    Joined(ResourcesOf(1), {"zelcheck.shutdown Zel_CardInUse: error hung_call",
                     "zelcheck.shutdown release: skipped (the shutdown question was not "
                     "answered)"})});
  }
  {
    CheckReport report = HealthyReport(3);
    // Set before the differences are noted, since NoteDifference copies it. It also changes the
    // name of every run's case to "against the expectation".
    report.Expected = true;
    report.Options.ExpectPath = "card.txt";
    NoteDifference(report, 1, "--- expected\n+++ actual\n");
    NoteDifference(report, 3, "--- expected\n+++ run 3\n");
    // Run 1 differs and does not get through either, so its one case holds two failures, the
    // difference first.
    NoteNotThrough(report, 1, "the report says \"ERROR - No ZELs Online\"");
    NoteNotThrough(report, 2, "the report says \"ERROR - No ZELs Online\"");
    rows.push_back({"differences and runs that did not get through, each on its run", report,
                    35,
                    Joined(ResourcesOf(3),
                           {"zelcheck.runs run 1 against the expectation: failed "
                            "differs,did_not_get_through",
                            "zelcheck.runs run 2 against the expectation: failed "
                            "did_not_get_through",
                            "zelcheck.runs run 3 against the expectation: failed differs"})});
  }
  {
    CheckReport report = HealthyReport(20);
    for (int run = 2; run <= 20; ++run) NoteDifference(report, run, "d");
    // Cuts the kept diffs but leaves the marks on the runs and the count of 19. The cases must be
    // drawn from the marks, or runs past the last kept diff would pass.
    report.Repeats.resize(MaxRunsShown);  // only the first ten diffs are kept
    std::vector<std::string> differ;
    for (int run = 2; run <= 20; ++run)
      differ.push_back("zelcheck.runs run " + std::to_string(run) + " against run 1: failed differs");
    rows.push_back({"a difference not kept still fails its run", report, 52,
                    Joined(ResourcesOf(3), differ)});
  }
  {
    CheckReport report = HealthyReport(3);
    // Only run 2 errs. Runs 1 and 3 are healthy in this hand-made report and keep their passing
    // cases.
    report.Exception = Raised(ExceptionInCall, 2, "run 2, call 8, Zel_Numeric raised ...");
    report.Shutdown = ShutdownAnswer();
    rows.push_back({"an exception in run 2: the run errs, nothing more is asked", report, 35,
                    Joined(ResourcesOf(3),
                           {"zelcheck.runs run 2 against run 1: error exception",
                            "zelcheck.shutdown Zel_CardInUse: skipped (not asked: an exception "
                            "stopped the runs)",
                            "zelcheck.shutdown release: skipped (the shutdown question was not "
                            "answered)"})});
  }
  {
    CheckReport report = HealthyReport(1);
    // The place sends the exception to the release case. The shutdown question was answered before
    // that, so it passes.
    report.Exception = Raised(ExceptionAtRelease, 0, "DllMain raised ... as the library was "
                                                     "released");
    rows.push_back({"an exception as the library is released: the release errs", report, 33,
                    Joined(ResourcesOf(1), {"zelcheck.shutdown release: error exception"})});
  }
  {
    CheckReport report;
    report.Binding.Requested = "ZELDRVR.DLL";
    // No load error is set. The library's case has to become an error of type exception and not
    // the not_loaded failure of a library that could not be found.
    report.Exception = Raised(ExceptionAtLoad, 0, "DllMain raised ... as the library was loaded");
    std::vector<std::string> notPassed = {"zelcheck.binding library: error exception"};
    for (const char *name : DriverEntryNames)
      notPassed.push_back(std::string("zelcheck.binding ") + name +
                          ": skipped (the library did not load)");
    notPassed = Joined(Joined(notPassed, ContractSkipped(0, "no driver call was made")),
                       ResourcesOf(1));
    notPassed.push_back("zelcheck.runs run 1: skipped (binding failed: no run was made)");
    notPassed.push_back(
        "zelcheck.shutdown Zel_CardInUse: skipped (not asked: the library did not load)");
    notPassed.push_back(
        "zelcheck.shutdown release: skipped (the shutdown question was not answered)");
    rows.push_back({"an exception as the library loads: the library's case errs", report, 33,
                    notPassed});
  }
  {
    CheckReport first = HealthyReport(3);
    first.Options.Unit = AllUnits;
    first.UnitTested = 3;
    CheckReport second = HealthyReport(3);
    second.Options.Unit = AllUnits;
    second.Unit = 7;
    NoteDifference(second, 2, "d");
    // The report of the unit tested last carries the earlier ones inside it, so JunitCases is
    // given one report for all of them.
    second.EarlierUnits.push_back(first);
    std::vector<std::string> notPassed;
    for (const char *unit : {"unit 3, ", "unit 7, "})
      for (const char *name : {"GDI objects", "USER objects"})
        notPassed.push_back(std::string("zelcheck.resources ") + unit + name +
                            ": skipped (not counted: this system does not count them)");
    notPassed.push_back("zelcheck.runs unit 7, run 2 against run 1: failed differs");
    // Binding, contract and shutdown are told once for the program; resources and runs come per
    // unit: 13 + 13 + 2 * 4 + 2 * 3 + 2 = 42.
    rows.push_back({"--unit all: each unit's counts and runs, named by unit", second, 42,
                    notPassed});
  }
  {
    CheckReport report = HealthyReport(MaxRunsListed);
    report.Options.DurationSeconds = 60;
    // More runs were done than are listed. The five without a record of their own are known
    // through sums alone.
    report.RunsDone = MaxRunsListed + 5;
    report.LaterRunsMicroseconds = 5000;
    // Two failed runs among the later ones give one failure, as they share one case.
    report.LaterFailedRuns = 2;
    rows.push_back({"a soak's runs past the first 10000 together in one case", report,
                    32 + MaxRunsListed + 1,
                    Joined(ResourcesOf(3), {"zelcheck.runs runs 10001-10005 against run 1: "
                                            "failed failed_runs"})});
  }
  {
    CheckReport report = HealthyReport(1);
    report.Shutdown.InUse = 1;
    // With the card in use the library is not released. That is as it should be, so the release is
    // skipped and nothing fails.
    report.Shutdown.Released = false;
    rows.push_back({"the card in use at the end: zeltest keeps the library", report, 33,
                    Joined(ResourcesOf(1),
                           {"zelcheck.shutdown release: skipped (the card is in use: zeltest "
                            "would keep the library loaded)"})});
  }
  {
    CheckReport report = HealthyReport(40);
    // Replaces the flat counts with handles that rise by 2 inside every run. Memory passes, which
    // leaves the handles as the one failure.
    report.Resources = Counts(40, 2);
    // The finding comes from the leak rule itself and is not written by hand, so the row covers
    // the way from the counts to the case.
    report.Contract = ResourceFindings(report.Resources);
    rows.push_back({"two handles a run: the growth fails the handles' case", report, 72,
                    Joined({"zelcheck.resources handles: failed resource_growth"},
                           ResourcesOf(3))});
  }
  {
    CheckReport report = HealthyReport(3);
    report.Options.CheckLeaks = false;
    // Clears what the healthy report counted. All four kinds then give the option as their reason,
    // GDI and USER objects too, although they would not have been counted anyway.
    report.Resources = ResourceReport();
    std::vector<std::string> skipped;
    for (const char *name : {"handles", "private memory", "GDI objects", "USER objects"})
      skipped.push_back(std::string("zelcheck.resources ") + name + ": skipped (--no-leak-check)");
    rows.push_back({"--no-leak-check: the leak check's cases skipped", report, 35, skipped});
  }
  return rows;
}

TEST(JunitCases, EachOutcomeOnItsCase) {
  for (const CasesCase &row : OutcomeCases()) {
    std::vector<JunitCase> cases = JunitCases(row.Report);
    std::vector<std::string> notPassed;
    for (const JunitCase &c : cases) {
      std::string outcome = Outcome(c);
      // The ending ": passed" is 8 characters long, and an outcome is never shorter than that, so
      // the subtraction cannot wrap.
      if (outcome.compare(outcome.size() - 8, 8, ": passed") != 0) notPassed.push_back(outcome);
      // JUnit readers expect a test case to have one result, so a case may fail or err but not
      // both.
      EXPECT_FALSE(!c.Errors.empty() && !c.Failures.empty()) << row.Reason << ": " << outcome;
    }
    // The list below leaves out passing cases. The count is what notices one that is missing or
    // given twice.
    EXPECT_EQ(row.Tests, cases.size()) << row.Reason;
    EXPECT_EQ(row.NotPassed, notPassed) << row.Reason;
  }
}

// Every kind in the table: a fault fails exactly one case, with the kind as
// its type, the document counts it, and the exit code is 3; a note fails
// none, is told in its case's output, and the code stays 0.
TEST(JunitCases, EveryFaultKindFailsACaseAndGivesExitThree) {
  for (const ContractKindFacts &kind : ContractKindTable) {
    CheckReport report = HealthyReport(3);
    ContractFault finding = Finding(1, 8, kind.Kind, "Zel_Numeric did it");
    // A growth has no contract case of its own: it is sent to the case of the resource named in
    // Subject. It also spans several runs, so it has a first and a last run, and no call.
    if (kind.Kind == ContractResourceGrowth) {  // over runs, of what grew
      finding.Subject = ResourceName(ResourceHandles);
      finding.FirstRun = 2;
      finding.Run = 3;
      finding.Call = 0;
    }
    report.Contract.push_back(finding);
    // Decided after the finding is in the report, as zelcheck's exit code depends on it. The JUnit
    // document and the code must tell the same story.
    report.ExitCode = DecideExitCode(report);
    std::vector<JunitCase> cases = JunitCases(report);
    std::vector<std::string> failed;
    for (const JunitCase &c : cases)
      for (const JunitProblem &problem : c.Failures) failed.push_back(problem.Type);
    std::string xml = JunitReport(report);
    if (kind.Severity == KindFault) {
      EXPECT_EQ(ExitContractFault, report.ExitCode) << kind.Name;
      // Compares the whole list, so a fault that failed a second case as well would show up here.
      EXPECT_EQ(std::vector<std::string>{kind.Name}, failed) << kind.Name;
      EXPECT_NE(std::string::npos, xml.find("<testsuites name=\"zelcheck\" tests=\"" +
                                            std::to_string(cases.size()) +
                                            "\" failures=\"1\" errors=\"0\""))
          << kind.Name << ": a CI server reads the counts";
      continue;
    }
    EXPECT_EQ(ExitAsExpected, report.ExitCode) << kind.Name;
    EXPECT_TRUE(failed.empty()) << kind.Name;
    // A note's case is named after the kind. It must exist and pass, with the message in its
    // output, so the note is not lost for being harmless.
    const JunitCase *told = FindCase(cases, kind.Name);
    ASSERT_NE(nullptr, told) << kind.Name;
    EXPECT_NE(std::string::npos, told->Out.find("Zel_Numeric did it")) << kind.Name;
  }
}

TEST(JunitCases, MessagesNameTheRunTheCallAndWhatHappened) {
  CheckReport report = HealthyReport(2);
  // The run and call number match those of the finding below. That is how the failure's text can
  // show the call itself along with what went wrong.
  CallRecord numeric;
  numeric.Run = 1;
  numeric.Number = 8;
  numeric.Entry = Zel_NumericIndex;
  numeric.Returned = true;
  report.FirstRun.Calls.push_back(numeric);
  ContractFault ebx = Finding(1, 8, ContractRegister, "Zel_Numeric changed EBX: before "
                                                      "0x00CBF79C, after 0x5A5A5A5A");
  // Subject, Before and After are given apart from the message, because the failure's text is put
  // together from them and not cut out of the sentence.
  ebx.Subject = "EBX";
  ebx.Before = "0x00CBF79C";
  ebx.After = "0x5A5A5A5A";
  report.Contract = {ebx};
  NoteDifference(report, 2, "--- run 1\n+++ run 2\n@@ -1 +1 @@\n-a\n+b\n");
  std::vector<JunitCase> cases = JunitCases(report);

  const JunitCase *reg = FindCase(cases, "register");
  ASSERT_NE(nullptr, reg);
  ASSERT_EQ(1u, reg->Failures.size());
  // The message gets the run and call put in front of it, since a CI server often shows this line
  // alone.
  EXPECT_EQ("run 1, call 8, Zel_Numeric changed EBX: before 0x00CBF79C, after 0x5A5A5A5A",
            reg->Failures[0].Message);
  // A position of 0 means the text begins with this. The call's arguments after the bracket are
  // left open.
  EXPECT_EQ(0u, reg->Failures[0].Text.find("EBX: before 0x00CBF79C, after 0x5A5A5A5A\n"
                                           "the call: Zel_Numeric("))
      << reg->Failures[0].Text;

  const JunitCase *run2 = FindCase(cases, "run 2 against run 1");
  ASSERT_NE(nullptr, run2);
  ASSERT_EQ(1u, run2->Failures.size());
  EXPECT_EQ("run 2 differs from run 1", run2->Failures[0].Message);
  // The text is the diff as kept, with nothing added, so it can be read or applied as a diff.
  EXPECT_EQ(report.Repeats[0].Diff, run2->Failures[0].Text);
  EXPECT_EQ(2000, run2->Microseconds) << "the run's own time";

  const JunitCase *library = FindCase(cases, "library");
  ASSERT_NE(nullptr, library);
  // "path as given" is the path the search used; the first line is where the library was in fact
  // loaded from.
  EXPECT_EQ("library C:\\zel\\ZELDRVR.DLL\nloaded for ZELDRVR.DLL (path as given)\n",
            library->Out);
}

TEST(JunitCases, AHungCallNamesItselfAndTheLinesSoFar) {
  // The healthy report brings two report lines with it. They play the part of what the run had
  // printed before it hung.
  CheckReport report = HealthyReport(1);
  report.Hung.Happened = true;
  report.Hung.Run = 1;
  report.Hung.Call.Entry = Zel_DLLVersionIndex;
  report.Hung.Message = "Zel_DLLVersion() has not returned after 1 s";
  std::vector<JunitCase> cases = JunitCases(report);
  const JunitCase *run1 = FindCase(cases, "run 1");
  ASSERT_NE(nullptr, run1);
  ASSERT_EQ(1u, run1->Errors.size());
  EXPECT_EQ("Zel_DLLVersion() has not returned after 1 s", run1->Errors[0].Message);
  // The call stands first, then the report as far as it got, so a reader sees both what hung and
  // how far the run had come.
  EXPECT_EQ("the call: Zel_DLLVersion() has not returned\nthe report:\n"
            "Searching for ZEL Adaptor Card, Please Wait...\nFound ZEL Adaptor Card @C800\n",
            run1->Errors[0].Text);
}

// The counts on both elements are those of the cases: a case counts once,
// whatever number of failures it holds; GDI and USER objects not counted
// are the two skipped.
TEST(JunitReport, CountsAgreeWithTheCases) {
  CheckReport report = HealthyReport(3);
  // Two findings of one kind fall in the same case. With runs 2 and 3 differing that makes 3
  // failures, where counting problems would give 4.
  report.Contract = {Finding(1, 8, ContractRegister, "EBX"), Finding(1, 8, ContractRegister, "ESI")};
  NoteDifference(report, 2, "d");
  NoteDifference(report, 3, "d");
  report.Options.CheckContract = true;
  // 1,500,000 microseconds must come out as "1.500000" on both elements.
  report.ElapsedMicroseconds = 1500000;
  report.StartedAt = "2026-12-18T14:02:29";
  report.HostName = "BENCH";
  std::string xml = JunitReport(report);
  EXPECT_NE(std::string::npos,
            xml.find("<testsuites name=\"zelcheck\" tests=\"35\" failures=\"3\" errors=\"0\" "
                     "time=\"1.500000\">"))
      << xml.substr(0, 300);
  // The skipped count stands on the suite alone, together with the time and the host.
  EXPECT_NE(std::string::npos,
            xml.find("<testsuite name=\"zelcheck ZELDRVR.DLL\" tests=\"35\" failures=\"3\" "
                     "errors=\"0\" skipped=\"2\" time=\"1.500000\" "
                     "timestamp=\"2026-12-18T14:02:29\" hostname=\"BENCH\">"))
      << xml.substr(0, 300);
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  // The two closing tags with their line feeds are 13 and 14 characters, 27 in all. Comparing the
  // end shows that the document was finished and nothing follows it.
  EXPECT_EQ("</testsuite>\n</testsuites>\n", xml.substr(xml.size() - 27));
}

// Driver bytes reach the suite's system-out as the text report prints
// them, made safe: a control byte as \xNN, a code page byte as UTF-8.
TEST(JunitReport, DriverTextsInTheSystemOutAreMadeSafe) {
  CheckReport report = HealthyReport(1);
  // The length of 18 is the 14 characters of "DLL Version = " plus the four bytes after it.
  report.FirstRun.Lines.push_back(std::string("DLL Version = \x01\x80<&", 18));
  std::string xml = JunitReport(report);
  // Two steps in a fixed order: the control byte becomes the text \x01 first, as in the text
  // report, and the result is then converted for XML. The other way round, the byte would have
  // become the control picture U+2401.
  EXPECT_NE(std::string::npos, xml.find("DLL Version = \\x01\xE2\x82\xAC&lt;&amp;\n"));
  EXPECT_EQ(std::string::npos, xml.find('\x01'));
}

}  // namespace
