// The text report of the first run as it happens: each address of the
// card search as it is tried, then the unit table, then each report line
// as it is made, every piece flushed at once, so that a call that hangs
// shows where. It hears of the run through the run's observer and only
// reads the report.
#ifndef ZELCHECK_LIVE_OUTPUT_H
#define ZELCHECK_LIVE_OUTPUT_H

#include "check_report.h"

// Prints to standard output, control bytes shown as \xNN
// (TerminalText), and flushes.
void Print(const std::string &text);

// Prints the search section's heading and listens: call right before each
// first run (with --unit all, each unit's), for the text form. Reads
// report, for the report's heading, and the run's lines and calls as they
// grow; all three must outlive the run.
void StartLiveRun(const CheckReport &report, const std::vector<std::string> &lines,
                  const std::vector<CallRecord> &calls);

// For the first run's observer: a driver call starts or ends, a report
// line is kept.
void LiveCallStarting(const CallRecord &call);
void LiveCallEnded(const CallRecord &call);
void LiveLineWritten(const std::string &line);

// Prints, for the first run, ended or one that cannot end (report.FirstRun
// as it stands), what it has not yet printed: the rest of the search, the
// unit table, the report and the note of a run stopped early; then stops
// listening. Does nothing when the first run is not being printed.
void EndLiveRun(const CheckReport &report);

#endif
