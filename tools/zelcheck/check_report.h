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
#include "load_diagnosis.h"
#include "near_miss.h"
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

// A driver call that had not returned when the timeout ran out.
struct HungCall {
  bool Happened = false;
  int Run = 0;            // 0: the shutdown question
  CallRecord Call;        // as it was entered
  std::string Message;    // "Zel_Init(...) at C900 has not returned after 30 s"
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
  std::string Diff;  // against the first run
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
  std::vector<RepeatDifference> Repeats;   // runs that differ from the first
  bool Expected = false;                   // --expect given and read
  std::vector<std::string> ExpectedLines;
  std::string ExpectDiff;                  // "" when the first run matches
  int FailedRun = 0;                       // first run that did not get through
  std::vector<std::string> TestFailures;   // why that run did not
  bool StoppedAtDifference = false;        // --until-fail ended the runs
  HungCall Hung;
  DriverException Exception;               // the one the driver raised, if it did
  ShutdownAnswer Shutdown;
  // Every returned call's duration per entry point, over all runs.
  std::vector<int64_t> Durations[ZelEntryPointCount];
  std::string AddressNote;                 // how an unusual --addr text was read
  int ExitCode = ExitAsExpected;
};

// Records run (2 or later) in report.Repeats when its lines differ from
// the first run's.
void NoteRepeat(CheckReport &report, int run, const std::vector<std::string> &lines);

// Sets report.ExpectDiff from the expected lines and the first run's.
void CompareWithExpectation(CheckReport &report);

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

// Returns the one-line meaning of an exit code.
const char *ExitCodeMeaning(int code);

#endif
