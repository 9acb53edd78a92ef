// The text report of the first run as it happens: each address of the
// card search as it is tried, then the unit table, then each report line
// as it is made, every piece flushed at once, so that a call that hangs
// shows where.
#ifndef ZELCHECK_LIVE_OUTPUT_H
#define ZELCHECK_LIVE_OUTPUT_H

#include "check_report.h"

// Prints to standard output and flushes.
void Print(const std::string &text);

// Watches every driver call and report line of the first run; report must
// outlive the runs. Call once, before the first run, for the text form.
void StartLiveOutput(CheckReport &report);

// Makes the next run 1 print as it happens too (--unit all: the next
// unit's). Does nothing when the live output is not started.
void RestartLiveRun();

// Prints, for a first run that ended or cannot end, what it has not yet
// printed: the rest of the search, the unit table, the report and the
// note of a run stopped early; marks report.FirstRunLive. Does nothing
// when the live output is not started or run 1 is not the current run.
void EndLiveRun();

#endif
