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

// --- binding

JunitCase LibraryCase(const CheckReport &report) {
  const BindingReport &binding = report.Binding;
  JunitCase c = MakeCase(BindingClass, "library");
  c.Microseconds = report.BindingMicroseconds;
  if (binding.Loaded) {
    c.Out = "library " + binding.LoadedPath + "\nloaded for " + binding.Requested +
            LoadedAs(binding) + "\n";
    return c;
  }
  c.Failures.push_back({"not_loaded",
                        binding.Requested + LoadedAs(binding) + " could not be loaded: error " +
                            std::to_string(binding.LoadError) + " " + binding.LoadErrorText,
                        DiagnosisText(binding.Diagnosis)});
  return c;
}

JunitCase EntryCase(const EntryBinding &entry) {
  JunitCase c = MakeCase(BindingClass, entry.Name);
  if (entry.Found) return c;
  std::string message = entry.Name + " is not exported";
  std::string text;
  for (const NearMiss &miss : entry.NearMisses) text += miss.Name + "  (" + miss.Reason + ")\n";
  if (!entry.NearMisses.empty()) message += "; the library exports " + entry.NearMisses[0].Name;
  c.Failures.push_back({"missing_entry_point", message, text});
  return c;
}

void AddBindingCases(const CheckReport &report, std::vector<JunitCase> &cases) {
  cases.push_back(LibraryCase(report));
  if (report.Binding.Loaded) {
    for (const EntryBinding &entry : report.Binding.Entries) cases.push_back(EntryCase(entry));
    return;
  }
  for (const char *name : DriverEntryNames) {
    JunitCase c = MakeCase(BindingClass, name);
    Skip(c, "the library did not load");
    cases.push_back(c);
  }
}

// --- contract checks

// The call a finding names, when the report keeps it: run 1's calls, the
// shutdown question and a hung call.
const CallRecord *FindingCall(const CheckReport &report, const ContractFault &finding) {
  if (finding.Run == 1 && report.RunsDone > 0)
    for (const CallRecord &call : report.FirstRun.Calls)
      if (call.Number == finding.Call) return &call;
  if (finding.Run == 0 && report.Shutdown.Answered) return &report.Shutdown.Call;
  return nullptr;
}

std::string FindingMessage(const ContractFault &finding) {
  return FindingPlace(finding) + ", " + finding.Message;
}

std::string FindingText(const CheckReport &report, const ContractFault &finding) {
  std::string text = finding.Subject.empty() ? "" : finding.Subject + ": before " +
                                                        finding.Before + ", after " +
                                                        finding.After + "\n";
  if (const CallRecord *call = FindingCall(report, finding))
    text += "the call: " + TraceLine(*call) + "\n";
  if (finding.StoppedRun) text += "the run stopped there: no further driver call\n";
  return text;
}

const ContractKind ContractKinds[] = {
    ContractConvention,    ContractRegister,       ContractDirectionFlag,
    ContractControlWord,   ContractMxcsr,          ContractX87Stack,
    ContractOutOfBounds,   ContractGuardBytes,     ContractBeyondLength,
    ContractChangedInput,  ContractUnterminatedText, ContractLengthenedCommand};

bool AnyCallMade(const CheckReport &report) {
  return report.RunsDone > 0 || report.Shutdown.Asked;
}

JunitCase ContractCase(const CheckReport &report, ContractKind kind) {
  JunitCase c = MakeCase(ContractClass, ContractKindName(kind));
  if (!AnyCallMade(report)) {
    Skip(c, "no driver call was made");
    return c;
  }
  if (!report.Options.CheckContract && kind != ContractConvention) {
    Skip(c, "--no-contract: only the stack pointer is checked");
    return c;
  }
  for (const ContractFault &finding : report.Contract) {
    if (finding.Kind != kind) continue;
    if (IsContractNote(kind))
      c.Out += FindingMessage(finding) + "\n";
    else
      c.Failures.push_back({ContractKindName(kind), FindingMessage(finding),
                            FindingText(report, finding)});
  }
  return c;
}

// --- the leak check

