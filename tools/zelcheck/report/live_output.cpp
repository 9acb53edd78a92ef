#include "live_output.h"

#include <stdio.h>

#include "call_record.h"
#include "entry_index.h"
#include "report_sink.h"
#include "text_report.h"

namespace {

enum Phase { NotStarted, Searching, Reporting, Ended };

CheckReport *Report;
Phase Stage = NotStarted;
bool AttemptOpen;      // an attempt's line is started and not ended
bool AttemptHasHandle; // its Zel_Connect returned
int16_t OpenHandle;

// Ends an attempt's line that no Zel_Init followed.
void CloseAttempt() {
  if (!AttemptOpen) return;
  AttemptOpen = false;
  if (!AttemptHasHandle) return Print("  (Zel_Connect has not returned)\n");
  SearchAttempt attempt;
  attempt.Handle = OpenHandle;
  Print(AttemptEnd(attempt));
}

// The search is over: the unit table, then the lines made so far.
void StartReport() {
  CloseAttempt();
  const SearchRecord &search = CurrentSearchRecord();
  std::string text = UnitTableSection(search) + ReportHeading(*Report, search);
  for (const std::string &line : SunkLines()) text += line + "\n";
  Print(text);
  Stage = Reporting;
}

void CallStarting(const CallRecord &call) {
  if (Stage == NotStarted && call.Run == 1) {
    Stage = Searching;
    Print(SearchHeading(*Report));
  }
  if (Stage != Searching || call.Run != 1) return;
  if (call.Entry == Zel_InitIndex && AttemptOpen && AttemptHasHandle) return;
  CloseAttempt();
  if (call.Entry != Zel_ConnectIndex || call.Before[0].size() < 2) return;
  AttemptOpen = true;
  AttemptHasHandle = false;
  Print(AttemptStart((uint16_t)(call.Before[0][0] | call.Before[0][1] << 8)));
}

void CallEnded(const CallRecord &call) {
  if (Stage != Searching || call.Run != 1 || !AttemptOpen) return;
  if (call.Entry == Zel_ConnectIndex && call.After[1].size() >= 2) {
    AttemptHasHandle = true;
    OpenHandle = (int16_t)(call.After[1][0] | call.After[1][1] << 8);
    Print(AttemptHandle(OpenHandle));
  } else if (call.Entry == Zel_InitIndex && call.After[1].size() >= 2) {
    SearchAttempt attempt;
    attempt.Initialised = true;
    attempt.InitStatus = (int16_t)(call.After[1][0] | call.After[1][1] << 8);
    AttemptOpen = false;
    Print(AttemptEnd(attempt));
  }
}

// The second line of a run reports the search's end (card found or not).
void LineWritten(const std::string &line) {
  if (Stage == Searching && SunkLines().size() >= 2) return StartReport();
  if (Stage == Reporting) Print(line + "\n");
}

}  // namespace

void Print(const std::string &text) {
  fputs(text.c_str(), stdout);
  fflush(stdout);
}

void StartLiveOutput(CheckReport &report) {
  Report = &report;
  AddCallObserver({CallStarting, CallEnded});
  SetReportLineListener(LineWritten);
}

void RestartLiveRun() {
  if (Report == nullptr) return;
  Stage = NotStarted;
  AttemptOpen = false;
  SetReportLineListener(LineWritten);
}

void EndLiveRun() {
  if (Report == nullptr || Stage == NotStarted || Stage == Ended) return;
  if (Stage == Searching) {
    if (AttemptOpen && AttemptHasHandle && Report->Hung.Happened) {
      AttemptOpen = false;
      Print("  (" + std::string(DriverEntryNames[Report->Hung.Call.Entry]) +
            " has not returned)\n");
    }
    StartReport();
  }
  Print(StoppedRunNote(*Report));
  Report->FirstRunLive = true;
  Stage = Ended;
  SetReportLineListener(nullptr);
}
