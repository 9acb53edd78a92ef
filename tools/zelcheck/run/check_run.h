// One run of the window program's driver sequence, headless: its lines go
// to a list, its calls to their records, and a contract fault that leaves
// nothing to go on with (the stack, a no-access page) ends it at once.
#ifndef ZELCHECK_CHECK_RUN_H
#define ZELCHECK_CHECK_RUN_H

#include "check_report.h"

// Runs RunDriverSequence over DriverTable, whose entries must carry the
// guards; observer (may be null) hears of the run's calls and lines.
// Returns the run's record, with the contract faults and notes of its
// calls; Faulted when a fault stopped it.
RunRecord RunOnce(int run, const RunObserver *observer);

// The current run's record as it stands: its lines, search, calls and
// contract findings so far (for a run that cannot end: a call hangs).
RunRecord CurrentRunRecord();

// Asks Zel_CardInUse through the guard, as zeltest does when its window
// closes; its call is recorded as run 0, heard by observer (may be null).
// Returns false when a contract fault or an exception stopped the call;
// findings gets the call's contract findings, raised the exception
// (Happened false for none).
bool AskCardInUse(int16_t &answer, std::vector<ContractFault> &findings,
                  DriverException &raised, const RunObserver *observer);

// Notes the exception a call of the current run raised; StopRun follows.
void NoteRunException(const DriverException &raised);

// Called by a guard stub after a finding that stops the run: ends the current run
// (longjmp out of the sequence, no further driver call). Requires a run in
// progress and no object with a destructor alive in the frames it leaves.
[[noreturn]] void StopRun();

#endif
