// The run in progress, in one place: its calls, its report lines, its
// contract findings, the exception that stopped it, the observer that
// hears of it and where a fault leaves it. The guard, the call records,
// the report sink and the run reach it through ActiveRun() alone.
#ifndef ZELCHECK_RUN_CONTEXT_H
#define ZELCHECK_RUN_CONTEXT_H

#include <setjmp.h>

#include <string>
#include <vector>

#include "call_record.h"
#include "contract_faults.h"
#include "driver_exception.h"
#include "run_observer.h"

struct RunContext {
  int Run = 0;                          // 1 for the first; 0 the shutdown question
  const RunObserver *Observer = nullptr;  // may be null
  std::vector<CallRecord> Calls;        // in order
  std::vector<std::string> Lines;       // the report lines, in order
  std::vector<ContractFault> Findings;  // in call order
  DriverException Exception;            // what a call raised, if one did
  bool InProgress = false;              // a run goes: a fault may leave it
  jmp_buf Exit;                         // where a fault leaves it
};

// The run in progress (or the last one).
RunContext &ActiveRun();

#endif
