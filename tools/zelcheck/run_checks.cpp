#include "run_checks.h"

#include <stdio.h>

#include "call_guard.h"
#include "check_run.h"
#include "driver_loader.h"
#include "entry_binding.h"
#include "json_report.h"
#include "record_file.h"
#include "search_map.h"
#include "test/card_search.h"
#include "text_report.h"

namespace {

void Print(const std::string &text) {
  fputs(text.c_str(), stdout);
  fflush(stdout);
}

bool BindDriverTable(CheckReport &report) {
  HMODULE library = LoadDriverLibrary(report.Options, report.Binding);
  if (library != NULL) LookUpEntryPoints(library, report.Binding, DriverTable);
  return BindingComplete(report.Binding);
}

// The recorders sit in front of the guards, so that what they see went
// through the guard already: the program's own variables, with what the
// driver wrote copied back. Returns false when the guards cannot be had.
bool GuardDriverTable(const CheckOptions &options) {
  if (!InstallCallGuards(DriverTable, options.CheckContract)) {
    fprintf(stderr, "zelcheck: no guarded memory for the contract checks (try --no-contract)\n");
    return false;
  }
  InstallSearchRecorders(DriverTable);
  DriverBound = 1;
  return true;
}

// Runs up to the count asked for; a contract fault ends the runs.
void RunRepeatedly(CheckReport &report) {
  for (int run = 1; run <= report.Options.RepeatCount; ++run) {
    RunRecord record = RunOnce(run);
    report.RunsDone = run;
    NoteRunContract(report, run, record.Contract);
    if (!report.Options.RecordPath.empty()) report.RecordedCalls.push_back(record.Calls);
    if (run == 1)
      report.FirstRun = record;
    else
      NoteRepeat(report, run, record.Lines);
    if (record.Faulted || HasContractFault(record.Contract)) return;
  }
}

}  // namespace

int RunChecks(CheckReport &report) {
  report.StartAddress = StartAddress;
  bool text = !report.Options.Json;
  bool bound = BindDriverTable(report);
  if (text) Print(BindingSection(report.Binding));
  bool guarded = bound && GuardDriverTable(report.Options);
  if (guarded) {
    RunRepeatedly(report);
    CompareWithExpectation(report);
    if (!report.Options.RecordPath.empty()) WriteRecording(report);
  }
  report.ExitCode = bound && !guarded ? ExitBindingFailed : DecideExitCode(report);
  Print(text ? RunSections(report) : JsonReport(report));
  return report.ExitCode;
}
