#include "check_run.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "call_record.h"
#include "entry_shapes.h"
#include "report_sink.h"
#include "search_map.h"
#include "test/test_run.h"

namespace {

jmp_buf RunExit;        // where a fault leaves the sequence
bool RunInProgress;
int FaultEntry;
int FaultDifference;

// No C++ object lives in this frame or in those the jump leaves: the
// sequence is plain C-style code and the stubs and recorders keep none
// alive across a driver call.
bool RunSequenceUnlessFault() {
  if (setjmp(RunExit) != 0) return false;
  RunDriverSequence(ReportDevice());
  return true;
}

int16_t CardInUseAnswer;

bool AskCardInUseUnlessFault() {
  if (setjmp(RunExit) != 0) return false;
  CardInUseAnswer = DriverTable.Zel_CardInUse();
  return true;
}

void NoteFault(int run, ConventionFault &fault) {
  fault.EntryPoint = DriverEntryNames[FaultEntry];
  fault.ArgumentBytes = EntryArgumentBytes[FaultEntry];
  fault.StackDifference = FaultDifference;
  fault.Run = run;
}

}  // namespace

void StopRunOnFault(int entryIndex, int stackDifference) {
  if (!RunInProgress) {
    fprintf(stderr, "zelcheck: stack fault outside a run\n");
    abort();
  }
  FaultEntry = entryIndex;
  FaultDifference = stackDifference;
  longjmp(RunExit, 1);
}

RunRecord RunOnce(int run, ConventionFault &fault) {
  ClearSunkLines();
  ClearSearchRecord();
  BeginRunCalls(run);
  RunInProgress = true;
  bool completed = RunSequenceUnlessFault();
  RunInProgress = false;

  RunRecord record = CurrentRunRecord();
  record.Faulted = !completed;
  if (!completed) NoteFault(run, fault);
  return record;
}

RunRecord CurrentRunRecord() {
  RunRecord record;
  record.Lines = SunkLines();
  record.Search = CurrentSearchRecord();
  record.Calls = RunCalls();
  return record;
}

bool AskCardInUse(int16_t &answer, ConventionFault &fault) {
  BeginRunCalls(0);
  RunInProgress = true;
  bool completed = AskCardInUseUnlessFault();
  RunInProgress = false;
  if (!completed) NoteFault(0, fault);
  answer = CardInUseAnswer;
  return completed;
}
