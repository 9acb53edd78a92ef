#include "run_checks.h"

#include <limits.h>
#include <stdio.h>
#include <time.h>
#include <windows.h>

#include <utility>

#include "call_guard.h"
#include "call_trace.h"
#include "check_run.h"
#include "driver/driver_table.h"
#include "driver_watch.h"
#include "decimal_number.h"
#include "driver_loader.h"
#include "entry_binding.h"
#include "exception_catch.h"
#include "html_file.h"
#include "guarded_memory.h"
#include "json_report.h"
#include "asked_files.h"
#include "junit_file.h"
#include "live_output.h"
#include "record_file.h"
#include "resource_counts.h"
#include "run_heap.h"
#include "run_outcome.h"
#include "soak_progress.h"
#include "standard_output.h"
#include "test/card_search.h"
#include "text_report.h"
#include "text_formats.h"
#include "transcript.h"
#include "watchdog.h"

namespace {

int64_t StartedAt;     // MicrosecondsNow when the checks began
int64_t RunStartedAt;  // and when the current run began

// The start of the invocation in UTC and the computer's name, for the
// JUnit report.
void NoteWhenAndWhere(CheckReport &report) {
  StartedAt = MicrosecondsNow();
  report.StartedAt = UtcIsoTime(time(nullptr));
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  if (GetComputerNameA(name, &size)) report.HostName = name;
}

// Milliseconds since the checks began: where a call stands on the HTML
// page's time axis.
int64_t MillisecondsIn() { return (MicrosecondsNow() - StartedAt) / 1000; }

// Keeps each count taken after run for the HTML page's plots.
void NoteResourceSeries(CheckReport &report, int run, const ResourceSample &after) {
  for (int kind = 0; kind < AllResourceKinds; ++kind)
    if (after.Counted[kind]) AddSample(report.ResourceSeries[kind], run, after.Value[kind]);
}

// What the runs' observer reaches: the watchdog hears of every call, and
// in the text form the live output hears of the first run's calls and lines.
void LiveAndWatchedCallStarting(const CallRecord &call) {
  LiveCallStarting(call);
  WatchCallStarting(call);
}

const RunObserver WatchedRun = {WatchCallStarting, WatchCallReturning, nullptr, nullptr};
const RunObserver LiveRun = {LiveAndWatchedCallStarting, WatchCallReturning, LiveCallEnded,
                             LiveLineWritten};

// The watches' options, from zelcheck's.
DriverWatchOptions WatchOptions(const CheckOptions &options) {
  DriverWatchOptions watch;
  watch.Imports = options.WatchImports;
  watch.FailAllocation = options.FailAllocation;
  watch.FailLaterToo = options.FailLaterToo;
  return watch;
}

bool BindDriverTable(CheckReport &report) {
  int64_t started = MicrosecondsNow();
  BeginLoadWatch();
  HMODULE library = LoadDriverLibrary(report.Options, report.Binding, report.Exception);
  for (const ContractFault &finding : EndLoadWatch(library, WatchOptions(report.Options)))
    report.Contract.push_back(finding);
  NoteDriverModule(library);
  if (library != NULL) LookUpEntryPoints(library, report.Binding, DriverTable);
  report.BindingMicroseconds = MicrosecondsNow() - started;
  return BindingComplete(report.Binding);
}

// A library that loaded is guarded even when binding failed, for the
// shutdown question. Returns false, zelcheck's failure noted, when the
// guards cannot be had: binding went as it went, but nothing can be checked.
bool GuardDriverTable(CheckReport &report, bool bound) {
  const CheckOptions &options = report.Options;
  uint32_t seed = options.SeedGiven ? options.Seed : PatternSeedFromClock();
  if (!InstallCallGuards(DriverTable, options.CheckContract, seed)) {
    report.ZelcheckFailure = "no guarded memory for the contract checks (try --no-contract)";
    fprintf(stderr, "zelcheck: %s\n", report.ZelcheckFailure.c_str());
    return false;
  }
  report.PatternFilled = options.CheckContract;
  report.PatternSeed = seed;
  DriverBound = bound ? 1 : 0;
  return true;
}

// With --slow, keeps a call that took longer than the threshold (the first
// MaxSlowCallsNamed of them; the rest are counted).
void NoteSlowCall(CheckReport &report, const CallRecord &call) {
  int64_t threshold = report.Options.SlowMicroseconds;
  if (threshold < 0 || !call.Returned || call.Microseconds <= threshold) return;
  if (report.SlowCalls.size() < MaxSlowCallsNamed) {
    report.SlowCalls.push_back(call);
    report.SlowCallsAt.push_back(MillisecondsIn());
  } else
    ++report.SlowCallsNotNamed;
}

// Keeps the run's calls' durations and slow calls, and the first run that
// did not get through. Returns true when the run got through.
bool NoteRunOutcome(CheckReport &report, int run, const RunRecord &record) {
  int64_t now = MillisecondsIn();
  for (const CallRecord &call : record.Calls) {
    if (!call.Returned) continue;
    AddDuration(report.Durations[call.Entry], call.Microseconds);
    AddSample(report.Latency[call.Entry], now, call.Microseconds);
    NoteSlowCall(report, call);
  }
  if (record.Faulted) return false;
  std::vector<std::string> failures = TestFailures(record);
  if (failures.empty()) return true;
  if (report.FailedRun == 0) {
    report.FailedRun = run;
    report.TestFailures = failures;
  }
  return false;
}

// With --trace, keeps the calls of a run after the first that differs and
// is shown, or that a fault ended.
void NoteTracedRun(CheckReport &report, int run, const RunRecord &record, bool differs,
                   bool faulted) {
  if (!report.Options.Trace || run == 1) return;
  bool shown = differs && !report.Repeats.empty() && report.Repeats.back().Run == run;
  if (!shown && !faulted) return;
  TracedRun traced;
  traced.Run = run;
  traced.Why = record.Exception.Happened ? "ended by an exception"
               : faulted                  ? "stopped by a contract fault"
               : report.Expected          ? "differs from the expectation"
                                          : "differs from run 1";
  traced.Calls = record.Calls;
  report.TracedRuns.push_back(traced);
}

// Makes run and returns its record; keeps in took how long it took and,
// with the leak check, notes what the process held right before and right
// after it.
RunRecord CountedRun(CheckReport &report, int run, const RunObserver *observer, int64_t &took) {
  bool counting = report.Resources.Taken;
  DriverHoldings held = counting ? DriverHoldingsNow() : DriverHoldings();
  ResourceSample before = counting ? CountBeforeRun() : ResourceSample();
  if (counting) AddDriverHoldings(report.Resources, before, held);
  if (counting) BeginRunAllocations();
  RunStartedAt = MicrosecondsNow();
  RunRecord record = RunOnce(run, observer);
  took = MicrosecondsNow() - RunStartedAt;
  if (counting) {
    EndRunAllocations();
    ResourceSample after = CountAfterRun();
    AddDriverHoldings(report.Resources, after, DriverHoldingsNow());
    NoteRunResources(report.Resources, run, before, after);
    NoteResourceSeries(report, run, after);
  }
  return record;
}

// Makes run and notes everything it says. Returns false when the runs end
// with it: a contract fault or an exception, or with --until-fail a
// difference.
bool MakeRun(CheckReport &report, int run) {
  bool live = !report.Options.Json && run == 1;
  if (live) StartLiveRun(report);
  UnitAddress = 0;  // so that a run that finds no card tests none
  int64_t took = 0;
  RunRecord record = CountedRun(report, run, live ? &LiveRun : &WatchedRun, took);
  report.RunsDone = run;
  NoteRunContract(report, run, record.Contract);
  if (!report.Options.RecordPath.empty()) report.RecordedCalls.push_back(record.Calls);
  report.Exception = record.Exception;
  if (run == 1) {
    report.FirstRun = record;
    report.UnitTested = UnitAddress;
    if (live) EndLiveRun(report);
  }
  // A later run that did not end is not compared.
  bool differs = (run == 1 || !record.Exception.Happened) && CompareRun(report, run, record.Lines);
  bool gotThrough = NoteRunOutcome(report, run, record);
  bool faulted = record.Faulted || HasContractFault(record.Contract);
  if (differs || faulted || !gotThrough) ++report.FailedRuns;
  NoteRunSummary(report, run, took, differs, !gotThrough && !faulted);
  NoteTracedRun(report, run, record, differs, faulted);
  if (faulted) return false;
  if (report.Options.UntilFail && differs) {
    report.StoppedAtDifference = true;
    return false;
  }
  return true;
}

// Returns true when another run is wanted after runsDone: up to --repeat's
// count, or for a soak until its time is up.
bool MoreRunsWanted(const CheckReport &report, int runsDone) {
  if (runsDone == INT_MAX) return false;
  if (report.Options.DurationSeconds == 0) return runsDone < RunsToMake(report.Options);
  return report.RunMilliseconds < report.Options.DurationSeconds * 1000LL;
}

void ShowProgress(const CheckReport &report, bool force) {
  if (report.Options.DurationSeconds > 0)
    ShowSoakProgress(SoakProgressLine(report.RunsDone, report.FailedRuns, report.RunMilliseconds,
                                      report.Options.DurationSeconds * 1000LL),
                     force);
}

// Runs as --repeat or --duration asks; a fault ends the runs, and with
// --until-fail so does the first run that differs.
void RunRepeatedly(CheckReport &report) {
  DWORD start = GetTickCount();
  for (int run = 1;; ++run) {
    bool goOn = MakeRun(report, run);
    report.RunMilliseconds = (DWORD)(GetTickCount() - start);
    ShowProgress(report, false);
    if (!goOn || !MoreRunsWanted(report, run)) break;
  }
  ShowProgress(report, true);
  ClearSoakProgress();
}

// Returns true when the runs of report ended with a contract fault or an
// exception: no other unit is tested then.
bool EndedByFault(const CheckReport &report) {
  return report.Exception.Happened || HasContractFault(report.Contract);
}

// --unit all: report, whose unit is done, joins the earlier units, and
// report starts afresh for unit, with what holds for every unit kept.
void StartNextUnit(CheckReport &report, int unit) {
  report.ExitCode = UnitExitCode(report);
  if (!report.Options.Json) Print(UnitSections(report));
  CheckReport next;
  next.Options = report.Options;
  next.StartAddress = report.StartAddress;
  next.Binding = report.Binding;
  next.Expected = report.Expected;
  next.ExpectedLines = report.ExpectedLines;
  next.AddressNote = report.AddressNote;
  next.StartedAt = report.StartedAt;
  next.HostName = report.HostName;
  next.BindingMicroseconds = report.BindingMicroseconds;
  next.PatternFilled = report.PatternFilled;
  next.PatternSeed = report.PatternSeed;
  next.RecordedCalls = std::move(report.RecordedCalls);
  next.EarlierUnits = std::move(report.EarlierUnits);
  next.Unit = unit;
  next.EarlierUnits.push_back(std::move(report));
  report = std::move(next);
}

// The leak check's findings join the contract faults.
void NoteResourceFindings(CheckReport &report) {
  NoteDriverHolders(report.Resources);
  for (const ContractFault &finding : ResourceFindings(report.Resources))
    report.Contract.push_back(finding);
}

// Tests one unit: unit 0 the first online, as zeltest does. With more than
// one run the leak check counts around each.
void CheckUnit(CheckReport &report, int unit) {
  RequestedUnit = (int16_t)unit;
  report.Unit = unit;
  if (RunsRepeat(report.Options) && report.Options.CheckLeaks)
    StartResourceCounting(report.Resources);
  RunRepeatedly(report);
  NoteResourceFindings(report);
}

// --unit all: the first unit online, then every other unit that run 1's
// table marks online, in turn; a contract fault ends the units too. A run
// 1 that found no card has no table to go by.
void CheckEveryUnit(CheckReport &report) {
  CheckUnit(report, 0);
  if (report.RunsDone == 0 || !CardFound(report.FirstRun.Search)) return;
  int first = report.UnitTested;
  for (int unit : OnlineUnits(report.FirstRun.Search)) {
    if (unit == first) continue;
    if (EndedByFault(report)) return;
    StartNextUnit(report, unit);
    CheckUnit(report, unit);
  }
}

// Returns true when a contract fault or an exception stopped a run:
// nothing more is asked of a driver that left nothing to go on with.
bool RunStoppedByFault(const CheckReport &report) {
  if (report.Exception.Happened) return true;
  for (const ContractFault &finding : report.Contract)
    if (finding.StoppedRun) return true;
  return false;
}

// zeltest asks Zel_CardInUse when its window closes, if the library
// loaded and binding got as far as that entry point.
void AskShutdownQuestion(CheckReport &report) {
  const std::vector<EntryBinding> &entries = report.Binding.Entries;
  if (!report.Binding.Loaded || (int)entries.size() <= Zel_CardInUseIndex) return;
  if (RunStoppedByFault(report)) return;
  for (int i = 0; i <= Zel_CardInUseIndex; ++i)
    if (!entries[i].Found) return;
  ShutdownAnswer &answer = report.Shutdown;
  answer.Asked = true;
  std::vector<ContractFault> findings;
  answer.Answered = AskCardInUse(answer.InUse, findings, report.Exception, &WatchedRun);
  if (answer.Answered) {
    answer.Call = RunCalls().back();
    NoteSlowCall(report, answer.Call);
  }
  NoteRunContract(report, 0, findings);
}

// The recording, when one was asked for and binding got through: runs,
// the last stopped as stop says; notes gets the lines for stderr. Returns
// false when it could not be written.
bool RecordRuns(const CheckReport &report, const std::vector<std::vector<CallRecord>> &runs,
                const RecordingStop &stop, std::string &notes) {
  if (report.Options.RecordPath.empty() || !BindingComplete(report.Binding)) return true;
  return WriteRecording(report, runs, stop, notes);
}

// Where the runs stopped before their end, if they did: at a call that
// raised an exception, or at one whose contract fault left nothing to go
// on with.
RecordingStop RunsStop(const CheckReport &report) {
  RecordingStop stop;
  const DriverException &raised = report.Exception;
  if (raised.Happened && raised.Place == ExceptionInCall) {
    stop.Run = raised.Call.Run;
    stop.Call = raised.Call.Number;
    stop.Why = "it raised " + RaisedText(raised);
    return stop;
  }
  for (const ContractFault &finding : report.Contract)
    if (finding.StoppedRun) {
      stop.Run = finding.Run;
      stop.Call = finding.Call;
      stop.Why = "a contract fault stopped the run there";
      break;
    }
  return stop;
}

// The runs made and the calls after them (the shutdown question joins the
// last run's list), as the recording takes them.
std::vector<std::vector<CallRecord>> RunsToRecord(const CheckReport &report) {
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  const std::vector<CallRecord> &after = RunCalls();
  if (!runs.empty() && !after.empty() && after.back().Run == 0) runs.back().push_back(after.back());
  return runs;
}

// The runs so far and the run that hung at call, up to it: the recording
// of a hang. Returns false when it could not be written.
bool RecordHungRuns(const CheckReport &report, const CallRecord &call, std::string &notes) {
  RecordingStop stop;
  stop.Run = call.Run;
  stop.Call = call.Number;
  stop.Why = "it had not returned after " +
             DecimalText(report.Options.TimeoutMilliseconds, 3) + " s";
  stop.Hung = true;
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  if (call.Run != 0)
    runs.push_back(RunCalls());
  else
    runs = RunsToRecord(report);
  return RecordRuns(report, runs, stop, notes);
}

// zeltest then releases the library when the card is not in use; with
// --release-anyway zelcheck releases it whatever the answer, so that the
// release is checked too. Nothing is called after the release.
void ReleaseAsZeltestDoes(CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  if (!answer.Answered || RunStoppedByFault(report)) return;
  if (answer.InUse != 0 && !report.Options.ReleaseAnyway) return;
  report.Shutdown.Released = true;
  BeginReleaseWatch();
  report.Exception = ReleaseDriverLibrary((HMODULE)DriverTable.Library);
  for (const ContractFault &finding : EndReleaseWatch()) report.Contract.push_back(finding);
}

// After the last of the output: a stdout that did not take all of it is an
// output not written, said on stderr.
void CheckStandardOutput(CheckReport &report) {
  std::string reason;
  if (StandardOutputWhole(reason)) return;
  fprintf(stderr, "zelcheck: cannot write the standard output: %s\n", reason.c_str());
  NoteFileNotWritten(report, "standard output");
  report.ExitCode = DecideExitCode(report);
}

// Writes the first run's lines, of the first unit tested.
bool WriteExpectationFile(const CheckReport &report) {
  const CheckReport &first = report.EarlierUnits.empty() ? report : report.EarlierUnits.front();
  const std::string &path = report.Options.WriteExpectPath;
  if (path.empty() || first.RunsDone == 0) return true;
  std::string problem;
  if (WriteExpectationLines(path, first.FirstRun.Lines, problem)) return true;
  fprintf(stderr, "zelcheck: %s\n", problem.c_str());
  return false;
}

// The end of every invocation that gets as far as its report, after the
// runs as after a hang: the expectation file, the exit code from all that
// was recorded, the JUnit file (which holds the code) and the report;
// notes (the recording's) go to stderr after the result, not amid the
// report lines that a comparison reads; last, whether stdout took it all.
// Returns the exit code.
int FinishInvocation(CheckReport &report, const std::string &notes) {
  if (!WriteExpectationFile(report)) NoteFileNotWritten(report, report.Options.WriteExpectPath);
  report.ExitCode = DecideExitCode(report);
  report.ElapsedMicroseconds = MicrosecondsNow() - StartedAt;
  if (!report.Options.JunitPath.empty() && !WriteJunitFile(report)) {
    NoteFileNotWritten(report, report.Options.JunitPath);
    report.ExitCode = DecideExitCode(report);
  }
  if (!report.Options.HtmlPath.empty() && !WriteHtmlFile(report)) {
    NoteFileNotWritten(report, report.Options.HtmlPath);
    report.ExitCode = DecideExitCode(report);
  }
  ClearSoakProgress();
  if (report.Options.Json) {
    Print(JsonReport(report));
  } else {
    EndLiveRun(report);
    Print(ClosingSections(report));
  }
  fputs(notes.c_str(), stderr);
  CheckStandardOutput(report);
  return report.ExitCode;
}


// On the watchdog thread: the report (context) as it stands, with the
// hung call named, and the recording up to it, then the end of the process.
void FinishAfterHang(const CallRecord &call, void *context) {
  CheckReport &report = *static_cast<CheckReport *>(context);
  HungCall &hung = report.Hung;
  hung.Happened = true;
  hung.Run = call.Run;
  hung.Call = call;
  hung.Message = HungCallMessage(RunCalls(), call, report.Options.TimeoutMilliseconds);
  RunRecord current = CurrentRunRecord();
  if (call.Run == 1) {
    report.RunsDone = 1;
    report.FirstRun = current;
  } else if (call.Run > report.RunsDone) {
    report.RunsDone = call.Run;
  }
  NoteRunContract(report, call.Run, current.Contract);
  if (call.Run > 0) {
    NoteRunSummary(report, call.Run, MicrosecondsNow() - RunStartedAt, false, false);
    NoteResourceFindings(report);  // the shutdown question's come after them
  }
  std::string recordNotes;
  if (!RecordHungRuns(report, call, recordNotes))
    NoteFileNotWritten(report, report.Options.RecordPath);
  int code = FinishInvocation(report, recordNotes);
  fflush(stdout);
  fflush(stderr);
  ExitProcess((UINT)code);
}

}  // namespace

int RunChecks(CheckReport &report) {
  NoteWhenAndWhere(report);
  report.StartAddress = StartAddress;
  bool text = !report.Options.Json;
  bool bound = BindDriverTable(report);
  if (text) Print(BindingSection(report.Binding));
  bool guarded = report.Binding.Loaded && GuardDriverTable(report, bound);
  if (guarded) StartWatchdog(report.Options.TimeoutMilliseconds, FinishAfterHang, &report);
  if (guarded && bound) {
    if (report.Options.Unit == AllUnits)
      CheckEveryUnit(report);
    else
      CheckUnit(report, report.Options.Unit);
  }
  if (guarded) AskShutdownQuestion(report);
  std::string recordNotes;
  if (guarded && !RecordRuns(report, RunsToRecord(report), RunsStop(report), recordNotes))
    NoteFileNotWritten(report, report.Options.RecordPath);
  if (guarded) ReleaseAsZeltestDoes(report);
  return FinishInvocation(report, recordNotes);
}
