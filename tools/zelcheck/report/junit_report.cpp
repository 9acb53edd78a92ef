/*
 * Turns a CheckReport, finished or broken off, into JUnit XML. JunitCases builds a flat list of
 * cases: binding, contract kinds, resources, runs, then the shutdown question and the release.
 * JunitReport counts them and writes them into one testsuite, with the whole text report as its
 * output. Binding, shutdown and release come from the report itself, the contract, resource and
 * run cases from the units UnitReports lists. Hangs, exceptions and other broken-off steps go into
 * a case's Errors, wrong results into its Failures; a case with errors has its failures neither
 * counted nor written.
 */
#include "junit_report.h"

#include <stdio.h>

#include "call_trace.h"
#include "resource_report.h"
#include "text_report.h"
#include "xml_text.h"
#include "zel_version.h"

namespace {

const char BindingClass[] = "zelcheck.binding";
const char ContractClass[] = "zelcheck.contract";
const char ResourcesClass[] = "zelcheck.resources";
const char RunsClass[] = "zelcheck.runs";
const char ShutdownClass[] = "zelcheck.shutdown";

// Pointers to the report and into its EarlierUnits, so a list is good only while that report lives
// and the vector is not changed.
typedef std::vector<const CheckReport *> Units;

JunitCase MakeCase(const char *className, const std::string &name) {
  JunitCase c;
  c.ClassName = className;
  c.Name = name;
  return c;
}

void Skip(JunitCase &c, const std::string &why) {
  c.Skipped = true;
  c.SkipMessage = why;
}

std::string Lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

// The reports of every unit tested, in order (one without --unit all).
Units UnitReports(const CheckReport &report) {
  Units units;
  for (const CheckReport &unit : report.EarlierUnits) units.push_back(&unit);
  // The report itself comes last; ContractCase relies on this when it reads the options from
  // units.back().
  units.push_back(&report);
  return units;
}

// "unit 7, " before the names of a unit's cases with --unit; "" without.
std::string UnitPrefix(const CheckReport &unit) {
  if (unit.Options.Unit == 0) return "";
  // A positive Unit wins, otherwise UnitTested tells which one it was. If neither is positive, the
  // cases are named "no unit online, ".
  int tested = unit.Unit > 0 ? unit.Unit : unit.UnitTested;
  return tested > 0 ? "unit " + std::to_string(tested) + ", " : "no unit online, ";
}

// An exception the driver raised in a call of run (0: the shutdown question).
bool RaisedInRun(const CheckReport &unit, int run) {
  const DriverException &raised = unit.Exception;
  return raised.Happened && raised.Place == ExceptionInCall && raised.Call.Run == run;
}

JunitProblem ExceptionProblem(const DriverException &raised, const std::string &around) {
  return {"exception", raised.Message, around};
}

// The worker's end, or a hang, at step (the load, the release): an error
// of that step's case.
void AddStepErrors(const CheckReport &report, int step, JunitCase &c) {
  if (report.Ended.Happened && report.Ended.Step == step)
    c.Errors.push_back({"process_ended", report.Ended.Message, ""});
  if (report.Hung.Happened && report.Hung.Step == step)
    c.Errors.push_back({"hung_step", report.Hung.Message, ""});
}

// --- binding

JunitCase LibraryCase(const CheckReport &report) {
  const BindingReport &binding = report.Binding;
  JunitCase c = MakeCase(BindingClass, "library");
  c.Microseconds = report.BindingMicroseconds;
  // Errors come first: after a hang or a worker's end in the load, the binding fields are not
  // judged at all.
  AddStepErrors(report, StepLoad, c);
  if (!c.Errors.empty()) return c;
  if (report.Exception.Happened && report.Exception.Place == ExceptionAtLoad) {
    c.Errors.push_back(ExceptionProblem(report.Exception, DiagnosisText(binding.Diagnosis)));
    return c;
  }
  if (binding.Loaded) {
    c.Out = "library " + binding.LoadedPath + "\nloaded for " + binding.Requested +
            LoadedAs(binding) + "\n";
    // Only findings about the library as a whole belong here; those that name an entry point are
    // left to EntryCase.
    for (const BindingFinding &finding : binding.Findings)
      if (finding.EntryPoint.empty()) c.Failures.push_back({finding.Kind, finding.Message, ""});
    return c;
  }
  c.Failures.push_back({"not_loaded",
                        binding.Requested + LoadedAs(binding) + " could not be loaded: error " +
                            std::to_string(binding.LoadError) + " " + binding.LoadErrorText,
                        DiagnosisText(binding.Diagnosis)});
  return c;
}

// The first state that fits decides: found passes, not looked up is skipped, a finding that names
// the entry gives the failure its own kind and message, and only without one does the general
// missing_entry_point follow.
JunitCase EntryCase(const BindingReport &binding, const EntryBinding &entry) {
  JunitCase c = MakeCase(BindingClass, entry.Name);
  if (entry.Found) return c;
  if (!entry.LookedUp) {
    Skip(c, "not looked up: the export directory is damaged");
    return c;
  }
  for (const BindingFinding &finding : binding.Findings)
    if (finding.EntryPoint == entry.Name) {
      c.Failures.push_back({finding.Kind, finding.Message, ""});
      return c;
    }
  std::string message = entry.Name + (entry.Unnamed ? " is not exported by name"
                                                    : " is not exported");
  std::string text;
  for (const NearMiss &miss : entry.NearMisses) text += miss.Name + "  (" + miss.Reason + ")\n";
  // The message names the first near miss only; the text lists them all with their reasons.
  if (!entry.NearMisses.empty()) message += "; the library exports " + entry.NearMisses[0].Name;
  c.Failures.push_back({"missing_entry_point", message, text});
  return c;
}

void AddBindingCases(const CheckReport &report, std::vector<JunitCase> &cases) {
  cases.push_back(LibraryCase(report));
  if (report.Binding.Loaded) {
    for (const EntryBinding &entry : report.Binding.Entries) cases.push_back(EntryCase(report.Binding, entry));
    return;
  }
  // Without a loaded library the names come from DriverEntryNames, so that the entry points still
  // show up in the report, as skipped cases.
  for (const char *name : DriverEntryNames) {
    JunitCase c = MakeCase(BindingClass, name);
    Skip(c, "the library did not load");
    cases.push_back(c);
  }
}

// --- contract checks

// The call a finding names, when the report keeps it: run 1's calls and
// the shutdown question's.
const CallRecord *FindingCall(const CheckReport &unit, const ContractFault &finding) {
  // Calls are searched by Number, not indexed. The result points into unit; it is nullptr for a
  // finding of run 2 or later, and FindingText then leaves the call out.
  if (finding.Run == 1 && unit.RunsDone > 0)
    for (const CallRecord &call : unit.FirstRun.Calls)
      if (call.Number == finding.Call) return &call;
  if (finding.Run == 0 && unit.Shutdown.Answered) return &unit.Shutdown.Call;
  return nullptr;
}

std::string FindingMessage(const CheckReport &unit, const ContractFault &finding) {
  return UnitPrefix(unit) + FindingPlace(finding) + ", " + finding.Message;
}

std::string FindingText(const CheckReport &unit, const ContractFault &finding) {
  // A finding without a Subject has its before and after values left out, so the text may end up
  // empty.
  std::string text = finding.Subject.empty() ? "" : finding.Subject + ": before " +
                                                        finding.Before + ", after " +
                                                        finding.After + "\n";
  if (const CallRecord *call = FindingCall(unit, finding))
    text += "the call: " + TraceLine(*call) + "\n";
  if (finding.StoppedRun) text += "the run stopped there: no further driver call\n";
  return text;
}

// Returns true when any unit found a finding of kind.
bool AnyFindingOf(const Units &units, ContractKind kind) {
  for (const CheckReport *unit : units)
    for (const ContractFault &finding : unit->Contract)
      if (finding.Kind == kind) return true;
  return false;
}

bool AnyGrowthOf(const CheckReport &unit, int kind) {
  // A growth finding names its resource only by text, so Subject must equal ResourceName(kind)
  // exactly. ResourceCase depends on the same match.
  for (const ContractFault &finding : unit.Contract)
    if (finding.Kind == ContractResourceGrowth && finding.Subject == ResourceName(kind))
      return true;
  return false;
}

bool AnyCallMade(const Units &units) {
  // The shutdown question counts once asked, answered or not, since its call can bring findings
  // even where no run was made.
  for (const CheckReport *unit : units)
    if (unit->RunsDone > 0 || unit->Shutdown.Asked) return true;
  return false;
}

// One case covers a kind over all units, so it can hold several failures; UnitPrefix in the
// messages tells the units apart.
JunitCase ContractCase(const Units &units, ContractKind kind) {
  JunitCase c = MakeCase(ContractClass, ContractKindName(kind));
  if (!AnyCallMade(units)) {
    Skip(c, "no driver call was made");
    return c;
  }
  // The last unit is the report itself, and its options stand for the whole invocation.
  // ContractConvention goes on to be judged even without the contract checks.
  if (!units.back()->Options.CheckContract && kind != ContractConvention) {
    Skip(c, "--no-contract: only the stack pointer is checked");
    return c;
  }
  for (const CheckReport *unit : units)
    for (const ContractFault &finding : unit->Contract) {
      if (finding.Kind != kind) continue;
      // A note goes to the case's output and leaves it passed; any other kind fails the case.
      if (IsContractNote(kind))
        c.Out += FindingMessage(*unit, finding) + "\n";
      else
        c.Failures.push_back({ContractKindName(kind), FindingMessage(*unit, finding),
                              FindingText(*unit, finding)});
    }
  return c;
}

// --- the leak check

JunitCase ResourceCase(const CheckReport &unit, int kind) {
  JunitCase c = MakeCase(ResourcesClass, UnitPrefix(unit) + ResourceName(kind));
  // An empty string means the kind can be judged; otherwise it is the reason shown for skipping.
  std::string notJudged = ResourceNotJudged(unit, kind);
  if (!notJudged.empty()) {
    Skip(c, notJudged);
    return c;
  }
  // kind is used as an index without a check, so it must be one that Tracks has; JunitCases passes
  // 0 to AllResourceKinds - 1.
  const ResourceTrack &track = unit.Resources.Tracks[kind];
  std::string counts = ResourceLine(track, kind) + "\ncounted with " + track.Source + "\n";
  for (const ContractFault &finding : unit.Contract)
    if (finding.Kind == ContractResourceGrowth && finding.Subject == ResourceName(kind))
      c.Failures.push_back({ContractKindName(finding.Kind), FindingMessage(unit, finding), counts});
  // The counts appear once: around the failures if there are any, otherwise as the output of the
  // passed case.
  if (c.Failures.empty()) c.Out = counts;
  return c;
}

// --- runs

// "run 2 against run 1", "runs 10001-20000 against the expectation".
std::string RunCaseName(const CheckReport &unit, int first, int last) {
  // With unit 7 and first and last both 2 this gives "unit 7, run 2", then " against run 1". With
  // an expectation run 1 is compared too, so it gets a suffix as well; without one it has nothing
  // to be compared with and stays "run 1".
  std::string name = UnitPrefix(unit) + (first == last ? "run " + std::to_string(first)
                                                       : "runs " + std::to_string(first) + "-" +
                                                             std::to_string(last));
  if (unit.Expected) return name + " against the expectation";
  return first > 1 ? name + " against run 1" : name;
}

// The report lines of run 1 so far, for the text around its problem.
std::string FirstRunLines(const CheckReport &unit, int run) {
  // Empty for runs other than the first, as only FirstRun's lines are at hand; callers can
  // therefore append the result without asking which run they have.
  if (run != 1 || unit.RunsDone == 0) return "";
  return "the report:\n" + Lines(unit.FirstRun.Lines);
}

bool InRuns(int run, int first, int last) { return run >= first && run <= last; }

// Runs first to last that could not end: hung, raised, stopped by a
// contract fault.
void AddRunErrors(const CheckReport &unit, int first, int last, JunitCase &c) {
  // The ranges start at 1, so trouble in run 0, the shutdown question, is left out here and told
  // by CardInUseCase. The checks do not exclude each other: one run can collect several errors.
  if (unit.Hung.Happened && InRuns(unit.Hung.Run, first, last))
    c.Errors.push_back({"hung_call", unit.Hung.Message,
                        "the call: " + TraceLine(unit.Hung.Call) + "\n" +
                            FirstRunLines(unit, unit.Hung.Run)});
  // Call is read only when HasCall is set; a worker that ended in the load or the release is told
  // by AddStepErrors.
  const WorkerEnd &ended = unit.Ended;
  if (ended.Happened && ended.HasCall && InRuns(ended.Call.Run, first, last))
    c.Errors.push_back({"process_ended", ended.Message,
                        "the call: " + TraceLine(ended.Call) + "\n" +
                            FirstRunLines(unit, ended.Call.Run)});
  const DriverException &raised = unit.Exception;
  if (raised.Happened && raised.Place == ExceptionInCall && InRuns(raised.Call.Run, first, last))
    c.Errors.push_back(ExceptionProblem(raised, "the call: " + TraceLine(raised.Call) + "\n" +
                                                    FirstRunLines(unit, raised.Call.Run)));
  // Such a finding also shows up in the case of its contract kind; here it explains why the run
  // broke off.
  for (const ContractFault &finding : unit.Contract)
    if (finding.StoppedRun && InRuns(finding.Run, first, last))
      c.Errors.push_back({"stopped", "run " + std::to_string(finding.Run) + " stopped at call " +
                                         std::to_string(finding.Call) + " by a contract fault: " +
                                         finding.Message,
                          FirstRunLines(unit, finding.Run)});
}

void AddDifference(const CheckReport &unit, int run, JunitCase &c) {
  std::string against = unit.Expected ? "the expectation" : "run 1";
  std::string message = "run " + std::to_string(run) + " differs from " + against;
  // Run 1 has no earlier run to differ from, so its difference is the one from the expectation,
  // which is held in ExpectDiff and not in Repeats.
  if (run == 1) {
    c.Failures.push_back({"differs", message + " (" + unit.Options.ExpectPath + ")",
                          unit.ExpectDiff});
    return;
  }
  for (const RepeatDifference &repeat : unit.Repeats)
    if (repeat.Run == run) {
      c.Failures.push_back({"differs", message, repeat.Diff});
      return;
    }
  // Reached when Repeats has no entry for this run: the case still fails, and the text says why
  // there is no difference to show.
  c.Failures.push_back({"differs", message,
                        "its difference is not kept: only those of the first " +
                            std::to_string((int)MaxRunsShown) + " runs that differ are\n"});
}

void AddNotThrough(const CheckReport &unit, int run, JunitCase &c) {
  std::string message = "run " + std::to_string(run) + " did not get through";
  // TestFailures belongs to FailedRun alone. For that run the first line goes into the message and
  // all lines into the text; any other run is referred to it by number.
  if (unit.FailedRun == run && !unit.TestFailures.empty()) {
    c.Failures.push_back({"did_not_get_through", message + ": " + unit.TestFailures[0],
                          Lines(unit.TestFailures) + FirstRunLines(unit, run)});
    return;
  }
  c.Failures.push_back({"did_not_get_through", message,
                        "why is kept for the first run that did not get through, run " +
                            std::to_string(unit.FailedRun) + "\n"});
}

JunitCase RunCase(const CheckReport &unit, int run) {
  JunitCase c = MakeCase(RunsClass, RunCaseName(unit, run, run));
  RunSummary summary;
  // Runs are numbered from 1 but stored from 0, so run 1 is Runs[0]. A run without an entry is
  // judged by a default-made summary.
  if ((size_t)run <= unit.Runs.size()) summary = unit.Runs[run - 1];
  c.Microseconds = summary.Microseconds;
  AddRunErrors(unit, run, run, c);
  // A run that could not end is not also compared; its lines would differ merely because they
  // break off.
  if (!c.Errors.empty()) return c;
  if (summary.Differs) AddDifference(unit, run, c);
  // FailedRun is asked too, so that the run it names fails even where its summary does not say
  // NotThrough. A run can both differ and not get through, which gives two failures in one case.
  if (summary.NotThrough || unit.FailedRun == run) AddNotThrough(unit, run, c);
  return c;
}

// A soak's runs past the first MaxRunsListed, together.
JunitCase LaterRunsCase(const CheckReport &unit) {
  // If MaxRunsListed were 10000, a soak of 20000 runs would get its case for runs 10001-20000
  // here.
  int first = MaxRunsListed + 1;
  JunitCase c = MakeCase(RunsClass, RunCaseName(unit, first, unit.RunsDone));
  c.Microseconds = unit.LaterRunsMicroseconds;
  AddRunErrors(unit, first, unit.RunsDone, c);
  if (!c.Errors.empty() || unit.LaterFailedRuns == 0) return c;
  std::string text;
  // Only the differences Repeats holds can be listed, so the text may name fewer runs than
  // LaterFailedRuns counts, or none.
  for (const RepeatDifference &repeat : unit.Repeats)
    if (repeat.Run >= first) text += "run " + std::to_string(repeat.Run) + ":\n" + repeat.Diff;
  c.Failures.push_back({"failed_runs",
                        std::to_string(unit.LaterFailedRuns) + " of these " +
                            std::to_string(unit.RunsDone - MaxRunsListed) +
                            " runs differ or did not get through",
                        text});
  return c;
}

void AddRunCases(const CheckReport &unit, std::vector<JunitCase> &cases) {
  // With a limit of 10, 12 runs would give ten cases of their own and one for runs 11-12.
  // AddRunErrors is asked only about runs up to RunsDone, so a run that broke off shows its error
  // only if it is counted there.
  int listed = unit.RunsDone < MaxRunsListed ? unit.RunsDone : MaxRunsListed;
  for (int run = 1; run <= listed; ++run) cases.push_back(RunCase(unit, run));
  if (unit.RunsDone > MaxRunsListed) cases.push_back(LaterRunsCase(unit));
  if (unit.RunsDone > 0) return;
  // A unit without runs still gets one case, named as run 1 and skipped. ZelcheckFailure is given
  // as the reason only when binding was complete; otherwise the blame goes to binding.
  JunitCase c = MakeCase(RunsClass, RunCaseName(unit, 1, 1));
  Skip(c, unit.ZelcheckFailure.empty() || !BindingComplete(unit.Binding)
              ? "binding failed: no run was made"
              : "no run was made: " + unit.ZelcheckFailure);
  cases.push_back(c);
}

// --- the shutdown question and the release

// Returns why zeltest's shutdown question was not asked, "" when it was.
std::string ShutdownNotAsked(const CheckReport &report) {
  // The first reason that fits is returned, so the order matters: after a hang the later tests are
  // not reached. The last return is reached by elimination, so a new way for the runs to stop
  // needs its own test above it.
  if (report.Shutdown.Asked) return "";
  if (report.Hung.Happened) return "not asked: a driver call has not returned";
  if (!report.Binding.Loaded) return "not asked: the library did not load";
  if (report.Exception.Happened) return "not asked: an exception stopped the runs";
  for (const ContractFault &finding : report.Contract)
    if (finding.StoppedRun) return "not asked: a contract fault stopped the runs";
  return "not asked: binding stopped before Zel_CardInUse, as zeltest's does";
}

JunitCase CardInUseCase(const CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  JunitCase c = MakeCase(ShutdownClass, "Zel_CardInUse");
  std::string notAsked = ShutdownNotAsked(report);
  // Trouble in the question's own call is tested before notAsked, since ShutdownNotAsked could
  // otherwise turn a hang or an exception into a mere skip. StepCall keeps out a hang in the load
  // or the release, which has its own case.
  if (report.Hung.Happened && report.Hung.Step == StepCall && report.Hung.Run == 0) {
    c.Errors.push_back({"hung_call", report.Hung.Message,
                        "the call: " + TraceLine(report.Hung.Call) + "\n"});
  } else if (report.Ended.Happened && report.Ended.HasCall && report.Ended.Call.Run == 0) {
    c.Errors.push_back({"process_ended", report.Ended.Message,
                        "the call: " + TraceLine(report.Ended.Call) + "\n"});
  } else if (RaisedInRun(report, 0)) {
    c.Errors.push_back(
        ExceptionProblem(report.Exception, "the call: " + TraceLine(report.Exception.Call) + "\n"));
  } else if (!notAsked.empty()) {
    Skip(c, notAsked);
  } else if (!answer.Answered) {
    // Asked, but with neither an answer nor one of the causes above.
    c.Errors.push_back({"stopped", "Zel_CardInUse did not return normally", ""});
  } else {
    c.Microseconds = answer.Call.Microseconds;
    c.Out = "Zel_CardInUse gave " + std::to_string(answer.InUse) + "\n";
  }
  return c;
}

// zeltest releases the library at shutdown when the card is not in use;
// zelcheck does so too.
JunitCase ReleaseCase(const CheckReport &report) {
  // The order of the tests below counts. Trouble in or after the release comes first; Released
  // comes before the answer, because with --release-anyway the library goes even when InUse is not
  // 0; and InUse explains a skip only once Answered is known to hold.
  JunitCase c = MakeCase(ShutdownClass, "release");
  const ShutdownAnswer &answer = report.Shutdown;
  const DriverException &raised = report.Exception;
  AddStepErrors(report, StepRelease, c);
  AddStepErrors(report, StepAfterRelease, c);
  if (!c.Errors.empty()) return c;
  if (raised.Happened && (raised.Place == ExceptionAtRelease ||
                          raised.Place == ExceptionAfterRelease))
    c.Errors.push_back(ExceptionProblem(raised, ""));
  else if (answer.Released)
    c.Out = answer.InUse != 0 ? "released the library anyway (FreeLibrary, --release-anyway)\n"
                              : "released the library (FreeLibrary), as zeltest does\n";
  else if (!answer.Answered || report.Hung.Happened)
    Skip(c, "the shutdown question was not answered");
  else if (answer.InUse != 0)
    Skip(c, "the card is in use: zeltest would keep the library loaded; " +
                ReleaseUncheckedNote(answer));
  else
    Skip(c, "not released");
  return c;
}

// --- the document

struct Counts {
  size_t Tests = 0, Failures = 0, Errors = 0, Skipped = 0;
};

// Counts cases, not problems: a case with two failures adds one to Failures, and a case with both
// errors and failures adds one to Errors only. CaseElement must follow the same rule, or the
// totals would not match the elements.
Counts CountCases(const std::vector<JunitCase> &cases) {
  Counts counts;
  for (const JunitCase &c : cases) {
    ++counts.Tests;
    if (!c.Errors.empty()) ++counts.Errors;
    else if (!c.Failures.empty()) ++counts.Failures;
    if (c.Skipped) ++counts.Skipped;
  }
  return counts;
}

// Only the value goes through XmlAttribute; the name is written as it stands and must already be a
// valid attribute name.
std::string Attribute(const char *name, const std::string &value) {
  return std::string(" ") + name + "=\"" + XmlAttribute(value) + "\"";
}

// JunitReport leaves the skipped count out of testsuites and puts it on testsuite.
std::string CountAttributes(const Counts &counts, bool withSkipped) {
  return Attribute("tests", std::to_string(counts.Tests)) +
         Attribute("failures", std::to_string(counts.Failures)) +
         Attribute("errors", std::to_string(counts.Errors)) +
         (withSkipped ? Attribute("skipped", std::to_string(counts.Skipped)) : "");
}

std::string ProblemElement(const char *element, const JunitProblem &problem) {
  return std::string("      <") + element + Attribute("message", problem.Message) +
         Attribute("type", problem.Type) + ">" + XmlText(problem.Text) + "</" + element + ">\n";
}

std::string CaseElement(const JunitCase &c) {
  std::string xml = "    <testcase" + Attribute("classname", c.ClassName) +
                    Attribute("name", c.Name) + Attribute("time", JunitSeconds(c.Microseconds));
  std::string body;
  if (c.Skipped) body += "      <skipped" + Attribute("message", c.SkipMessage) + "/>\n";
  for (const JunitProblem &problem : c.Errors) body += ProblemElement("error", problem);
  // Errors hide the failures, as in CountCases.
  if (c.Errors.empty())
    for (const JunitProblem &problem : c.Failures) body += ProblemElement("failure", problem);
  if (!c.Out.empty()) body += "      <system-out>" + XmlText(c.Out) + "</system-out>\n";
  // A case with nothing to tell becomes a single self-closed element.
  return body.empty() ? xml + "/>\n" : xml + ">\n" + body + "    </testcase>\n";
}

std::string Property(const char *name, const std::string &value) {
  return "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
}

std::string Properties(const CheckReport &report) {
  const BindingReport &binding = report.Binding;
  int runs = 0;
  // Runs are added up over the units: three units with 5 runs each give 15.
  for (const CheckReport *unit : UnitReports(report)) runs += unit->RunsDone;
  return "    <properties>\n" + Property("zelcheck_version", ZEL_VERSION_TEXT) +
         Property("library", binding.Loaded ? binding.LoadedPath : binding.Requested) +
         Property("start_address", Hex4(report.StartAddress)) +
         Property("runs", std::to_string(runs)) +
         Property("exit_code", std::to_string(report.ExitCode)) +
         Property("exit_meaning", ExitCodeMeaning(report.ExitCode)) + "    </properties>\n";
}

}  // namespace

