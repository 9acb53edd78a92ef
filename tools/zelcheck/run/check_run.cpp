#include "check_run.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "call_record.h"
#include "contract_faults.h"
#include "report_sink.h"
#include "search_map.h"
#include "test/test_run.h"

namespace {

jmp_buf RunExit;        // where a fault leaves the sequence
bool RunInProgress;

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

}  // namespace

void NoteStoppingFault(const ContractFault &fault) {
  ContractFault stopping = fault;
  stopping.StoppedRun = true;
  NoteContractFault(stopping);
}

void StopRun() {
  if (!RunInProgress) {
    fprintf(stderr, "zelcheck: contract fault outside a run\n");
    abort();
  }
  longjmp(RunExit, 1);
}

RunRecord RunOnce(int run) {
  ClearSunkLines();
  ClearSearchRecord();
  ClearRunContractFaults();
  BeginRunCalls(run);
  RunInProgress = true;
  bool completed = RunSequenceUnlessFault();
  RunInProgress = false;

  RunRecord record = CurrentRunRecord();
  record.Faulted = !completed;
  return record;
}

RunRecord CurrentRunRecord() {
  RunRecord record;
  record.Lines = SunkLines();
  record.Search = CurrentSearchRecord();
  record.Calls = RunCalls();
  record.Contract = RunContractFaults();
  return record;
}

bool AskCardInUse(int16_t &answer, std::vector<ContractFault> &findings) {
  ClearRunContractFaults();
  BeginRunCalls(0);
  RunInProgress = true;
  bool completed = AskCardInUseUnlessFault();
  RunInProgress = false;
  answer = CardInUseAnswer;
  findings = RunContractFaults();
  return completed;
}