JunitCase ResourceCase(const CheckReport &report, int kind) {
  JunitCase c = MakeCase(ResourcesClass, ResourceName(kind));
  std::string notJudged = ResourceNotJudged(report, kind);
  if (!notJudged.empty()) {
    Skip(c, notJudged);
    return c;
  }
  const ResourceTrack &track = report.Resources.Tracks[kind];
  std::string counts = ResourceLine(track, kind) + "\ncounted with " + track.Source + "\n";
  for (const ContractFault &finding : report.Contract)
    if (finding.Kind == ContractResourceGrowth && finding.Subject == ResourceName(kind))
      c.Failures.push_back({ContractKindName(finding.Kind), FindingMessage(finding), counts});
  if (c.Failures.empty()) c.Out = counts;
  return c;
}

// --- runs

std::string RunCaseName(const CheckReport &report, int run) {
  std::string name = "run " + std::to_string(run);
  if (run > 1) return name + " against run 1";
  return report.Expected ? name + " against the expectation" : name;
}

// The report lines of run 1 so far, for the text around its problem.
std::string FirstRunLines(const CheckReport &report, int run) {
  if (run != 1 || report.RunsDone == 0) return "";
  return "the report:\n" + Lines(report.FirstRun.Lines);
}

// A run that could not end: hung, or stopped by a contract fault.
bool AddRunErrors(const CheckReport &report, int run, JunitCase &c) {
  if (report.Hung.Happened && report.Hung.Run == run) {
    c.Errors.push_back({"hung_call", report.Hung.Message,
                        "the call: " + TraceLine(report.Hung.Call) + "\n" +
                            FirstRunLines(report, run)});
    return true;
  }
  for (const ContractFault &finding : report.Contract)
    if (finding.StoppedRun && finding.Run == run) {
      c.Errors.push_back({"stopped", "run " + std::to_string(run) + " stopped at call " +
                                         std::to_string(finding.Call) + " by a contract fault: " +
                                         finding.Message,
                          FirstRunLines(report, run)});
      return true;
    }
  return false;
}

void AddRunFailures(const CheckReport &report, int run, JunitCase &c) {
  if (run == 1 && report.Expected && !report.ExpectDiff.empty())
    c.Failures.push_back({"differs", "run 1 differs from the expectation (" +
                                         report.Options.ExpectPath + ")",
                          report.ExpectDiff});
  for (const RepeatDifference &repeat : report.Repeats)
    if (repeat.Run == run)
      c.Failures.push_back({"differs", "run " + std::to_string(run) + " differs from run 1",
                            repeat.Diff});
  if (report.FailedRun == run && !report.TestFailures.empty())
    c.Failures.push_back({"did_not_get_through",
                          "run " + std::to_string(run) + " did not get through: " +
                              report.TestFailures[0],
                          Lines(report.TestFailures) + FirstRunLines(report, run)});
}

JunitCase RunCase(const CheckReport &report, int run) {
  JunitCase c = MakeCase(RunsClass, RunCaseName(report, run));
  if ((size_t)run <= report.RunMicroseconds.size()) c.Microseconds = report.RunMicroseconds[run - 1];
  if (!AddRunErrors(report, run, c)) AddRunFailures(report, run, c);
  return c;
}

void AddRunCases(const CheckReport &report, std::vector<JunitCase> &cases) {
  for (int run = 1; run <= report.RunsDone; ++run) cases.push_back(RunCase(report, run));
  if (report.RunsDone > 0) return;
  JunitCase c = MakeCase(RunsClass, RunCaseName(report, 1));
  Skip(c, "binding failed: no run was made");
  cases.push_back(c);
}

// --- the shutdown question and the release

// Returns why zeltest's shutdown question was not asked, "" when it was.
std::string ShutdownNotAsked(const CheckReport &report) {
  if (report.Shutdown.Asked) return "";
  if (report.Hung.Happened) return "not asked: a driver call has not returned";
  if (!report.Binding.Loaded) return "not asked: the library did not load";
  for (const ContractFault &finding : report.Contract)
    if (finding.StoppedRun) return "not asked: a contract fault stopped the runs";
  return "not asked: binding stopped before Zel_CardInUse, as zeltest's does";
}

