#include "text_report.h"

#include <stdio.h>

#include "call_trace.h"
#include "contract_report.h"
#include "run_outcome.h"

namespace {

std::string Padded(const std::string &text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string EntryLine(const EntryBinding &entry) {
  std::string line = "  " + Padded(entry.Name, 16);
  if (entry.Found) return line + "found\n";
  line += "MISSING";
  if (entry.NearMisses.empty()) return line + "; no near miss exported\n";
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

std::string AttemptStart(uint16_t address) { return "  " + Hex4(address); }

std::string AttemptHandle(int16_t handle) { return "  handle " + std::to_string(handle); }

std::string AttemptEnd(const SearchAttempt &attempt) {
  return attempt.Initialised ? "  Zel_Init status " + std::to_string(attempt.InitStatus) + "\n"
                             : "  no Zel_Init\n";
}

std::string StoppedCallNote(const CheckReport &report) {
  if (report.Hung.Happened && report.Hung.Run == 1)
    return std::string(DriverEntryNames[report.Hung.Call.Entry]) + " has not returned";
  const DriverException &raised = report.FirstRun.Exception;
  if (raised.Happened && raised.Call.Run == 1)
    return std::string(DriverEntryNames[raised.Call.Entry]) + " raised an exception";
  return "";
}

std::string StoppedRunNote(const CheckReport &report) {
  std::string call = StoppedCallNote(report);
  if (!call.empty()) return "(run stopped: " + call + ")\n";
  if (report.FirstRun.Faulted) return "(run stopped by a contract fault)\n";
  return "";
}

std::string UnitTableSection(const SearchRecord &search) {
  std::string text = "== unit table (as the last Zel_Init left it)\n";
  if (!search.TableSeen) return text + "  Zel_Init was not called\n";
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

std::string TraceSection(const CheckReport &report) {
  if (!report.Options.Trace) return "";
  std::string text = "== trace (run 1";
  if (report.RunsDone > 1) text += " of " + std::to_string(report.RunsDone);
  text += "; arguments on entry, what the call wrote back, result, duration)\n";
  for (const CallRecord &call : report.FirstRun.Calls)
    text += "  " + std::to_string(call.Number) + ". " + TraceLine(call) + "\n";
  if (report.Shutdown.Answered) text += "  at the end: " + TraceLine(report.Shutdown.Call) + "\n";
  const DriverException &raised = report.Exception;
  if (raised.Happened && raised.Place == ExceptionInCall && raised.Call.Run != 1)
    text += (raised.Call.Run == 0 ? "  at the end: " : "  run " + std::to_string(raised.Call.Run) +
                                                          ": ") +
            TraceLine(raised.Call) + "\n";
  if (report.Hung.Happened && report.Hung.Run != 1)
    text += "  run " + std::to_string(report.Hung.Run) + ": " + TraceLine(report.Hung.Call) + "\n";
  if (report.RunsDone <= 1) return text;
  text += "  durations over " + std::to_string(report.RunsDone) +
          " runs, microseconds (calls, minimum, median, maximum):\n";
  for (const DurationRow &row : DurationRows(report.Durations, ZelEntryPointCount)) {
    char line[96];
    snprintf(line, sizeof line, "    %-16s %6u %9lld %9lld %9lld\n", DriverEntryNames[row.Entry],
             (unsigned)row.Calls, (long long)row.Minimum, (long long)row.Median,
             (long long)row.Maximum);
    text += line;
  }
  return text;
}

std::string ShutdownSection(const CheckReport &report) {
  const ShutdownAnswer &answer = report.Shutdown;
  if (!answer.Asked || report.Hung.Happened) return "";
  std::string text = "== shutdown (Zel_CardInUse, as zeltest asks it when its window closes)\n";
  const DriverException &raised = report.Exception;
  if (!answer.Answered && raised.Happened && raised.Place == ExceptionInCall)
    return text + "  Zel_CardInUse raised an exception\n";
  if (!answer.Answered) return text + "  Zel_CardInUse did not return normally\n";
  text += "  Zel_CardInUse gave " + std::to_string(answer.InUse) + ": ";
  text += answer.InUse != 0 ? "the card is in use: zeltest would keep the library loaded\n"
                            : "the card is not in use: zeltest would release the library\n";
  std::string note = ShutdownNote(answer);
  if (!note.empty()) text += "  note: " + note + "\n";
  if (!answer.Released) return text;
  text += "  released the library (FreeLibrary), as zeltest does";
  return text + (raised.Happened && raised.Place == ExceptionAtRelease
                     ? ": its DllMain raised an exception\n"
                     : "\n");
}

std::string ResultSection(const CheckReport &report) {
  std::string text = "== result\n";
  if (report.Hung.Happened) text += "  " + report.Hung.Message + "\n";
  if (report.Exception.Happened) text += "  " + report.Exception.Message + "\n";
  if (report.FailedRun != 0) {
    text += "  run " + std::to_string(report.FailedRun) + " did not get through:\n";
    for (const std::string &why : report.TestFailures) text += "    " + why + "\n";
  }
  if (report.RunsDone > 0)
    for (const std::string &remark : RunRemarks(report.FirstRun)) text += "  " + remark + "\n";
  return text + "  exit " + std::to_string(report.ExitCode) + ": " +
         ExitCodeMeaning(report.ExitCode) + "\n";
}

std::string ExpectationSection(const CheckReport &report) {
  if (!report.Expected) return "";
  std::string text = "== expectation (" + report.Options.ExpectPath + ")\n";
  return text + (report.ExpectDiff.empty() ? "  the report matches\n" : report.ExpectDiff);
}

std::string RepeatSection(const CheckReport &report) {
  if (RunsToMake(report.Options) <= 1) return "";
  std::string text = "== repeats (" + std::to_string(report.RunsDone) + " of " +
                     std::to_string(RunsToMake(report.Options)) + " runs)\n";
  bool hungLater = report.Hung.Happened && report.Hung.Run > 1;
  const DriverException &raised = report.Exception;
  bool raisedLater = raised.Happened && raised.Place == ExceptionInCall && raised.Call.Run > 1;
  if (hungLater)
    text += "  run " + std::to_string(report.Hung.Run) + " did not end: " +
            DriverEntryNames[report.Hung.Call.Entry] + " has not returned\n";
  if (raisedLater)
    text += "  run " + std::to_string(raised.Call.Run) + " did not end: " +
            DriverEntryNames[raised.Call.Entry] + " raised an exception\n";
  if (report.Repeats.empty())
    return text + (hungLater || raisedLater ? "  every run that ended gave the lines of run 1\n"
                                            : "  every run gave the lines of run 1\n");
  for (const RepeatDifference &repeat : report.Repeats)
    text += "  run " + std::to_string(repeat.Run) + " differs from run 1:\n" + repeat.Diff;
  if (report.StoppedAtDifference)
    text += "  stopped at run " + std::to_string(report.RunsDone) + " (--until-fail)\n";
  return text;
}

}  // namespace

std::string ShutdownNote(const ShutdownAnswer &answer) {
  if (!answer.Answered || answer.InUse == 0 || answer.InUse == 1) return "";
  return "the answer is neither 0 nor 1; zeltest reads every answer but 0 as in use";
}

std::string Hex4(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string UnitRanges(const std::vector<int> &units) {
  std::string text;
  for (size_t i = 0; i < units.size();) {
    size_t last = i;
    while (last + 1 < units.size() && units[last + 1] == units[last] + 1) ++last;
    text += (text.empty() ? "" : " ") + std::to_string(units[i]);
    if (last > i) text += "-" + std::to_string(units[last]);
    i = last + 1;
  }
  return text.empty() ? "none" : text;
}

std::string BindingSection(const BindingReport &binding) {
  std::string text = "== binding\n";
  std::string how = binding.SafeSearch ? " (by name, current directory not searched)"
                                       : " (path as given)";
  if (!binding.Loaded)
    return text + "  " + binding.Requested + how + " could not be loaded: error " +
           std::to_string(binding.LoadError) + " " + binding.LoadErrorText + "\n" +
           DiagnosisText(binding.Diagnosis);
  text += "  library " + binding.LoadedPath + "\n  loaded for " + binding.Requested + how + "\n";
  int found = 0;
  for (const EntryBinding &entry : binding.Entries) {
    text += EntryLine(entry);
    found += entry.Found ? 1 : 0;
  }
  return text + "  " + std::to_string(found) + " of " +
         std::to_string(binding.Entries.size()) + " entry points found\n";
}

std::string ClosingSections(const CheckReport &report) {
  return ContractSection(report) + TraceSection(report) + ExpectationSection(report) +
         RepeatSection(report) + ShutdownSection(report) + ResultSection(report);
}
