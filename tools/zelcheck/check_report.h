// Everything one zelcheck invocation found: binding, runs, comparisons, and
// the exit code they add up to.
#ifndef ZELCHECK_CHECK_REPORT_H
#define ZELCHECK_CHECK_REPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "call_record.h"
#include "check_options.h"
#include "contract_faults.h"
#include "driver_exception.h"
#include "duration_histogram.h"
#include "load_diagnosis.h"
#include "near_miss.h"
#include "resource_growth.h"
#include "search_map.h"

enum CheckExitCode {
  ExitAsExpected = 0,
  ExitDiffers = 1,
  ExitBindingFailed = 2,
  ExitContractFault = 3,
  ExitBadUsage = 4,
  ExitTestFailed = 5,  // the driver test did not get through
  ExitCallHung = 6,    // a driver call did not return in time
  ExitDriverException = 7,  // the driver raised an exception
  ExitZelcheckFailed = 8,   // an exception or abort() in zelcheck's own code
  ExitProcessEnded = 9,     // the driver ended the process that ran it
};

// Where the worker process that runs the driver was: what a hang, an end
// or an exception outside a call is named by.
enum WorkerStep {
  StepCall,           // in a run or the shutdown question (a call, or between calls)
  StepLoad,           // loading the library: DllMain at attach
  StepRelease,        // FreeLibrary: DllMain at detach
  StepAfterRelease,   // the library released, the worker ending
  StepOther           // binding, counting, or waiting for the next command
};

struct EntryBinding {
  std::string Name;
  bool Found = false;
  std::vector<NearMiss> NearMisses;  // only for a missing one
};

struct BindingReport {
  std::string Requested;       // the --dll path, or ZELDRVR.DLL
  bool SafeSearch = false;     // bare name, current directory out of the search
  bool Loaded = false;
  std::string LoadedPath;      // the module's file, once loaded
  unsigned long LoadError = 0; // GetLastError of a failed load
  std::string LoadErrorText;
  std::vector<EntryBinding> Entries;  // all twelve, in binding order, once loaded
  LoadDiagnosis Diagnosis;     // why it did not load; filled only then
};

struct RunRecord {
  std::vector<std::string> Lines;  // the report lines, as the window draws them
  SearchRecord Search;
  std::vector<CallRecord> Calls;   // every driver call, in order
  std::vector<ContractFault> Contract;  // faults and notes, in call order
  bool Faulted = false;            // stopped by a contract fault or an exception
  DriverException Exception;       // the exception that stopped it, if one did
};

// A driver call, or the load or release of the library, that had not
// returned when the timeout ran out.
struct HungCall {
  bool Happened = false;
  int Step = StepCall;    // StepLoad, StepRelease: Run and Call are not used
  int Run = 0;            // 0: the shutdown question
  CallRecord Call;        // as it was entered
  std::string Message;    // "Zel_Init(...) at C900 has not returned after 30 s"
};

// The worker process ended before it said it would (ExitProcess in the
// driver, a stream cut or garbled, a death by exception with nothing said).
struct WorkerEnd {
  bool Happened = false;
  int Step = StepCall;
  bool InCall = false;    // a call had started and not returned
  CallRecord Call;        // that call, as entered; else the last call made, if any
  bool HasCall = false;   // Call is valid
  uint32_t ExitCode = 0;  // the process's exit code, when it had one
  bool ExitCodeKnown = false;
  std::string Stream;     // what was wrong with the stream; "" when it ended cleanly
  std::string Message;    // one line, as every report gives it
};

// Zel_CardInUse, asked at the end as zeltest asks it when its window closes.
struct ShutdownAnswer {
  bool Asked = false;   // zeltest would ask: the library loaded and bound up to it
  bool Answered = false;
  int16_t InUse = 0;    // the 16-bit result
  CallRecord Call;      // valid once answered
  bool Released = false;  // the library released (FreeLibrary), as zeltest does on 0
};

struct RepeatDifference {
  int Run = 0;       // 2 or later
  bool AgainstExpectation = false;  // compared with --expect's lines, not run 1's
  std::string Diff;
};

// A run after the first whose calls --trace shows: it differed or faulted.
struct TracedRun {
  int Run = 0;
  std::string Why;                // "differs from run 1", "stopped by a contract fault"
  std::vector<CallRecord> Calls;
};

// Of a soak's or a long --repeat's runs only the first few that differ are
// kept, shown and traced, and of the slow calls the first hundred; the rest
// are counted, so memory does not grow with the runs. The JUnit report
// lists the first MaxRunsListed runs one by one (all that --repeat makes)
// and a soak's later runs together.
enum { MaxRunsShown = 10, MaxSlowCallsNamed = 100, MaxRunsListed = 10000 };

