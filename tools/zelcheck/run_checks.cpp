#include "run_checks.h"

#include <limits.h>
#include <stdio.h>
#include <time.h>
#include <windows.h>

#include <utility>

#include "call_guard.h"
#include "call_trace.h"
#include "driver/driver_table.h"
#include "driver_watch.h"
#include "decimal_number.h"
#include "html_file.h"
#include "guarded_memory.h"
#include "json_report.h"
#include "asked_files.h"
#include "junit_file.h"
#include "live_output.h"
#include "record_file.h"
#include "run_outcome.h"
#include "soak_progress.h"
#include "standard_output.h"
#include "test/card_search.h"
#include "text_report.h"
#include "text_formats.h"
#include "transcript.h"
#include "worker_link.h"
#include "worker_replay.h"

namespace {

int64_t StartedAt;     // MicrosecondsNow when the checks began
int64_t RunStartedAt;  // and when the current run began
CheckReport *Report;   // the invocation's, for an ending that comes amid the runs
WorkerView View;       // the worker, as its messages tell it
uint32_t LastHeard;    // GetTickCount when the worker was last heard or asked
int64_t StepStartedAt; // MicrosecondsNow when the load or the release began
bool Bound;            // all twelve entry points found
bool Guarded;          // and the guards installed: the driver may be called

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

// Marks the driver's own counts that a sample from the worker holds (its
// heap bytes and threads, as the watches count them) counted in resources.
void NoteDriverCounts(ResourceReport &resources, ResourceSample &sample) {
  DriverHoldings held;
  held.HeapWatched = sample.Counted[ResourceDriverHeap];
  held.HeapBytes = sample.Value[ResourceDriverHeap];
  held.ThreadsWatched = sample.Counted[ResourceDriverThreads];
  held.Threads = sample.Value[ResourceDriverThreads];
  AddDriverHoldings(resources, sample, held);
}

// Keeps each count taken after run for the HTML page's plots.
void NoteResourceSeries(CheckReport &report, int run, const ResourceSample &after) {
  for (int kind = 0; kind < AllResourceKinds; ++kind)
    if (after.Counted[kind]) AddSample(report.ResourceSeries[kind], run, after.Value[kind]);
}

// In the text form the live output hears of the first run's calls and lines.
const RunObserver LiveRun = {LiveCallStarting, nullptr, LiveCallEnded, LiveLineWritten};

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

// --- the worker, asked and heard

[[noreturn]] void FinishAfterHang();
[[noreturn]] void FinishAfterEnd(const std::string &why, bool malformed);
[[noreturn]] void FinishAfterCrash(const WorkerEvent &event);

// The milliseconds the worker may stay silent where it is: a call, the
// load or the release has --timeout; zelcheck's own work in the worker
// (its start, the counts between runs) is given a minute at least.
bool SilenceAllowed(uint32_t &milliseconds) {
  int timeout = Report->Options.TimeoutMilliseconds;
  if (timeout <= 0) return false;
  bool library = View.Step == StepLoad || View.Step == StepRelease;
  bool timed = (View.Step == StepCall && View.InCall) || library;
  milliseconds = library ? (uint32_t)StepAllowance(View.Step, timeout)
                 : timed ? (uint32_t)timeout
                         : (uint32_t)(timeout > 60000 ? timeout : 60000);
  return true;
}

bool IsReply(int kind) {
  return kind == EventBound || kind == EventCountingStarted || kind == EventRunEnded ||
         kind == EventAnswered || kind == EventReleased || kind == EventGoodbye;
}

// With --slow, names the load or the release (what, "the library's load
// (LoadLibrary, its DllMain at attach)") when it took longer than the
// threshold, by the supervisor's clock from the step's start to its end.
void NoteSlowStep(CheckReport &report, const char *what) {
  int64_t threshold = report.Options.SlowMicroseconds;
  int64_t took = MicrosecondsNow() - StepStartedAt;
  if (threshold < 0 || took <= threshold) return;
  report.SlowSteps.push_back(std::string(what) + " took " + DecimalText(took, 3) + " ms");
}

// Takes in the worker's messages up to the reply of kind to the last
// command and returns it. The worker's hang, its end, a message that makes
// no sense or an exception it tells end the invocation here.
WorkerEvent AwaitReply(int kind) {
  for (;;) {
    WorkerEvent event;
    std::string why;
    uint32_t allowed = 0;
    bool forever = !SilenceAllowed(allowed);
    LinkResult got = NextWorkerMessage(event, LastHeard + allowed, forever, why);
    if (got == LinkTimedOut) FinishAfterHang();
    if (got != LinkEvent) FinishAfterEnd(why, got == LinkMalformed);
    LastHeard = GetTickCount();
    if (event.Kind == EventLoadStarted || event.Kind == EventReleaseStarted)
      StepStartedAt = MicrosecondsNow();
    if (!ApplyWorkerEvent(View, event, why)) FinishAfterEnd(why, true);
    if (event.Kind == EventCrashed) FinishAfterCrash(event);
    if (event.Kind == kind) return event;
    if (IsReply(event.Kind)) FinishAfterEnd("an answer out of turn", true);
  }
}

// Sends a command and returns its reply.
WorkerEvent Ask(int command, const std::string &bytes, int reply) {
  SendCommand(command, bytes);
  LastHeard = GetTickCount();
  return AwaitReply(reply);
}

[[noreturn]] void Garbled() { FinishAfterEnd("an answer whose fields do not parse", true); }

// Loads and binds the driver in the worker. Returns true when binding got
// through; Guarded says whether the guards could be had.
bool BindDriverTable(CheckReport &report) {
  BindCommand command;
  command.DriverPath = report.Options.DriverPath;
  command.CheckContract = report.Options.CheckContract;
  command.StartAddress = StartAddress;
  command.Seed = report.Options.SeedGiven ? report.Options.Seed : PatternSeedFromClock();
  command.WatchImports = report.Options.WatchImports;
  command.FailAllocation = report.Options.FailAllocation;
  command.FailLaterToo = report.Options.FailLaterToo;
  // Said before the load, for a load that never comes back.
  report.Binding.SafeSearch = command.DriverPath.empty();
  report.Binding.Requested = report.Binding.SafeSearch ? ZEL_DRIVER_FILE_NAME : command.DriverPath;
  BoundEvent bound;
  if (!UnpackBound(Ask(CommandBind, PackBind(command), EventBound).Bytes, bound)) Garbled();
  View.Step = StepOther;
  NoteSlowStep(report, "the library's load (LoadLibrary, its DllMain at attach)");
  report.Binding = bound.Binding;
  if (bound.Raised.Happened) report.Exception = bound.Raised;
  report.BindingMicroseconds = bound.Microseconds;
  for (const ContractFault &finding : bound.Findings) report.Contract.push_back(finding);
  Guarded = report.Binding.Loaded && bound.Guarded;
  // Binding went as it went, but without the guards nothing can be checked.
  if (report.Binding.Loaded && !bound.Guarded) {
    report.ZelcheckFailure = "no guarded memory for the contract checks (try --no-contract)";
    fprintf(stderr, "zelcheck: %s\n", report.ZelcheckFailure.c_str());
  }
  report.PatternFilled = Guarded && report.Options.CheckContract;
  report.PatternSeed = bound.PatternSeed;
  return BindingComplete(report.Binding);
}

void StartCounting(ResourceReport &resources) {
  if (!UnpackResources(Ask(CommandCount, "", EventCountingStarted).Bytes, resources)) Garbled();
}

// Makes run in the worker and returns its record, rebuilt from what the
// worker told, observer hearing of it; keeps in took how long it took and,
// with the leak check, notes what the worker held right before and right
// after it.
RunRecord CountedRun(CheckReport &report, int run, const RunObserver *observer, int64_t &took) {
  RunCommand command;
  command.Run = run;
  command.Unit = RequestedUnit;
  command.Counting = report.Resources.Taken;
  command.Live = observer != nullptr;
  BeginViewRun(View, run, observer);
  RunStartedAt = MicrosecondsNow();
  RunEndEvent end;
  if (!UnpackRunEnd(Ask(CommandRun, PackRun(command), EventRunEnded).Bytes, end)) Garbled();
  took = end.Microseconds;
  View.Findings.insert(View.Findings.end(), end.Findings.begin(), end.Findings.end());
  UnitAddress = (int16_t)end.UnitAddress;
  if (command.Counting) {
    NoteDriverCounts(report.Resources, end.Before);
    NoteDriverCounts(report.Resources, end.After);
    for (int kind = 0; kind < AllResourceKinds; ++kind) report.Resources.Holders[kind] = end.Holders[kind];
    NoteRunResources(report.Resources, run, end.Before, end.After);
    NoteResourceSeries(report, run, end.After);
  }
  return ViewRunRecord(View, end.Faulted, end.Raised);
}

// Makes run and notes everything it says. Returns false when the runs end
// with it: a contract fault or an exception, or with --until-fail a
// difference.
bool MakeRun(CheckReport &report, int run) {
  bool live = !report.Options.Json && run == 1;
  if (live) StartLiveRun(report, View.Lines, View.Calls);
  UnitAddress = 0;  // so that a run that finds no card tests none
  int64_t took = 0;
  RunRecord record = CountedRun(report, run, live ? &LiveRun : nullptr, took);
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
  for (const ContractFault &finding : ResourceFindings(report.Resources))
    report.Contract.push_back(finding);
}

// Tests one unit: unit 0 the first online, as zeltest does. With more than
// one run the leak check counts around each.
void CheckUnit(CheckReport &report, int unit) {
  RequestedUnit = (int16_t)unit;
  report.Unit = unit;
  if (RunsRepeat(report.Options) && report.Options.CheckLeaks) StartCounting(report.Resources);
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
  BeginViewRun(View, 0, nullptr);
  AnswerEvent told;
  if (!UnpackAnswer(Ask(CommandAsk, "", EventAnswered).Bytes, told)) Garbled();
  View.Findings.insert(View.Findings.end(), told.Findings.begin(), told.Findings.end());
  report.Exception = told.Raised;
  answer.InUse = told.InUse;
  answer.Answered = told.Answered;
  if (answer.Answered && !View.Calls.empty()) {
    answer.Call = View.Calls.back();
    NoteSlowCall(report, answer.Call);
  }
  NoteRunContract(report, 0, View.Findings);
}

// zeltest then releases the library when the card is not in use; with
// --release-anyway zelcheck releases it whatever the answer, so that the
// release is checked too. Nothing is called after the release.
void ReleaseAsZeltestDoes(CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  if (!answer.Answered || RunStoppedByFault(report)) return;
  if (answer.InUse != 0 && !report.Options.ReleaseAnyway) return;
  report.Shutdown.Released = true;
  ReleasedEvent released;
  if (!UnpackReleased(Ask(CommandRelease, "", EventReleased).Bytes, released)) Garbled();
  report.Exception = released.Raised;
  for (const ContractFault &finding : released.Findings) report.Contract.push_back(finding);
  View.Step = StepAfterRelease;
  NoteSlowStep(report, "the library's release (FreeLibrary, its DllMain at detach)");
}

// The worker is told to end and given a moment for it: a crash of a thread
// the driver left running comes before its goodbye. What its DllMain does
// as the process ends without a release comes after, as in zeltest.
void QuitWorker() {
  if (View.Step != StepAfterRelease) View.Step = StepOther;
  Ask(CommandQuit, "", EventGoodbye);
  uint32_t code;
  WorkerExitCode(code);
}

// --- the one ending

// The runs made and the calls after them (the shutdown question joins the
// last run's list), as the recording takes them.
std::vector<std::vector<CallRecord>> RunsToRecord(const CheckReport &report) {
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  if (!runs.empty() && View.Run == 0 && !View.Calls.empty()) runs.back().push_back(View.Calls.back());
  return runs;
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

// The recording, when one was asked for and binding got through: the runs
// made, and a run that stopped (stopped, may be null) up to where it did;
// notes gets the lines for stderr. Returns false when it could not be
// written.
bool RecordRuns(const CheckReport &report, const RecordingStop *stopped, std::string &notes) {
  if (report.Options.RecordPath.empty() || !Guarded || !BindingComplete(report.Binding))
    return true;
  if (stopped == nullptr) return WriteRecording(report, RunsToRecord(report), RunsStop(report), notes);
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  if (View.Run != 0)
    runs.push_back(View.Calls);
  else
    runs = RunsToRecord(report);
  return WriteRecording(report, runs, *stopped, notes);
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

// How every invocation that got to its checks ends, the runs through or
// stopped (stopped: where, for the recording): the files asked for, the
// exit code decided from all that was recorded, the JUnit file and the HTML
// page (which hold the code), the rest of the report printed; notes (the
// recording's) go to stderr after the result, not amid the report lines
// that a comparison reads; last, whether stdout took it all. Returns the
// exit code.
int EndInvocation(CheckReport &report, const RecordingStop *stopped) {
  std::string recordNotes;
  if (!RecordRuns(report, stopped, recordNotes)) NoteFileNotWritten(report, report.Options.RecordPath);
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
  fputs(recordNotes.c_str(), stderr);
  CheckStandardOutput(report);
  fflush(stdout);
  fflush(stderr);
  return report.ExitCode;
}

// A run that cannot end (its call hangs, the worker died in it) is kept
// as far as it went: its record, findings and time.
void NoteUnfinishedRun(CheckReport &report, const DriverException &raised) {
  if (View.Step != StepCall) return;
  int run = View.Run;
  RunRecord current = ViewRunRecord(View, raised.Happened, raised);
  if (run == 1) {
    report.RunsDone = 1;
    report.FirstRun = current;
  } else if (run > report.RunsDone) {
    report.RunsDone = run;
  }
  NoteRunContract(report, run, current.Contract);
  if (run > 0) {
    NoteRunSummary(report, run, MicrosecondsNow() - RunStartedAt, false, false);
    NoteResourceFindings(report);  // the shutdown question's come after them
  }
}

// Ends the invocation before its end: the worker is gone or made to go,
// the report says why, and the run in progress is recorded up to where it
// stopped as why says (hung: the sim's hang replays it alike).
[[noreturn]] void FinishEarly(const std::string &why, bool hung) {
  EndWorker();
  CheckReport &report = *Report;
  if (View.Step == StepLoad && !report.Options.Json) Print(UnfinishedLoadSection(report.Binding));
  RecordingStop stop;
  bool inRun = View.Step == StepCall && !View.Calls.empty();
  if (inRun) {
    stop.Run = View.Run;
    stop.Call = View.Calls.back().Number;
    stop.Why = why;
    stop.Hung = hung;
  }
  StopWatch();
  ExitProcess((UINT)EndInvocation(report, inRun ? &stop : nullptr));
}

void FinishAfterHang() {
  CheckReport &report = *Report;
  report.Hung = HangOf(View, report.Options.TimeoutMilliseconds);
  NoteUnfinishedRun(report, DriverException());
  FinishEarly("it had not returned after " +
                  DecimalText(report.Options.TimeoutMilliseconds, 3) + " s",
              true);
}

void FinishAfterEnd(const std::string &why, bool malformed) {
  CheckReport &report = *Report;
  uint32_t code = 0;
  bool known = false;
  if (malformed)
    EndWorker();
  else
    known = WorkerExitCode(code);
  report.Ended = WorkerEndOf(View, why, known, code);
  NoteUnfinishedRun(report, DriverException());
  FinishEarly("the process ended there", false);
}

void FinishAfterCrash(const WorkerEvent &event) {
  CheckReport &report = *Report;
  DriverException told;
  if (!UnpackException(event.Bytes, told)) FinishAfterEnd("an exception whose fields do not parse", true);
  report.Exception = CrashOf(View, told);
  NoteUnfinishedRun(report, report.Exception);
  FinishEarly("it raised " + RaisedText(report.Exception), false);
}

}  // namespace

int RunChecks(CheckReport &report) {
  NoteWhenAndWhere(report);
  report.StartAddress = StartAddress;
  Report = &report;
  std::string why;
  if (!StartWorker(report.Options.TimeoutMilliseconds, why)) {
    fprintf(stderr, "zelcheck: cannot start its worker process: %s\n", why.c_str());
    return ExitZelcheckFailed;
  }
  bool text = !report.Options.Json;
  Bound = BindDriverTable(report);
  if (text) Print(BindingSection(report.Binding));
  if (Guarded && Bound) {
    if (report.Options.Unit == AllUnits)
      CheckEveryUnit(report);
    else
      CheckUnit(report, report.Options.Unit);
  }
  if (Guarded) AskShutdownQuestion(report);
  if (Guarded) ReleaseAsZeltestDoes(report);
  QuitWorker();
  StopWatch();
  return EndInvocation(report, nullptr);
}
