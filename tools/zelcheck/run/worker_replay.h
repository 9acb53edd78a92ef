// What the supervisor knows of its worker, rebuilt from the worker's
// messages alone: the step it is in, the current run's calls, lines and
// findings, the call in flight. The live output hears of the run through
// the observer as the messages come; the report's endings (a hang, the
// worker's death, an exception outside a call) are named from it.
#ifndef ZELCHECK_WORKER_REPLAY_H
#define ZELCHECK_WORKER_REPLAY_H

#include <string>
#include <vector>

#include "check_report.h"
#include "run_observer.h"
#include "worker_events.h"

struct WorkerView {
  int Step = StepOther;
  int Run = 0;                          // of the calls below; 0: the shutdown question
  std::vector<CallRecord> Calls;        // the current run's, as far as told
  std::vector<std::string> Lines;       // and its report lines
  std::vector<ContractFault> Findings;  // and its findings
  bool InCall = false;                  // Calls.back() has started and not ended
  const RunObserver *Observer = nullptr;  // of the current run; may be null
};

// Starts the record of run (0: the shutdown question) heard by observer.
void BeginViewRun(WorkerView &view, int run, const RunObserver *observer);

// Takes in a message of the run in progress or of a step. Returns false
// with why when its fields do not parse, or do not fit what came before.
bool ApplyWorkerEvent(WorkerView &view, const WorkerEvent &event, std::string &why);

// The run as the view holds it, ended by end (its findings and exception);
// lastStopped: a fault or an exception ended it in its last call.
RunRecord ViewRunRecord(const WorkerView &view, bool faulted, const DriverException &raised);

// What ends a report when the worker ended, its stream stopped (why says
// how; "" for a process that just ended) or it was found dead: the step,
// the call in flight with its arguments and card address, the exit code.
WorkerEnd WorkerEndOf(const WorkerView &view, const std::string &why, bool exitCodeKnown,
                      uint32_t exitCode);

// The hang of the step the view is in: its call, or the load or release
// that did not finish within timeoutMilliseconds.
HungCall HangOf(const WorkerView &view, int timeoutMilliseconds);

// The silence the worker is allowed at step: --timeout (timeoutMilliseconds),
// and for the library's load and release at least MinStepMilliseconds:
// a load under Wine on a busy machine can take longer than a second, and a
// DllMain that deadlocks is named all the same.
enum { MinStepMilliseconds = 10000 };
int StepAllowance(int step, int timeoutMilliseconds);

// An exception the worker told as it died (Crashed), named at the call in
// flight, else at the step: a call's Place stays ExceptionInCall, after the
// release ExceptionAfterRelease.
DriverException CrashOf(const WorkerView &view, const DriverException &told);

#endif
