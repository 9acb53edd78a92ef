#include "live_output.h"

#include <stdio.h>

#include "call_record.h"
#include "driver/driver_table.h"
#include "search_map.h"
#include "standard_output.h"
#include "terminal_text.h"
#include "text_report.h"

namespace {

enum Phase { Idle, Searching, Reporting };

Phase Stage = Idle;
const CheckReport *Report;  // of the run being printed, for the report's heading
const std::vector<std::string> *Lines;  // its lines so far
const std::vector<CallRecord> *Calls;   // and its calls
bool AttemptOpen;      // an attempt's line is started and not ended
bool AttemptHasHandle; // its Zel_Connect returned

// Ends an attempt's line that no Zel_Init followed.
void CloseAttempt() {
  if (!AttemptOpen) return;
  AttemptOpen = false;
  if (!AttemptHasHandle) return Print("  (Zel_Connect has not returned)\n");
  Print(AttemptEnd(SearchAttempt()));
}

// The search is over: the unit table, then the lines made so far.
void StartReport(const SearchRecord &search, const std::vector<std::string> &lines) {
  CloseAttempt();
  std::string text = UnitTableSection(search) + ReportHeading(*Report, search);
  for (const std::string &line : lines) text += line + "\n";
  Print(text);
  Stage = Reporting;
}

}  // namespace

void Print(const std::string &text) {
  std::string shown = TerminalText(text);
  fwrite(shown.data(), 1, shown.size(), stdout);  // whole, whatever it holds
  fflush(stdout);
  NoteStandardOutput();
}

void StartLiveRun(const CheckReport &report, const std::vector<std::string> &lines,
                  const std::vector<CallRecord> &calls) {
  Report = &report;
  Lines = &lines;
  Calls = &calls;
  Print(SearchHeading(report));
  Stage = Searching;
  AttemptOpen = false;
}

void LiveCallStarting(const CallRecord &call) {
  if (Stage != Searching) return;
  if (call.Entry == Zel_InitIndex && AttemptOpen && AttemptHasHandle) return;
  CloseAttempt();
  uint16_t address;
  if (!ConnectAddress(call, address)) return;
  AttemptOpen = true;
  AttemptHasHandle = false;
  Print(AttemptStart(address));
}

void LiveCallEnded(const CallRecord &call) {
  if (Stage != Searching || !AttemptOpen) return;
  SearchAttempt attempt;
  if (ConnectHandle(call, attempt.Handle)) {
    AttemptHasHandle = true;
    Print(AttemptHandle(attempt.Handle));
  } else if (InitStatus(call, attempt.InitStatus)) {
    attempt.Initialised = true;
    AttemptOpen = false;
    Print(AttemptEnd(attempt));
  }
}

// The second line of a run reports the search's end (card found or not).
void LiveLineWritten(const std::string &line) {
  if (Stage == Searching && Lines->size() >= 2)
    return StartReport(SearchFromCalls(*Calls, false), *Lines);
  if (Stage == Reporting) Print(line + "\n");
}

void EndLiveRun(const CheckReport &report) {
  if (Stage == Idle) return;
  if (Stage == Searching) {
    std::string stopped = StoppedCallNote(report);
    if (AttemptOpen && !stopped.empty()) {
      AttemptOpen = false;
      Print("  (" + stopped + ")\n");
    }
    StartReport(report.FirstRun.Search, report.FirstRun.Lines);
  }
  Print(StoppedRunNote(report));
  Stage = Idle;
}