// One run as the JUnit report lists it.
struct RunSummary {
  int64_t Microseconds = 0;  // how long it took; a hung run, up to the hang
  bool Differs = false;      // from the expectation, or from run 1
  bool NotThrough = false;   // did not get through (not stopped by a fault)
};

struct CheckReport {
  CheckOptions Options;
  uint16_t StartAddress = 0;
  BindingReport Binding;
  int RunsDone = 0;                        // runs made, a faulted one included
  RunRecord FirstRun;                      // valid when RunsDone > 0
  // The contract faults and notes of run 1, then the faults of the run
  // that ended the runs (the notes of later runs would repeat run 1's).
  std::vector<ContractFault> Contract;
  std::vector<std::vector<CallRecord>> RecordedCalls;  // each run's, with --record
  std::vector<RepeatDifference> Repeats;   // the first MaxRunsShown runs that differ
  int DifferingRuns = 0;                   // runs after the first that differ, all
  int FailedRuns = 0;                      // runs that differ, fault or do not get through
  std::vector<TracedRun> TracedRuns;       // with --trace, of the runs shown
  std::vector<CallRecord> SlowCalls;       // with --slow, the first MaxSlowCallsNamed
  int SlowCallsNotNamed = 0;               // the slow calls past those
  std::vector<std::string> SlowSteps;      // with --slow, a load or release that took longer
  int64_t RunMilliseconds = 0;             // how long the runs took, all of them
  bool Expected = false;                   // --expect given and read
  std::vector<std::string> ExpectedLines;
  std::string ExpectDiff;                  // "" when the first run matches
  int FailedRun = 0;                       // first run that did not get through
  std::vector<std::string> TestFailures;   // why that run did not
  bool StoppedAtDifference = false;        // --until-fail ended the runs
  HungCall Hung;
  WorkerEnd Ended;                         // the worker's early end, if it came
  DriverException Exception;               // the one the driver raised, if it did
  ShutdownAnswer Shutdown;
  // Every returned call's duration per entry point, over all runs.
  DurationHistogram Durations[ZelEntryPointCount];
  std::string AddressNote;                 // how an unusual --addr text was read
  int Unit = 0;                            // the unit asked for; 0: the first online
  int UnitTested = 0;                      // the unit run 1 tested; 0: none
  // With --unit all, the reports of the units tested before this one.
  std::vector<CheckReport> EarlierUnits;
  int ExitCode = ExitAsExpected;
  ResourceReport Resources;                // the leak check, with more than one run
  // When, where and how long, for the JUnit report.
  std::string StartedAt;                   // "2026-12-18T14:02:29", UTC
  std::string HostName;                    // the computer's name
  int64_t BindingMicroseconds = 0;         // loading the library and its entry points
  std::vector<RunSummary> Runs;            // the first MaxRunsListed runs, in order
  int64_t LaterRunsMicroseconds = 0;       // how long the runs after those took
  int LaterFailedRuns = 0;                 // and how many of them failed
  int64_t ElapsedMicroseconds = 0;         // the whole invocation, up to the report
};

// Compares run's lines with the expected lines when there are any, else
// (from run 2 on) with the first run's. Keeps run 1's diff in ExpectDiff,
// a later run's in Repeats (the first MaxRunsShown) and counts it in
// DifferingRuns. Returns true when the lines differ.
bool CompareRun(CheckReport &report, int run, const std::vector<std::string> &lines);

// Keeps what the JUnit report lists of run: among the first MaxRunsListed
// its summary, past them its time and whether it failed.
void NoteRunSummary(CheckReport &report, int run, int64_t microseconds, bool differs,
                    bool notThrough);

// Returns true when the library loaded and all twelve entry points were found.
bool BindingComplete(const BindingReport &binding);

// Returns true when findings hold a fault, not only notes.
bool HasContractFault(const std::vector<ContractFault> &findings);

// Adds run's contract findings to report.Contract (from run 2 on, only its
// faults).
void NoteRunContract(CheckReport &report, int run, const std::vector<ContractFault> &findings);

// Returns the exit code, the first that applies of: an exception the
// driver raised, binding failure, a call that hung, a contract fault, a
// test that did not get through, a difference (from the expectation or
// between runs).
int DecideExitCode(const CheckReport &report);

// Returns the exit code of the whole invocation: report's own, and with
// --unit all the gravest of it and those of the earlier units.
int InvocationExitCode(const CheckReport &report);

// Returns the exit code of two outcomes together: the first of 7, 2, 6, 3,
// 5 and 1 that either has, else 0.
int GravestExitCode(int first, int second);

// Returns the one-line meaning of an exit code.
const char *ExitCodeMeaning(int code);

#endif
