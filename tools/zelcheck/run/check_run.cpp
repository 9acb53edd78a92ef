#include "check_run.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "call_record.h"
#include "contract_faults.h"
#include "report_sink.h"
#include "run_context.h"
#include "search_map.h"
#include "test/test_run.h"

namespace {


// No C++ object lives in this frame or in those the jump leaves: the
// sequence is plain C-style code and the stubs and recorders keep none
// alive across a driver call.
bool RunSequenceUnlessFault() {
  if (setjmp(ActiveRun().Exit) != 0) return false;
  RunDriverSequence(ReportDevice());
  return true;
}

int16_t CardInUseAnswer;

bool AskCardInUseUnlessFault() {
  if (setjmp(ActiveRun().Exit) != 0) return false;
  CardInUseAnswer = DriverTable.Zel_CardInUse();
  return true;
}

// The current run's record; faulted: a contract fault or an exception
// ended it in its last call.
RunRecord RecordSoFar(bool faulted) {
  RunRecord record;
  record.Lines = SunkLines();
  record.Calls = RunCalls();
  record.Search = SearchFromCalls(record.Calls, faulted);
  record.Contract = RunContractFaults();
  record.Exception = ActiveRun().Exception;
  record.Faulted = faulted;
  return record;
}

}  // namespace

void NoteRunException(const DriverException &raised) { ActiveRun().Exception = raised; }

void StopRun() {
  if (!ActiveRun().InProgress) {
    fprintf(stderr, "zelcheck: contract fault outside a run\n");
    abort();
  }
  longjmp(ActiveRun().Exit, 1);
}

RunRecord RunOnce(int run, const RunObserver *observer) {
  BeginRunLines(observer);
  ClearRunContractFaults();
  ActiveRun().Exception = DriverException();
  BeginRunCalls(run, observer);
  ActiveRun().InProgress = true;
  bool completed = RunSequenceUnlessFault();
  ActiveRun().InProgress = false;
  return RecordSoFar(!completed);
}

RunRecord CurrentRunRecord() { return RecordSoFar(false); }

bool AskCardInUse(int16_t &answer, std::vector<ContractFault> &findings,
                  DriverException &raised, const RunObserver *observer) {
  ClearRunContractFaults();
  ActiveRun().Exception = DriverException();
  BeginRunCalls(0, observer);
  ActiveRun().InProgress = true;
  bool completed = AskCardInUseUnlessFault();
  ActiveRun().InProgress = false;
  answer = CardInUseAnswer;
  findings = RunContractFaults();
  raised = ActiveRun().Exception;
  return completed;
}