std::string JunitSeconds(int64_t microseconds) {
  // A negative value would put a sign into both parts: -1500000 would come out as "-1.-500000".
  if (microseconds < 0) microseconds = 0;
  // The largest int64_t gives 13 digits, a point and 6 digits, so 32 bytes are enough. The padding
  // matters: 2500 microseconds are "0.002500", not "0.2500".
  char text[32];
  snprintf(text, sizeof text, "%lld.%06lld", (long long)(microseconds / 1000000),
           (long long)(microseconds % 1000000));
  return text;
}

// The order of the steps is the order of the cases in the file. Binding, the shutdown question and
// the release get their cases once, from the report itself, however many units there are.
std::vector<JunitCase> JunitCases(const CheckReport &report) {
  std::vector<JunitCase> cases;
  Units units = UnitReports(report);
  AddBindingCases(report, cases);
  // One case per kind, in the table's order: those the table lists only
  // where found (the watches') only then; a growth is told by the resource
  // it grew, in the leak check's cases.
  for (const ContractKindFacts &kind : ContractKindTable)
    if (kind.Kind != ContractResourceGrowth &&
        (kind.Listed == KindAlwaysListed || AnyFindingOf(units, kind.Kind)))
      cases.push_back(ContractCase(units, kind.Kind));
  // Kinds below ResourceKindCount get a case for each unit, even if only a skipped one; the kinds
  // after them appear only for a unit in which they grew.
  for (const CheckReport *unit : units)
    for (int kind = 0; kind < AllResourceKinds; ++kind)
      if (kind < ResourceKindCount || AnyGrowthOf(*unit, kind))
        cases.push_back(ResourceCase(*unit, kind));
  for (const CheckReport *unit : units) AddRunCases(*unit, cases);
  cases.push_back(CardInUseCase(report));
  cases.push_back(ReleaseCase(report));
  return cases;
}

std::string JunitReport(const CheckReport &report) {
  // The cases are built and counted before any XML is written, because the opening tags already
  // carry the totals.
  std::vector<JunitCase> cases = JunitCases(report);
  Counts counts = CountCases(cases);
  // One suite holds everything, so both opening tags share this time, the elapsed time of the
  // report and not the sum of the cases.
  std::string time = Attribute("time", JunitSeconds(report.ElapsedMicroseconds));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites" + Attribute("name", "zelcheck") + CountAttributes(counts, false) + time +
         ">\n";
  xml += "  <testsuite" + Attribute("name", "zelcheck " + report.Binding.Requested) +
         CountAttributes(counts, true) + time + Attribute("timestamp", report.StartedAt) +
         Attribute("hostname", report.HostName) + ">\n";
  xml += Properties(report);
  for (const JunitCase &c : cases) xml += CaseElement(c);
  // The text report can contain any character, so it has to go through XmlText like the other
  // element contents.
  xml += "    <system-out>" + XmlText(WholeTextReport(report)) + "</system-out>\n";
  return xml + "  </testsuite>\n</testsuites>\n";
}
