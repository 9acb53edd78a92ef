/*
 * Builds the text report out of a CheckReport as strings; nothing here prints. WholeTextReport
 * joins the binding, then the first run and the other sections of each unit, then the shutdown and
 * the result. Many sections return "" when they do not apply, so callers join them without asking.
 * The search and heading functions are also used piece by piece by the live output, so the wording
 * of both forms comes from one place. Control bytes are escaped only in WholeTextReport, at the
 * very end; a section taken alone still holds them.
 */
#include "text_report.h"

#include <stdio.h>

#include "call_trace.h"
#include "contract_report.h"
#include "decimal_number.h"
#include "resource_report.h"
#include "run_outcome.h"
#include "soak_progress.h"
#include "terminal_text.h"
#include "text_formats.h"

namespace {

// Text as long as width or longer comes back whole, neither cut nor followed by a space.
std::string Padded(const std::string &text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The tests go from the best outcome down: "MISSING" is reached only by an entry that was looked
// up, was not found and is not exported as data. Near misses then follow on lines of their own;
// without them the line says whether the entry is there but not by name.
std::string EntryLine(const EntryBinding &entry) {
  std::string line = "  " + Padded(entry.Name, 16);
  if (entry.Found) return line + "found\n";
  if (!entry.LookedUp) return line + "not looked up\n";
  if (entry.Data)
    return line + "EXPORTED AS DATA" +
           (entry.DataSection.empty() ? "" : " (section " + entry.DataSection + ")") + "\n";
  line += "MISSING";
  if (entry.NearMisses.empty())
    return line + (entry.Unnamed ? "; not exported by name\n" : "; no near miss exported\n");
  line += "; the library exports:\n";
  for (const NearMiss &miss : entry.NearMisses)
    line += "      " + miss.Name + "  (" + miss.Reason + ")\n";
  return line;
}

}  // namespace

std::string SearchHeading(const CheckReport &report) {
  std::string text = "== search (start " + Hex4(report.StartAddress) + ")\n";
  if (!report.AddressNote.empty()) text += "  note: " + report.AddressNote + "\n";
  return text;
}

// Leaves the line open: AttemptHandle continues it and AttemptEnd, or the note of a stopped call,
// ends it. The live output prints the pieces one at a time, so that a call that hangs leaves its
// address on the screen.
std::string AttemptStart(uint16_t address) { return "  " + Hex4(address); }

std::string AttemptHandle(int16_t handle) { return "  handle " + std::to_string(handle); }

std::string AttemptEnd(const SearchAttempt &attempt) {
  return attempt.Initialised ? "  Zel_Init status " + std::to_string(attempt.InitStatus) + "\n"
                             : "  no Zel_Init\n";
}

// Speaks of run 1 only, and "" means that no call stopped it. An ended process is asked for first,
// then a hang, then an exception. The text has no brackets and no line end, as the callers add
// their own. StoppingCall makes the same tests in the same order and must stay in step with this.
std::string StoppedCallNote(const CheckReport &report) {
  const WorkerEnd &ended = report.Ended;
  if (ended.Happened && ended.InCall && ended.Call.Run == 1)
    return std::string(DriverEntryNames[ended.Call.Entry]) + " ended the process";
  if (report.Hung.Happened && report.Hung.Run == 1)
    return std::string(DriverEntryNames[report.Hung.Call.Entry]) + " has not returned";
  const DriverException &raised = report.FirstRun.Exception;
  if (raised.Happened && raised.Call.Run == 1)
    return std::string(DriverEntryNames[raised.Call.Entry]) + " raised an exception";
  return "";
}

// A call that stopped the run is named before a contract fault is mentioned, so at most one line
// is printed.
std::string StoppedRunNote(const CheckReport &report) {
  std::string call = StoppedCallNote(report);
  if (!call.empty()) return "(run stopped: " + call + ")\n";
  if (report.FirstRun.Faulted) return "(run stopped by a contract fault)\n";
  return "";
}

std::string UnitTableSection(const SearchRecord &search) {
  std::string text = "== unit table (as the last Zel_Init left it)\n";
  // A Zel_Init that hung, raised or was stopped by a fault left no table.
  if (!search.TableSeen)
    return text + (search.InitEntered ? "  Zel_Init did not complete\n" : "  Zel_Init was not called\n");
  // Units count from 1 and the table from 0, so row 0 is labelled units 1-10 and shows entries 0
  // to 9. The inner loop reads ten entries each time and relies on the table holding whole rows of
  // ten.
  for (int row = 0; row < ZelUnitCount; row += 10) {
    char label[24];
    snprintf(label, sizeof label, "  units %2d-%2d:", row + 1, row + 10);
    text += label;
    for (int entry = row; entry < row + 10; ++entry)
      text += " " + std::to_string(search.UnitTable[entry]);
    text += "\n";
  }
  return text + "  online: " + UnitRanges(OnlineUnits(search)) + "\n";
}

namespace {

// "run 1", or "runs 1, 5 and 9" with the traced runs after it.
std::string TracedRunNames(const CheckReport &report) {
  if (report.TracedRuns.empty()) return "run 1";
  std::string text = "runs 1";
  // Run 1 is already in the text, so each traced run brings its own separator: 9 alone gives "runs
  // 1 and 9", while 5 and 9 give "runs 1, 5 and 9".
  for (size_t i = 0; i < report.TracedRuns.size(); ++i)
    text += (i + 1 == report.TracedRuns.size() ? " and " : ", ") +
            std::to_string(report.TracedRuns[i].Run);
  return text;
}

// The numbers are the records' own, not positions in calls, so a list that holds only some of a
// run's calls keeps their numbering.
std::string CallLines(const std::vector<CallRecord> &calls) {
  std::string text;
  for (const CallRecord &call : calls)
    text += "  " + std::to_string(call.Number) + ". " + TraceLine(call) + "\n";
  return text;
}

std::string DurationTable(const CheckReport &report) {
  std::string text = "  durations over " + std::to_string(report.RunsDone) +
                     " runs, microseconds (calls, minimum, median, 95th and 99th percentile "
                     "by nearest rank, maximum):\n";
  for (const DurationRow &row : DurationRows(report.Durations, ZelEntryPointCount)) {
    char line[128];
    // The casts make the arguments fit %llu and %lld whatever integer types the row uses.
    snprintf(line, sizeof line, "    %-16s %9llu %9lld %9lld %9lld %9lld %9lld\n",
             DriverEntryNames[row.Entry], (unsigned long long)row.Calls, (long long)row.Minimum,
             (long long)row.Median, (long long)row.Percentile95, (long long)row.Percentile99,
             (long long)row.Maximum);
    text += line;
  }
  return text;
}

// Lists the calls of run 1, then the traced later runs, then the shutdown question. After these
// come calls that did not return normally, taken from the records of the exception, the hang and
// the ended process. Run number 0 in those records stands for the question asked after the runs
// and is shown as "at the end".
std::string TraceSection(const CheckReport &report) {
  if (!report.Options.Trace) return "";
  std::string text = "== trace (" + TracedRunNames(report);
  if (report.RunsDone > 1) text += " of " + std::to_string(report.RunsDone);
  text += "; arguments on entry, what the call wrote back, result, duration)\n";
  text += CallLines(report.FirstRun.Calls);
  for (const TracedRun &run : report.TracedRuns)
    text += "  run " + std::to_string(run.Run) + " (" + run.Why + "):\n" + CallLines(run.Calls);
  if (report.Shutdown.Answered) text += "  at the end: " + TraceLine(report.Shutdown.Call) + "\n";
  const DriverException &raised = report.Exception;
  // An exception at the release of the library has no driver call to show, hence the test of
  // Place.
  if (raised.Happened && raised.Place == ExceptionInCall && raised.Call.Run != 1)
    text += (raised.Call.Run == 0 ? "  at the end: " : "  run " + std::to_string(raised.Call.Run) +
                                                          ": ") +
            TraceLine(raised.Call) + "\n";
  if (report.Hung.Happened && report.Hung.Step == StepCall && report.Hung.Run != 1)
    text += (report.Hung.Run == 0 ? "  at the end: "
                                  : "  run " + std::to_string(report.Hung.Run) + ": ") +
            TraceLine(report.Hung.Call) + "\n";
  const WorkerEnd &ended = report.Ended;
  if (ended.Happened && ended.InCall && ended.Call.Run != 1)
    text += (ended.Call.Run == 0 ? "  at the end: " : "  run " + std::to_string(ended.Call.Run) +
                                                         ": ") +
            TraceLine(ended.Call) + "\n";
  // The table of percentiles is added only when there is more than one run to compare.
  if (report.RunsDone <= 1) return text;
  return text + DurationTable(report);
}

std::string SlowCallSection(const CheckReport &report) {
  // A negative limit means the section was not asked for; 0 is a real limit and still shows it.
  if (report.Options.SlowMicroseconds < 0) return "";
  std::string text = "== slow calls (longer than " +
                     DecimalText(report.Options.SlowMicroseconds, 3) +
                     " ms; notes, the exit code stays)\n";
  for (const std::string &step : report.SlowSteps) text += "  " + step + "\n";
  // "no call took longer" is said only when no slow step stands above it either; with slow steps
  // alone the section ends after them.
  if (report.SlowCalls.empty())
    return text + (report.SlowSteps.empty() ? "  no call took longer\n" : "");
  for (const CallRecord &call : report.SlowCalls) text += "  " + SlowCallText(call) + "\n";
  if (report.SlowCallsNotNamed > 0)
    text += "  " + std::to_string(report.SlowCallsNotNamed) + " more took longer (the first " +
            std::to_string((int)MaxSlowCallsNamed) + " are named)\n";
  return text;
}

std::string ShutdownSection(const CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  // After a hang the section is left out even if the question had been asked.
  if (!answer.Asked || report.Hung.Happened) return "";
  std::string text = "== shutdown (Zel_CardInUse, as zeltest asks it when its window closes)\n";
  const DriverException &raised = report.Exception;
  // An exception is told apart from the other ways of not answering, so it must be tested before
  // the general line below.
  if (!answer.Answered && raised.Happened && raised.Place == ExceptionInCall)
    return text + "  Zel_CardInUse raised an exception\n";
  if (!answer.Answered) return text + "  Zel_CardInUse did not return normally\n";
  // Every answer but 0 reads as in use: an answer of 2 gives "the card is in use", followed by the
  // remark from ShutdownNote.
  text += "  Zel_CardInUse gave " + std::to_string(answer.InUse) + ": ";
  text += answer.InUse != 0 ? "the card is in use: zeltest would keep the library loaded\n"
                            : "the card is not in use: zeltest would release the library\n";
  std::string note = ShutdownNote(answer);
  if (!note.empty()) text += "  note: " + note + "\n";
  std::string unchecked = ReleaseUncheckedNote(answer);
  if (!unchecked.empty()) text += "  note: " + unchecked + "\n";
  if (!answer.Released) return text;
  // The library was released at this point, so an answer other than 0 means it was released
  // against that answer, and the line says so.
  text += answer.InUse != 0 ? "  released the library anyway (FreeLibrary, --release-anyway)"
                            : "  released the library (FreeLibrary), as zeltest does";
  // An exception at the release only changes how the line ends, as the release was still
  // attempted.
  return text + (raised.Happened && raised.Place == ExceptionAtRelease
                     ? ": its DllMain raised an exception\n"
                     : "\n");
}

// Why the unit's runs did not get through, and its remarks.
std::string UnitResultLines(const CheckReport &report) {
  std::string text;
  // FailedRun 0 means that no run failed, as runs count from 1.
  if (report.FailedRun != 0) {
    text += "  run " + std::to_string(report.FailedRun) + " did not get through:\n";
    for (const std::string &why : report.TestFailures) text += "    " + why + "\n";
  }
  // Without a finished run, FirstRun has nothing to remark on.
  if (report.RunsDone > 0)
    for (const std::string &remark : RunRemarks(report.FirstRun)) text += "  " + remark + "\n";
  return text;
}

// "exit 5: the driver test did not get through"
std::string ExitText(int code) {
  return "exit " + std::to_string(code) + ": " + ExitCodeMeaning(code);
}

std::string ExitLine(int code) { return "  " + ExitText(code) + "\n"; }

// The unit a report of --unit tests: the one asked for, else the one its
// run 1 tested, else (while run 1 goes) the first that search marks
// online once it found the card; 0 for none.
int ShownUnit(const CheckReport &report, const SearchRecord &search) {
  if (report.Unit > 0) return report.Unit;
  if (report.UnitTested > 0) return report.UnitTested;
  // An online unit counts only when the card was found as well; otherwise the result is 0 and
  // UnitName says why there is no unit.
  std::vector<int> online = OnlineUnits(search);
  return CardFound(search) && !online.empty() ? online.front() : 0;
}

// Takes search separately because the live output prints the heading while run 1 still goes, with
// a search made from the calls so far instead of the one in the report.
std::string UnitName(const CheckReport &report, const SearchRecord &search) {
  int unit = ShownUnit(report, search);
  if (unit > 0) return "unit " + std::to_string(unit);
  return CardFound(search) ? "no unit online" : "no card found";
}

std::string UnitName(const CheckReport &report) { return UnitName(report, report.FirstRun.Search); }

// Returns true when report's result goes unit by unit: --unit all, and a
// run was made (a binding that failed tested no unit).
bool ResultByUnit(const CheckReport &report) {
  return report.Options.Unit == AllUnits && report.RunsDone > 0;
}

// One line per unit's outcome, units in a row with the same exit code on
// one line ("units 1-48: exit 0: ..."), in the order they were tested.
std::string UnitOutcomeLines(const CheckReport &report) {
  struct Outcome {
    int Unit;          // 0: no unit to name ("no card found")
    std::string Name;  // the name of a lone unit
    int Code;
  };
  std::vector<Outcome> outcomes;
  for (const CheckReport &unit : report.EarlierUnits)
    outcomes.push_back({ShownUnit(unit, unit.FirstRun.Search), UnitName(unit), unit.ExitCode});
  // The last unit is report itself, whose ExitCode is printed below as the invocation's, so its
  // own code comes from UnitExitCode.
  outcomes.push_back({ShownUnit(report, report.FirstRun.Search), UnitName(report),
                      UnitExitCode(report)});
  std::string text;
  for (size_t i = 0; i < outcomes.size();) {
    size_t end = i + 1;
    // Only neighbours join, which keeps the order of testing: units 1 to 3 with exit 0, unit 4
    // with exit 5 and unit 5 with exit 0 give three lines, "units 1-3", "unit 4" and "unit 5". An
    // outcome with unit 0 has no number for UnitRanges and stays on a line of its own.
    while (end < outcomes.size() && outcomes[i].Unit > 0 && outcomes[end].Unit > 0 &&
           outcomes[end].Code == outcomes[i].Code)
      ++end;
    std::vector<int> units;
    for (size_t j = i; j < end; ++j) units.push_back(outcomes[j].Unit);
    std::string name = end - i > 1 ? "units " + UnitRanges(units) : outcomes[i].Name;
    text += "  " + name + ": " + ExitText(outcomes[i].Code) + "\n";
    i = end;
  }
  return text;
}

// The seed of the fill patterns, so that a finding that depends on them
// can be had again; "" without guarded memory.
std::string PatternSeedLine(const CheckReport &report) {
  if (!PatternSeedShown(report)) return "";
  std::string seed = std::to_string(report.PatternSeed);
  return "  fill pattern seed " + seed + " (--seed " + seed + " fills alike)\n";
}

// With --unit all: the outcome of each unit, then the invocation's.
std::string ResultSection(const CheckReport &report) {
  // What broke off the invocation comes first, in both forms of the result; the exit code is
  // always the last line.
  std::string text = "== result\n";
  if (!report.ZelcheckFailure.empty()) text += "  " + report.ZelcheckFailure + "\n";
  if (report.Hung.Happened) text += "  " + report.Hung.Message + "\n";
  if (report.Ended.Happened) text += "  " + report.Ended.Message + "\n";
  if (report.Exception.Happened) text += "  " + report.Exception.Message + "\n";
  // A binding that failed made no run, so even with --unit all it takes this form.
  if (!ResultByUnit(report))
    return text + UnitResultLines(report) + PatternSeedLine(report) + ExitLine(report.ExitCode);
  return text + UnitOutcomeLines(report) + PatternSeedLine(report) + ExitLine(report.ExitCode);
}

// With --unit all, a unit's own result, at the end of its sections.
std::string UnitResultSection(const CheckReport &report) {
  // After a hang there is no result for the unit here; ResultSection still gives the message of
  // the hang and the unit's outcome.
  if (!ResultByUnit(report) || report.Hung.Happened) return "";
  return "== result (" + UnitName(report) + ")\n" + UnitResultLines(report) +
         ExitLine(UnitExitCode(report));
}

std::string ExpectationSection(const CheckReport &report) {
  if (!report.Expected) return "";
  std::string text = "== expectation (" + report.Options.ExpectPath + ")\n";
  // The diff is added as it stands, so it must bring its own indent and line end.
  return text + (report.ExpectDiff.empty() ? "  the report matches\n" : report.ExpectDiff);
}

std::string RepeatHeading(const CheckReport &report) {
  // A duration above 0 makes this a soak, where the time asked for is shown beside the time taken;
  // otherwise the runs made are set against the runs planned, as in "3 of 10 runs".
  if (report.Options.DurationSeconds > 0)
    return "== soak (" + std::to_string(report.RunsDone) + " runs in " +
           SecondsText(report.RunMilliseconds) + " s of " +
           std::to_string(report.Options.DurationSeconds) + " s, " +
           std::to_string(report.FailedRuns) + " failed)\n";
  return "== repeats (" + std::to_string(report.RunsDone) + " of " +
         std::to_string(RunsToMake(report.Options)) + " runs)\n";
}

// What the runs after the first gave when none differs; endedEarly: a
// later run did not end (a hang, an exception).
std::string NoRepeatDiffers(const CheckReport &report, bool endedEarly) {
  // With an expectation the later runs are measured against it, so the sentence must not claim
  // that they equal run 1.
  if (!report.Expected)
    return endedEarly ? "  every run that ended gave the lines of run 1\n"
                      : "  every run gave the lines of run 1\n";
  return endedEarly ? "  every run after run 1 that ended matches the expectation\n"
                    : "  every run after run 1 matches the expectation\n";
}

std::string RepeatSection(const CheckReport &report) {
  if (!RunsRepeat(report.Options)) return "";
  std::string text = RepeatHeading(report);
  // Later means a run above 1: what stops run 1 is told in that run's own sections, and 0 is the
  // shutdown question, which is no repeat.
  bool hungLater = report.Hung.Happened && report.Hung.Run > 1;
  const DriverException &raised = report.Exception;
  bool raisedLater = raised.Happened && raised.Place == ExceptionInCall && raised.Call.Run > 1;
  if (hungLater)
    text += "  run " + std::to_string(report.Hung.Run) + " did not end: " +
            DriverEntryNames[report.Hung.Call.Entry] + " has not returned\n";
  if (raisedLater)
    text += "  run " + std::to_string(raised.Call.Run) + " did not end: " +
            DriverEntryNames[raised.Call.Entry] + " raised an exception\n";
  const WorkerEnd &ended = report.Ended;
  bool endedLater = ended.Happened && ended.InCall && ended.Call.Run > 1;
  if (endedLater)
    text += "  run " + std::to_string(ended.Call.Run) + " did not end: " +
            DriverEntryNames[ended.Call.Entry] + " ended the process\n";
  // A run that did not end gave no full set of lines, so the sentence then speaks only of runs
  // that ended.
  if (report.Repeats.empty())
    return text + NoRepeatDiffers(report, hungLater || raisedLater || endedLater);
  for (const RepeatDifference &repeat : report.Repeats)
    text += "  run " + std::to_string(repeat.Run) + " differs from " +
            (repeat.AgainstExpectation ? "the expectation" : "run 1") + ":\n" + repeat.Diff;
  // DifferingRuns counts all of them, Repeats holds only those kept with their diff: 12 differing
  // runs with 5 kept give "7 more runs differ".
  int notShown = report.DifferingRuns - (int)report.Repeats.size();
  if (notShown > 0)
    text += "  " + std::to_string(notShown) + " more " + (notShown == 1 ? "run differs" : "runs differ") +
            " (the first " + std::to_string((int)MaxRunsShown) + " are shown)\n";
  if (report.StoppedAtDifference)
    text += "  stopped at run " + std::to_string(report.RunsDone) + " (--until-fail)\n";
  return text;
}

}  // namespace

std::string ShutdownNote(const ShutdownAnswer &answer) {
  // No answer gives no remark, as InUse then holds nothing the driver said. 0 and 1 are the
  // expected answers.
  if (!answer.Answered || answer.InUse == 0 || answer.InUse == 1) return "";
  return "the answer is neither 0 nor 1; zeltest reads every answer but 0 as in use";
}

// Joins neighbours that rise by one: 1, 2, 3, 7, 9, 10 becomes "1-3 7 9-10", and no units give
// "none". The units are not sorted here, so they must come in ascending order for the ranges to be
// complete.
std::string UnitRanges(const std::vector<int> &units) {
  std::string text;
  for (size_t i = 0; i < units.size();) {
    // last moves on while the next unit is one higher; for a lone unit it stays at i and no dash
    // is written. Going on from last + 1 keeps a unit from being listed twice.
    size_t last = i;
    while (last + 1 < units.size() && units[last + 1] == units[last] + 1) ++last;
    text += (text.empty() ? "" : " ") + std::to_string(units[i]);
    if (last > i) text += "-" + std::to_string(units[last]);
    i = last + 1;
  }
  return text.empty() ? "none" : text;
}

std::string LoadedAs(const BindingReport &binding) {
  return binding.SafeSearch ? " (by name, current directory not searched)" : " (path as given)";
}

std::string BindingSection(const BindingReport &binding) {
  std::string text = "== binding\n";
  std::string how = LoadedAs(binding);
  // A library that did not load has no entries to list, so the section ends with the error and its
  // diagnosis.
  if (!binding.Loaded)
    return text + "  " + binding.Requested + how + " could not be loaded: error " +
           std::to_string(binding.LoadError) + " " + binding.LoadErrorText + "\n" +
           DiagnosisText(binding.Diagnosis);
  text += "  library " + binding.LoadedPath + "\n  loaded for " + binding.Requested + how + "\n";
  int found = 0;
  for (const EntryBinding &entry : binding.Entries) {
    text += EntryLine(entry);
    // Only entries really found count; one exported as data has a line above but is not in the
    // sum.
    found += entry.Found ? 1 : 0;
  }
  text += "  " + std::to_string(found) + " of " + std::to_string(binding.Entries.size()) +
          " entry points found\n";
  for (const BindingFinding &finding : binding.Findings) text += "  => " + finding.Message + "\n";
  return text;
}

// Uses only what is known before the load ends: the name asked for and how it is searched. There
// is no loaded path, error or entry to show yet.
std::string UnfinishedLoadSection(const BindingReport &binding) {
  return "== binding\n  " + binding.Requested + LoadedAs(binding) + ": its load did not finish\n";
}

std::string ReportHeading(const CheckReport &report, const SearchRecord &search) {
  // Unit 0 means that no unit was asked for, and the heading then names none.
  if (report.Options.Unit == 0) return "== report\n";
  return "== report (" + UnitName(report, search) + ")\n";
}

// These sections belong to one unit and are repeated for each; what belongs to the whole
// invocation is added by ClosingSections.
std::string UnitSections(const CheckReport &report) {
  return ContractSection(report) + TraceSection(report) + SlowCallSection(report) +
         ExpectationSection(report) + RepeatSection(report) + ResourceSection(report) +
         UnitResultSection(report);
}

// Meant for the last report only, since the shutdown question and the final result occur once,
// after all units.
std::string ClosingSections(const CheckReport &report) {
  return UnitSections(report) + ShutdownSection(report) + ResultSection(report);
}

namespace {

// The call that stopped the first run, if one did: hung or raised.
const CallRecord *StoppingCall(const CheckReport &report) {
  const WorkerEnd &ended = report.Ended;
  if (ended.Happened && ended.InCall && ended.Call.Run == 1) return &ended.Call;
  if (report.Hung.Happened && report.Hung.Run == 1) return &report.Hung.Call;
  const DriverException &raised = report.FirstRun.Exception;
  if (raised.Happened && raised.Call.Run == 1) return &raised.Call;
  return nullptr;
}

// The search section as the live output prints it: an attempt whose call
// stopped the run ends in what stopped it.
std::string SearchSection(const CheckReport &report) {
  const SearchRecord &search = report.FirstRun.Search;
  std::string text = SearchHeading(report);
  const CallRecord *stopping = StoppingCall(report);
  // Without a stopping call this would read "  ()", but both uses below first make sure that there
  // is one.
  std::string stopped = "  (" + StoppedCallNote(report) + ")\n";
  for (size_t i = 0; i < search.Attempts.size(); ++i) {
    const SearchAttempt &attempt = search.Attempts[i];
    // Only the last attempt can have been cut short, and only if its Zel_Init gave no status. An
    // attempt whose handle came back but which was stopped in Zel_Init therefore ends in the note
    // instead of "no Zel_Init".
    bool stoppedHere = i + 1 == search.Attempts.size() && !attempt.Initialised && stopping &&
                       stopping->Entry == Zel_InitIndex;
    text += AttemptStart(attempt.Address) + AttemptHandle(attempt.Handle) +
            (stoppedHere ? stopped : AttemptEnd(attempt));
  }
  uint16_t address;
  // A Zel_Connect that did not return gave no handle, so its line is made here from the address in
  // the call and goes straight from the address to the note.
  if (stopping && ConnectAddress(*stopping, address)) text += AttemptStart(address) + stopped;
  return text;
}

}  // namespace

// Keeps the order of the live output: search, unit table, heading, lines, note. A change of order
// here must be made there too, or the two forms of the report part ways.
std::string FirstRunSections(const CheckReport &report) {
  const RunRecord &first = report.FirstRun;
  std::string text = SearchSection(report) + UnitTableSection(first.Search) +
                     ReportHeading(report, first.Search);
  for (const std::string &line : first.Lines) text += line + "\n";
  return text + StoppedRunNote(report);
}

std::string WholeTextReport(const CheckReport &report) {
  std::string text = BindingSection(report.Binding);
  // A unit without a finished run has no first run to show, but its other sections are still asked
  // for.
  for (const CheckReport &unit : report.EarlierUnits)
    text += (unit.RunsDone > 0 ? FirstRunSections(unit) : "") + UnitSections(unit);
  text += (report.RunsDone > 0 ? FirstRunSections(report) : "") + ClosingSections(report);
  // Escaping the joined text once covers all that came from the driver, such as report lines,
  // export names and diffs, while the line feeds between the sections stay.
  return TerminalText(text);
}
