/*
 * Turns the records of a check into the text of the printed report, one "==" section per topic.
 * Each function builds and returns a string and prints nothing. BindingSection stands alone and
 * needs just the binding, while RunSections joins the rest in printing order, from the search to
 * the exit code. Sections that do not apply come back empty, so the joining code adds them without
 * asking.
 */
#include "text_report.h"

#include <stdio.h>

#include "contract_report.h"

namespace {

// Text of width or more comes back whole; testing that first also keeps the unsigned subtraction
// from wrapping.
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

std::string SearchSection(const CheckReport &report, const SearchRecord &search) {
  std::string text = "== search (start " + Hex4(report.StartAddress) + ")\n";
  if (search.Attempts.empty()) text += "  no address tried\n";
  for (const SearchAttempt &attempt : search.Attempts) {
    text += "  " + Hex4(attempt.Address) + "  handle " + std::to_string(attempt.Handle);
    // InitStatus is shown for initialised attempts alone; the others say that no Zel_Init was
    // made.
    text += attempt.Initialised
                ? "  Zel_Init status " + std::to_string(attempt.InitStatus) + "\n"
                : "  no Zel_Init\n";
  }
  return text;
}

std::string UnitTableSection(const SearchRecord &search) {
  std::string text = "== unit table (as the last Zel_Init left it)\n";
  if (!search.TableSeen) return text + "  Zel_Init was not called\n";
  // Each row reads ten entries, so OnlineTableSize has to be a multiple of 10. Units count from 1
  // but the table from 0: row 10 is labelled 11-20 and reads entries 10 to 19.
  for (int row = 0; row < OnlineTableSize; row += 10) {
    char label[24];
    snprintf(label, sizeof label, "  units %2d-%2d:", row + 1, row + 10);
    text += label;
    for (int entry = row; entry < row + 10; ++entry)
      text += " " + std::to_string(search.UnitTable[entry]);
    text += "\n";
  }
  return text + "  online: " + UnitRanges(OnlineUnits(search)) + "\n";
}

std::string ReportSection(const RunRecord &run) {
  std::string text = "== report\n";
  for (const std::string &line : run.Lines) text += line + "\n";
  // The lines gathered before the fault are still shown, and this note marks them as cut short.
  if (run.Faulted) text += "(run stopped by a contract fault)\n";
  return text;
}

std::string ExpectationSection(const CheckReport &report) {
  if (!report.Expected) return "";
  std::string text = "== expectation (" + report.Options.ExpectPath + ")\n";
  return text + (report.ExpectDiff.empty() ? "  the report matches\n" : report.ExpectDiff);
}

std::string RepeatSection(const CheckReport &report) {
  // A single run has nothing to be compared with.
  if (report.Options.RepeatCount <= 1) return "";
  std::string text = "== repeats (" + std::to_string(report.RunsDone) + " of " +
                     std::to_string(report.Options.RepeatCount) + " runs)\n";
  if (report.Repeats.empty()) return text + "  every run gave the lines of run 1\n";
  for (const RepeatDifference &repeat : report.Repeats)
    text += "  run " + std::to_string(repeat.Run) + " differs from run 1:\n" + repeat.Diff;
  return text;
}

}  // namespace

std::string Hex4(unsigned value) {
  char text[8];
  // The mask keeps the low 16 bits, so the text is exactly four digits: 0x12345 gives "2345".
  snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// Joins neighbours that rise by one: 1, 2, 3, 7 gives "1-3 7". The units should come in ascending
// order, since a run is only extended by the next element.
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
  // A failed load ends the section here, with the system's error in place of the entry points.
  if (!binding.Loaded)
    return text + "  " + binding.Requested + how + " could not be loaded: error " +
           std::to_string(binding.LoadError) + " " + binding.LoadErrorText + "\n";
  text += "  library " + binding.LoadedPath + "\n  loaded for " + binding.Requested + how + "\n";
  int found = 0;
  for (const EntryBinding &entry : binding.Entries) {
    text += EntryLine(entry);
    found += entry.Found ? 1 : 0;
  }
  return text + "  " + std::to_string(found) + " of " +
         std::to_string(binding.Entries.size()) + " entry points found\n";
}

std::string RunSections(const CheckReport &report) {
  std::string text;
  // Without a finished run FirstRun holds nothing to show, but the sections below and the exit
  // code are still given.
  if (report.RunsDone > 0) {
    const RunRecord &first = report.FirstRun;
    text += SearchSection(report, first.Search) + UnitTableSection(first.Search) +
            ReportSection(first);
  }
  text += ContractSection(report) + ExpectationSection(report) + RepeatSection(report);
  return text + "== result\n  exit " + std::to_string(report.ExitCode) + ": " +
         ExitCodeMeaning(report.ExitCode) + "\n";
}
