#include "check_report.h"

#include "transcript.h"
#include "unified_diff.h"

void NoteRepeat(CheckReport &report, int run, const std::vector<std::string> &lines) {
  if (lines == report.FirstRun.Lines) return;
  RepeatDifference repeat;
  repeat.Run = run;
  repeat.Diff = UnifiedDiff(report.FirstRun.Lines, lines, "run 1", "run " + std::to_string(run));
  report.Repeats.push_back(repeat);
}

void CompareWithExpectation(CheckReport &report) {
  if (report.Expected)
    report.ExpectDiff = UnifiedDiff(report.ExpectedLines, report.FirstRun.Lines, "expected",
                                    "actual", DiffContextLines, ExpectedLineMatches);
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
  if (report.Exception.Happened) return ExitDriverException;
  if (!BindingComplete(report.Binding)) return ExitBindingFailed;
  if (report.Hung.Happened) return ExitCallHung;
  if (HasContractFault(report.Contract)) return ExitContractFault;
  if (report.FailedRun != 0) return ExitTestFailed;
  if (!report.Repeats.empty()) return ExitDiffers;
  if (report.Expected && !report.ExpectDiff.empty()) return ExitDiffers;
  return ExitAsExpected;
}

const char *ExitCodeMeaning(int code) {
  switch (code) {
    case ExitAsExpected: return "all as expected";
    case ExitDiffers: return "the report differs from the expectation or between repeats";
    case ExitBindingFailed: return "binding failed";
    case ExitContractFault: return "contract fault";
    case ExitBadUsage: return "bad usage";
    case ExitTestFailed: return "the driver test did not get through";
    case ExitCallHung: return "a driver call did not return in time";
    case ExitDriverException: return "the driver raised an exception";
    case ExitZelcheckFailed: return "zelcheck itself failed";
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
