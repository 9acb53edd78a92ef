/*
 * Turns what the runs recorded into verdicts: whether a run's lines differ, which outcomes apply,
 * and the one exit code they add up to. CompareRun and the Note functions fill a CheckReport as
 * runs finish; UnitOutcomes then reads it into a bit set, and GravestExitCode picks one code from
 * that set by rank. The exit code is worked out from the report as it stands, so anything noted
 * after DecideExitCode needs a new call to count. CompareRun does not store run 1's lines: without
 * an expectation, FirstRun must hold them before run 2 is compared.
 */
#include "check_report.h"

#include "transcript.h"
#include "unified_diff.h"

namespace {

// Returns true when lines are what report compares them with: --expect's
// lines, {*} and all, else run 1's.
bool LinesAsCompared(const CheckReport &report, const std::vector<std::string> &lines) {
  if (!report.Expected) return lines == report.FirstRun.Lines;
  const std::vector<std::string> &expected = report.ExpectedLines;
  // Matching goes line by line, so a surplus or missing line is a difference whatever the patterns
  // allow.
  if (expected.size() != lines.size()) return false;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!ExpectedLineMatches(expected[i], lines[i])) return false;
  return true;
}

}  // namespace

bool CompareRun(CheckReport &report, int run, const std::vector<std::string> &lines) {
  if ((run > 1 || report.Expected) && LinesAsCompared(report, lines)) return false;
  // Without an expectation run 1 is itself the yardstick; past this point the lines are known to
  // differ.
  if (run == 1 && !report.Expected) return false;
  // The diff is made only for a run that is kept: a soak's later runs are
  // only counted.
  bool kept = run == 1 || report.Repeats.size() < MaxRunsShown;
  // Counted before the early return: with 12 differing later runs, Repeats holds 10 and
  // DifferingRuns says 12.
  if (run > 1) ++report.DifferingRuns;
  if (!kept) return true;
  // A single run's lines are "actual"; among several each is named.
  std::string name = run == 1 && !RunsRepeat(report.Options) ? "actual"
                                                               : "run " + std::to_string(run);
  // The diff takes the same matcher as LinesAsCompared, so a line accepted there by its pattern is
  // not shown as changed here.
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
  // A run that both differs and did not get through counts once.
  if (differs || notThrough) ++report.LaterFailedRuns;
}

std::string ReleaseUncheckedNote(const ShutdownAnswer &answer) {
  if (!answer.Answered || answer.InUse == 0 || answer.Released) return "";
  return "the library was not released, so its release and its DllMain at detach were not "
         "checked: --release-anyway releases it after the question whatever the answer";
}

bool BindingComplete(const BindingReport &binding) {
  // With no entries the loop below would find nothing missing and call the binding complete.
  if (!binding.Loaded || binding.Entries.empty()) return false;
  for (const EntryBinding &entry : binding.Entries)
    if (!entry.Found) return false;
  return true;
}

ExitCodeSet UnitOutcomes(const CheckReport &unit) {
  // Outcomes are gathered, not ranked: a contract fault (3) with a difference (1) gives 8 + 2 =
  // 10, from which GravestExitCode returns 3, as rank 7 comes before rank 9.
  ExitCodeSet codes = 0;
  if (unit.Ended.Happened) codes |= 1u << ExitProcessEnded;
  if (unit.Exception.Happened) codes |= 1u << ExitDriverException;
  // A load that never came back left no binding: the hang is what it says.
  bool hungOutsideCalls = unit.Hung.Happened && unit.Hung.Step != StepCall;
  if (!BindingComplete(unit.Binding) && !hungOutsideCalls) codes |= 1u << ExitBindingFailed;
  if (unit.Hung.Happened) codes |= 1u << ExitCallHung;
  if (HasContractFault(unit.Contract)) codes |= 1u << ExitContractFault;
  if (unit.FailedRun != 0) codes |= 1u << ExitTestFailed;
  // Run 1's mismatch is kept only in ExpectDiff, so Repeats alone would miss it.
  if (!unit.Repeats.empty() || (unit.Expected && !unit.ExpectDiff.empty()))
    codes |= 1u << ExitDiffers;
  return codes;
}

int GravestExitCode(ExitCodeSet codes) {
  const ExitCodeFacts *gravest = nullptr;
  for (const ExitCodeFacts &facts : ExitCodeTable)
    if ((codes & (1u << facts.Code)) != 0 && (gravest == nullptr || facts.Rank < gravest->Rank))
      gravest = &facts;
  return gravest ? gravest->Code : ExitAsExpected;
}

int UnitExitCode(const CheckReport &unit) { return GravestExitCode(UnitOutcomes(unit)); }

int DecideExitCode(const CheckReport &report) {
  ExitCodeSet codes = UnitOutcomes(report);
  // UnitOutcomes covers a single unit, so the earlier ones are merged here, one level deep.
  for (const CheckReport &unit : report.EarlierUnits) codes |= UnitOutcomes(unit);
  if (!report.FilesNotWritten.empty()) codes |= 1u << ExitBadUsage;
  if (!report.ZelcheckFailure.empty()) codes |= 1u << ExitZelcheckFailed;
  return GravestExitCode(codes);
}

const char *ExitCodeMeaning(int code) {
  for (const ExitCodeFacts &facts : ExitCodeTable)
    if (facts.Code == code) return facts.Meaning;
  return "unknown";
}

std::string ExitCodesUsage() {
  // The codes that outrank all as expected, gravest first.
  std::string order;
  // Relies on the ranks being 1 to ExitCodeCount without gaps; a higher rank would drop out of the
  // list. The present table gives "8, 4, 9, 7, 2, 6, 3, 5, 1".
  for (int rank = 1; rank <= ExitCodeCount; ++rank)
    for (const ExitCodeFacts &facts : ExitCodeTable)
      if (facts.Rank == rank && facts.Code != ExitAsExpected)
        order += (order.empty() ? "" : ", ") + std::to_string(facts.Code);
  std::string text = "exit codes (when several apply, the first of " + order + "):\n";
  for (const ExitCodeFacts &facts : ExitCodeTable) {
    text += "  " + std::to_string(facts.Code) + "  ";
    // Continuation lines get five spaces, the width of the indent, a one-digit code and the gap
    // after it.
    for (const char *c = facts.Usage; *c != 0; ++c)
      text += *c == '\n' ? std::string("\n     ") : std::string(1, *c);
    text += "\n";
  }
  return text;
}

bool PatternSeedShown(const CheckReport &report) {
  return report.PatternFilled &&
         (report.RunsDone > 0 || report.Shutdown.Asked || !report.EarlierUnits.empty());
}

void NoteFileNotWritten(CheckReport &report, const std::string &file) {
  report.FilesNotWritten.push_back(file);
}

bool HasContractFault(const std::vector<ContractFault> &findings) {
  for (const ContractFault &finding : findings)
    if (!IsContractNote(finding.Kind)) return true;
  return false;
}

void NoteRunContract(CheckReport &report, int run, const std::vector<ContractFault> &findings) {
  // A note that first appears in run 2 is dropped too, not just a repeated one.
  for (const ContractFault &finding : findings)
    if (run == 1 || !IsContractNote(finding.Kind)) report.Contract.push_back(finding);
}
