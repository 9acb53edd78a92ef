#include "run_checks.h"

#include <stdio.h>
#include <windows.h>

#include "call_guard.h"
#include "call_trace.h"
#include "check_run.h"
#include "driver_loader.h"
#include "entry_binding.h"
#include "entry_index.h"
#include "json_report.h"
#include "live_output.h"
#include "run_outcome.h"
#include "record_file.h"
#include "search_map.h"
#include "test/card_search.h"
#include "text_report.h"
#include "transcript.h"
#include "watchdog.h"

namespace {

CheckReport *Report;  // for the watchdog, which completes it

bool BindDriverTable(CheckReport &report) {
  HMODULE library = LoadDriverLibrary(report.Options, report.Binding);
  if (library != NULL) LookUpEntryPoints(library, report.Binding, DriverTable);
  return BindingComplete(report.Binding);
}

// The recorders sit in front of the guards, so that what they see went
// through the guard already: the program's own variables, with what the
// driver wrote copied back. A library that loaded is guarded even when
// binding failed, for the shutdown question. Returns false when the guards
// cannot be had.
bool GuardDriverTable(const CheckOptions &options, bool bound) {
  if (!InstallCallGuards(DriverTable, options.CheckContract)) {
    fprintf(stderr, "zelcheck: no guarded memory for the contract checks (try --no-contract)\n");
    return false;
  }
  InstallSearchRecorders(DriverTable);
  DriverBound = bound ? 1 : 0;
  return true;
}

// Keeps the run's calls' durations and whether it got through.
void NoteRunOutcome(CheckReport &report, int run, const RunRecord &record) {
  for (const CallRecord &call : record.Calls)
    if (call.Returned) report.Durations[call.Entry].push_back(call.Microseconds);
  if (report.FailedRun != 0 || record.Faulted) return;
  std::vector<std::string> failures = TestFailures(record);
  if (failures.empty()) return;
  report.FailedRun = run;
  report.TestFailures = failures;
}

// Runs up to the count asked for; a fault ends the runs, and with
// --until-fail so does the first run that differs.
void RunRepeatedly(CheckReport &report) {
  int runs = RunsToMake(report.Options);
  for (int run = 1; run <= runs; ++run) {
    RunRecord record = RunOnce(run);
    report.RunsDone = run;
    NoteRunContract(report, run, record.Contract);
    if (!report.Options.RecordPath.empty()) report.RecordedCalls.push_back(record.Calls);
    if (run == 1) {
      report.FirstRun = record;
      EndLiveRun();
    } else {
      NoteRepeat(report, run, record.Lines);
    }
    NoteRunOutcome(report, run, record);
    if (record.Faulted || HasContractFault(record.Contract)) return;
    if (report.Options.UntilFail && !report.Repeats.empty()) {
      report.StoppedAtDifference = true;
      return;
    }
  }
}

// Returns true when a contract fault stopped a run: nothing more is asked
// of a driver that left nothing to go on with.
bool RunStoppedByFault(const CheckReport &report) {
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
  answer.Answered = AskCardInUse(answer.InUse, findings);
  if (answer.Answered) answer.Call = RunCalls().back();
  NoteRunContract(report, 0, findings);
}

// The recording, when one was asked for and binding got through: runs,
// the last stopped as stop says.
void RecordRuns(const CheckReport &report, const std::vector<std::vector<CallRecord>> &runs,
                const RecordingStop &stop) {
  if (report.Options.RecordPath.empty() || !BindingComplete(report.Binding)) return;
  WriteRecording(report, runs, stop);
}

// Where a contract fault stopped the runs, if one did.
RecordingStop FaultStop(const CheckReport &report) {
  RecordingStop stop;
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
// of a hang.
void RecordHungRuns(const CheckReport &report, const CallRecord &call) {
  RecordingStop stop;
  stop.Run = call.Run;
  stop.Call = call.Number;
  stop.Why = "it had not returned after " + std::to_string(report.Options.TimeoutSeconds) + " s";
  stop.Hung = true;
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  if (call.Run != 0)
    runs.push_back(RunCalls());
  else
    runs = RunsToRecord(report);
  RecordRuns(report, runs, stop);
}

// On the watchdog thread: the report as it stands, with the hung call
// named, and the recording up to it, then the end of the process.
void FinishAfterHang(const CallRecord &call) {
  CheckReport &report = *Report;
  HungCall &hung = report.Hung;
  hung.Happened = true;
  hung.Run = call.Run;
  hung.Call = call;
  hung.Message = HungCallMessage(RunCalls(), call, report.Options.TimeoutSeconds);
  RunRecord current = CurrentRunRecord();
  if (call.Run == 1) {
    report.RunsDone = 1;
    report.FirstRun = current;
  } else if (call.Run > report.RunsDone) {
    report.RunsDone = call.Run;
  }
  NoteRunContract(report, call.Run, current.Contract);
  RecordHungRuns(report, call);
  report.ExitCode = DecideExitCode(report);
  if (report.Options.Json) {
    Print(JsonReport(report));
  } else {
    EndLiveRun();
    Print(RunSections(report));
  }
  fflush(stdout);
  fflush(stderr);
  ExitProcess((UINT)report.ExitCode);
}

bool WriteExpectationFile(const CheckReport &report) {
  const std::string &path = report.Options.WriteExpectPath;
  if (path.empty() || report.RunsDone == 0) return true;
  if (WriteTranscript(path, report.FirstRun.Lines)) return true;
  fprintf(stderr, "zelcheck: cannot write the expectation file %s\n", path.c_str());
  return false;
}

}  // namespace

int RunChecks(CheckReport &report) {
  Report = &report;
  report.StartAddress = StartAddress;
  bool text = !report.Options.Json;
  bool bound = BindDriverTable(report);
  if (text) Print(BindingSection(report.Binding));
  bool guarded = report.Binding.Loaded && GuardDriverTable(report.Options, bound);
  if (guarded) {
    if (text) StartLiveOutput(report);
    StartWatchdog(report.Options.TimeoutSeconds, FinishAfterHang);
  }
  if (guarded && bound) {
    RunRepeatedly(report);
    CompareWithExpectation(report);
  }
  if (guarded) AskShutdownQuestion(report);
  if (guarded) RecordRuns(report, RunsToRecord(report), FaultStop(report));
  bool written = WriteExpectationFile(report);
  report.ExitCode = bound && !guarded ? ExitBindingFailed : DecideExitCode(report);
  Print(text ? RunSections(report) : JsonReport(report));
  return written ? report.ExitCode : ExitBadUsage;
}
