/*
 * Keeps the supervisor's picture of what the worker is doing and turns it into the records of the
 * report. BeginViewRun clears the picture for a run, and ApplyWorkerEvent then moves it on with
 * each message, refusing calls and lines that do not fit what came before. When the run is over,
 * or the worker ended, hung or crashed, the remaining functions read the picture without changing
 * it and say where things stood. They rely on one rule: while InCall is set, the last of Calls is
 * the call in flight.
 */
#include "worker_replay.h"

#include <stdio.h>

#include "call_trace.h"
#include "decimal_number.h"
#include "driver/driver_table.h"
#include "search_map.h"

namespace {

// "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C800", or
// "at the end, Zel_CardInUse()" for the shutdown question.
std::string CallPlace(const std::vector<CallRecord> &calls, const CallRecord &call) {
  std::string text = call.Run > 0 ? "run " + std::to_string(call.Run) + ", call " +
                                        std::to_string(call.Number) + ", "
                                  : "at the end, ";
  text += std::string(DriverEntryNames[call.Entry]) + "(" + EntryArgumentsText(call) + ")";
  // Has no value until CallCardAddress returns true, so it is read only inside the if.
  uint16_t address;
  if (CallCardAddress(calls, call, address)) {
    char at[16];
    snprintf(at, sizeof at, " at %04X", address);
    text += at;
  }
  return text;
}

// An exit code as the system gives it: an exception's code in hex.
std::string ExitCodeText(bool known, uint32_t code) {
  if (!known) return "no exit code";
  // Codes from 0xC0000000 up are the system's error statuses: 3 gives "exit code 3", while
  // 0xC0000005 is shown in hex, with its name when ExceptionCodeName has one.
  if (code < 0xC0000000u) return "exit code " + std::to_string(code);
  char text[32];
  snprintf(text, sizeof text, "exit code 0x%08X", (unsigned)code);
  const char *name = ExceptionCodeName(code);
  return name != nullptr ? text + std::string(" (") + name + ")" : text;
}

// Where the worker was, as the subject of a sentence and what follows it.
std::string StepPlace(const WorkerView &view, const std::string &ended) {
  switch (view.Step) {
    case StepLoad: return "the driver's DllMain " + ended + " as the library was loaded";
    case StepRelease:
      return "the driver's DllMain " + ended + " as the library was released (FreeLibrary)";
    case StepAfterRelease:
      return "the driver " + ended + " after the library was released (FreeLibrary): a thread "
             "of the driver's was still running";
    case StepCall:
      // InCall guarantees that Calls is not empty, so back() is valid.
      if (view.InCall) return CallPlace(view.Calls, view.Calls.back()) + " " + ended;
      if (!view.Calls.empty())
        return "the driver " + ended + " after " + CallPlace(view.Calls, view.Calls.back()) +
               " returned";
      // Run 0 stands for the shutdown question, as in CallPlace.
      return "the driver " + ended + (view.Run > 0 ? " in run " + std::to_string(view.Run) +
                                                          ", before its first call"
                                                    : " before the shutdown question's call");
  }
  return "the driver " + ended + " outside any driver call";
}

}  // namespace

// Must come before the run's first call or line, which ApplyWorkerEvent accepts only in StepCall.
// The observer may be null; it is kept as a pointer, so it must live as long as events are applied
// for this run.
void BeginViewRun(WorkerView &view, int run, const RunObserver *observer) {
  view.Step = StepCall;
  view.Run = run;
  view.Calls.clear();
  view.Lines.clear();
  view.Findings.clear();
  view.InCall = false;
  view.Observer = observer;
}

bool ApplyWorkerEvent(WorkerView &view, const WorkerEvent &event, std::string &why) {
  const RunObserver *observer = view.Observer;
  std::vector<ContractFault> findings;
  CallRecord call;
  switch (event.Kind) {
    case EventCallStarted:
      // Unpacking comes first, as the other tests read the call it fills. Numbers run from 1
      // without gaps: with two calls in the view, the next must be call 3 of the same run. A
      // refusal leaves the view as it was.
      if (!UnpackCall(event.Bytes, call, findings) || view.Step != StepCall || view.InCall ||
          call.Number != (int)view.Calls.size() + 1 || call.Run != view.Run) {
        why = "a call's start that does not follow the calls before it";
        return false;
      }
      view.Calls.push_back(call);
      view.InCall = true;
      if (observer != nullptr && observer->CallStarting != nullptr)
        observer->CallStarting(view.Calls.back());
      return true;
    case EventCallEnded:
      // Calls do not nest, so the end must carry the number and entry of the last call started.
      if (!UnpackCall(event.Bytes, call, findings) || !view.InCall ||
          call.Number != (int)view.Calls.size() || call.Entry != view.Calls.back().Entry) {
        why = "a call's end that is not the end of the call in flight";
        return false;
      }
      // The complete record replaces the one made at the start, so each call stays in the list
      // once.
      view.Calls.back() = call;
      view.InCall = false;
      view.Findings.insert(view.Findings.end(), findings.begin(), findings.end());
      if (observer != nullptr && observer->CallEnded != nullptr) observer->CallEnded(call);
      return true;
    case EventLine:
      // Lines are accepted between calls, not during one.
      if (view.Step != StepCall || view.InCall) {
        why = "a report line outside a run";
        return false;
      }
      // The message's bytes are the line itself, with no packed fields to open.
      view.Lines.push_back(event.Bytes);
      if (observer != nullptr && observer->LineWritten != nullptr)
        observer->LineWritten(view.Lines.back());
      return true;
    // The steps outside a run leave Calls and InCall as they were, which is why WorkerEndOf and
    // CrashOf test Step before using them.
    case EventLoadStarted:
      view.Step = StepLoad;
      return true;
    case EventReleaseStarted:
      view.Step = StepRelease;
      return true;
    case EventLibraryFreed:
      view.Step = StepAfterRelease;
      return true;
    default:
      return true;  // a reply: the supervisor reads it
  }
}

