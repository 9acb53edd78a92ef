#include "check_report.h"

#include "transcript.h"
#include "unified_diff.h"

namespace {

// Returns true when lines are what report compares them with: --expect's
// lines, {*} and all, else run 1's.
bool LinesAsCompared(const CheckReport &report, const std::vector<std::string> &lines) {
  if (!report.Expected) return lines == report.FirstRun.Lines;
  const std::vector<std::string> &expected = report.ExpectedLines;
  if (expected.size() != lines.size()) return false;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!ExpectedLineMatches(expected[i], lines[i])) return false;
  return true;
}

}  // namespace

bool CompareRun(CheckReport &report, int run, const std::vector<std::string> &lines) {
  if ((run > 1 || report.Expected) && LinesAsCompared(report, lines)) return false;
  if (run == 1 && !report.Expected) return false;
  // The diff is made only for a run that is kept: a soak's later runs are
  // only counted.
  bool kept = run == 1 || report.Repeats.size() < MaxRunsShown;
  if (run > 1) ++report.DifferingRuns;
  if (!kept) return true;
  // A single run's lines are "actual"; among several each is named.
  std::string name = run == 1 && !RunsRepeat(report.Options) ? "actual"
                                                               : "run " + std::to_string(run);
  std::string diff = report.Expected
                         ? UnifiedDiff(report.ExpectedLines, lines, "expected", name,
                                       DiffContextLines, ExpectedLineMatches)
                         : UnifiedDiff(report.FirstRun.Lines, lines, "run 1", name);
  if (run == 1) {
    report.ExpectDiff = diff;
    return true;
  }
  RepeatDifference repeat;
  repeat.Run = run;
  repeat.AgainstExpectation = report.Expected;
  repeat.Diff = diff;
  report.Repeats.push_back(repeat);
  return true;
}

void NoteRunSummary(CheckReport &report, int run, int64_t microseconds, bool differs,
                    bool notThrough) {
  if (run <= MaxRunsListed) {
    RunSummary summary;
    summary.Microseconds = microseconds;
    summary.Differs = differs;
    summary.NotThrough = notThrough;
    report.Runs.push_back(summary);
    return;
  }
  report.LaterRunsMicroseconds += microseconds;
  if (differs || notThrough) ++report.LaterFailedRuns;
}

bool BindingComplete(const BindingReport &binding) {
  if (!binding.Loaded || binding.Entries.empty()) return false;
  for (const EntryBinding &entry : binding.Entries)
    if (!entry.Found) return false;
  return true;
}

// An exception comes first: it is what ends the program at the card, in a
// call as in DllMain, and it stopped the run it happened in, so nothing
// after it was seen. That includes a binding: a library whose DllMain
// raised as it loaded did not load, and the exception says why. A hang and
// an exception cannot both happen (either ends the driver's calls).
int DecideExitCode(const CheckReport &report) {
  if (report.Ended.Happened) return ExitProcessEnded;
  if (report.Exception.Happened) return ExitDriverException;
  if (report.Hung.Happened && report.Hung.Step != StepCall) return ExitCallHung;
  if (!BindingComplete(report.Binding)) return ExitBindingFailed;
  if (report.Hung.Happened) return ExitCallHung;
  if (HasContractFault(report.Contract)) return ExitContractFault;
  if (report.FailedRun != 0) return ExitTestFailed;
  if (!report.Repeats.empty()) return ExitDiffers;
  if (report.Expected && !report.ExpectDiff.empty()) return ExitDiffers;
  return ExitAsExpected;
}

int GravestExitCode(int first, int second) {
  static const int order[] = {ExitProcessEnded, ExitDriverException, ExitBindingFailed,
                              ExitCallHung,     ExitContractFault,   ExitTestFailed,
                              ExitDiffers};
  for (int code : order)
    if (first == code || second == code) return code;
  return ExitAsExpected;
}

int InvocationExitCode(const CheckReport &report) {
  int code = DecideExitCode(report);
  for (const CheckReport &unit : report.EarlierUnits) code = GravestExitCode(code, unit.ExitCode);
  return code;
}

const char *ExitCodeMeaning(int code) {
  switch (code) {
    case ExitAsExpected: return "all as expected";
    case ExitDiffers: return "the report differs from the expectation or between repeats";
    case ExitBindingFailed: return "binding failed";
    case ExitContractFault: return "contract fault";
    // A report ends with 4 only when --write-expect's or --record's file
    // failed: usage errors and an unreadable --expect end before it.
    case ExitBadUsage: return "a file asked for could not be written";
    case ExitTestFailed: return "the driver test did not get through";
    case ExitCallHung: return "a driver call did not return in time";
    case ExitDriverException: return "the driver raised an exception";
    case ExitZelcheckFailed: return "zelcheck itself failed";
    case ExitProcessEnded: return "the driver ended the process that ran it";
  }
  return "unknown";
}

bool HasContractFault(const std::vector<ContractFault> &findings) {
  for (const ContractFault &finding : findings)
    if (!IsContractNote(finding.Kind)) return true;
  return false;
}

void NoteRunContract(CheckReport &report, int run, const std::vector<ContractFault> &findings) {
  for (const ContractFault &finding : findings)
    if (run == 1 || !IsContractNote(finding.Kind)) report.Contract.push_back(finding);
}