JunitCase CardInUseCase(const CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  JunitCase c = MakeCase(ShutdownClass, "Zel_CardInUse");
  std::string notAsked = ShutdownNotAsked(report);
  if (report.Hung.Happened && report.Hung.Run == 0) {
    c.Errors.push_back({"hung_call", report.Hung.Message,
                        "the call: " + TraceLine(report.Hung.Call) + "\n"});
  } else if (!notAsked.empty()) {
    Skip(c, notAsked);
  } else if (!answer.Answered) {
    c.Errors.push_back({"stopped", "Zel_CardInUse did not return normally", ""});
  } else {
    c.Microseconds = answer.Call.Microseconds;
    c.Out = "Zel_CardInUse gave " + std::to_string(answer.InUse) + "\n";
  }
  return c;
}

// zeltest releases the library at shutdown when the card is not in use.
JunitCase ReleaseCase(const CheckReport &report) {
  JunitCase c = MakeCase(ShutdownClass, "release");
  const ShutdownAnswer &answer = report.Shutdown;
  if (!answer.Answered || report.Hung.Happened)
    Skip(c, "the shutdown question was not answered");
  else if (answer.InUse != 0)
    Skip(c, "the card is in use: zeltest would keep the library loaded");
  else
    c.Out = "the card is not in use: zeltest would release the library\n";
  return c;
}

// --- the document

struct Counts {
  size_t Tests = 0, Failures = 0, Errors = 0, Skipped = 0;
};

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

std::string Attribute(const char *name, const std::string &value) {
  return std::string(" ") + name + "=\"" + XmlAttribute(value) + "\"";
}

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
  if (c.Errors.empty())
    for (const JunitProblem &problem : c.Failures) body += ProblemElement("failure", problem);
  if (!c.Out.empty()) body += "      <system-out>" + XmlText(c.Out) + "</system-out>\n";
  return body.empty() ? xml + "/>\n" : xml + ">\n" + body + "    </testcase>\n";
}

std::string Property(const char *name, const std::string &value) {
  return "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
}

std::string Properties(const CheckReport &report) {
  const BindingReport &binding = report.Binding;
  return "    <properties>\n" + Property("zelcheck_version", ZEL_VERSION_TEXT) +
         Property("library", binding.Loaded ? binding.LoadedPath : binding.Requested) +
         Property("start_address", Hex4(report.StartAddress)) +
         Property("runs", std::to_string(report.RunsDone)) +
         Property("exit_code", std::to_string(report.ExitCode)) +
         Property("exit_meaning", ExitCodeMeaning(report.ExitCode)) + "    </properties>\n";
}

}  // namespace

std::string JunitSeconds(int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  char text[32];
  snprintf(text, sizeof text, "%lld.%06lld", (long long)(microseconds / 1000000),
           (long long)(microseconds % 1000000));
  return text;
}

std::vector<JunitCase> JunitCases(const CheckReport &report) {
  std::vector<JunitCase> cases;
  AddBindingCases(report, cases);
  for (ContractKind kind : ContractKinds) cases.push_back(ContractCase(report, kind));
  for (int kind = 0; kind < ResourceKindCount; ++kind) cases.push_back(ResourceCase(report, kind));
  AddRunCases(report, cases);
  cases.push_back(CardInUseCase(report));
  cases.push_back(ReleaseCase(report));
  return cases;
}

std::string JunitReport(const CheckReport &report) {
  std::vector<JunitCase> cases = JunitCases(report);
  Counts counts = CountCases(cases);
  std::string time = Attribute("time", JunitSeconds(report.ElapsedMicroseconds));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites" + Attribute("name", "zelcheck") + CountAttributes(counts, false) + time +
         ">\n";
  xml += "  <testsuite" + Attribute("name", "zelcheck " + report.Binding.Requested) +
         CountAttributes(counts, true) + time + Attribute("timestamp", report.StartedAt) +
         Attribute("hostname", report.HostName) + ">\n";
  xml += Properties(report);
  for (const JunitCase &c : cases) xml += CaseElement(c);
  xml += "    <system-out>" + XmlText(WholeTextReport(report)) + "</system-out>\n";
  return xml + "  </testsuite>\n</testsuites>\n";
}