RunRecord ViewRunRecord(const WorkerView &view, bool faulted, const DriverException &raised) {
  RunRecord record;
  record.Lines = view.Lines;
  record.Calls = view.Calls;
  // A call that raised never returned: its record says so.
  if (raised.Happened && raised.Place == ExceptionInCall && !record.Calls.empty() &&
      !record.Calls.back().Returned)
    record.Calls.back().Raised = true;
  // Follows the marking above, so the search is worked out from calls that already show the raise.
  record.Search = SearchFromCalls(record.Calls, faulted);
  record.Contract = view.Findings;
  record.Exception = raised;
  record.Faulted = faulted;
  return record;
}

WorkerEnd WorkerEndOf(const WorkerView &view, const std::string &why, bool exitCodeKnown,
                      uint32_t exitCode) {
  WorkerEnd end;
  end.Happened = true;
  end.Step = view.Step;
  // InCall alone could be left over from a run when the worker ended in a later step.
  end.InCall = view.Step == StepCall && view.InCall;
  end.HasCall = view.Step == StepCall && !view.Calls.empty();
  if (end.HasCall) end.Call = view.Calls.back();
  end.ExitCode = exitCode;
  end.ExitCodeKnown = exitCodeKnown;
  end.Stream = why;
  std::string code = ExitCodeText(exitCodeKnown, exitCode);
  // An empty why means the process simply ended, and the exit code explains it; otherwise the
  // stream's trouble leads and the code is added to it.
  if (why.empty()) {
    end.Message = StepPlace(view, "ended the process (" + code + ")");
  } else {
    end.Message = "zelcheck's worker process stopped making sense (" + why + "; " + code +
                  "): " + StepPlace(view, "was running");
  }
  return end;
}

// Raises a shorter timeout to MinStepMilliseconds for the load and the release. A longer one, and
// that of any other step, is returned unchanged.
int StepAllowance(int step, int timeoutMilliseconds) {
  bool library = step == StepLoad || step == StepRelease;
  return library && timeoutMilliseconds < MinStepMilliseconds ? MinStepMilliseconds
                                                               : timeoutMilliseconds;
}

HungCall HangOf(const WorkerView &view, int timeoutMilliseconds) {
  HungCall hung;
  hung.Happened = true;
  // Steps other than load and release are reported as StepCall, and the allowance below follows
  // this folded step.
  hung.Step = view.Step == StepLoad || view.Step == StepRelease ? view.Step : StepCall;
  std::string after =
      " after " + DecimalText(StepAllowance(hung.Step, timeoutMilliseconds), 3) + " s";
  if (hung.Step == StepLoad) {
    // -1 marks a hang outside any run, since 0 already means the shutdown question.
    hung.Run = -1;
    hung.Message = "the library's load (LoadLibrary, its DllMain at attach) has not finished" +
                   after;
    return hung;
  }
  if (hung.Step == StepRelease) {
    hung.Run = -1;
    hung.Message = "the library's release (FreeLibrary, its DllMain at detach) has not finished" +
                   after;
    return hung;
  }
  hung.Run = view.Run;
  if (view.InCall) {
    hung.Call = view.Calls.back();
    hung.Message = HungCallMessage(view.Calls, hung.Call, timeoutMilliseconds);
    return hung;
  }
  // zelcheck's worker between calls: named after the last call it made.
  if (!view.Calls.empty()) hung.Call = view.Calls.back();
  hung.Message = "zelcheck's worker has not gone on" + after + " " +
                 (view.Calls.empty() ? std::string("before the first call")
                                     : "after " + CallPlace(view.Calls, view.Calls.back()));
  return hung;
}

DriverException CrashOf(const WorkerView &view, const DriverException &told) {
  DriverException raised = told;
  raised.Happened = true;
  // A crash between two calls is put down to the last call made, so InCall is not asked.
  if (view.Step == StepCall && !view.Calls.empty()) {
    raised.Place = ExceptionInCall;
    raised.Call = view.Calls.back();
  } else if (view.Step == StepLoad) {
    raised.Place = ExceptionAtLoad;
  } else if (view.Step == StepRelease) {
    raised.Place = ExceptionAtRelease;
  } else {
    raised.Place = ExceptionAfterRelease;
  }
  // Made last, because the text is built from the Place and Call set above.
  raised.Message = DriverExceptionMessage(raised, view.Calls);
  return raised;
}
