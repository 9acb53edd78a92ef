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
#include "near_miss.h"
#include "search_map.h"

enum CheckExitCode {
  ExitAsExpected = 0,
  ExitDiffers = 1,
  ExitBindingFailed = 2,
  ExitContractFault = 3,
  ExitBadUsage = 4,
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
};

struct RunRecord {
  std::vector<std::string> Lines;  // the report lines, as the window draws them
  SearchRecord Search;
  std::vector<CallRecord> Calls;   // every driver call, in order
  std::vector<ContractFault> Contract;  // faults and notes, in call order
  bool Faulted = false;            // stopped by a contract fault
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

// Returns the exit code: binding failure before a contract fault before
// a difference (from the expectation or between runs).
int DecideExitCode(const CheckReport &report);

// Returns the one-line meaning of an exit code.
const char *ExitCodeMeaning(int code);

#endif
