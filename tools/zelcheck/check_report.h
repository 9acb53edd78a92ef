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
#include "soak_series.h"

// Every exit code, once: its id, its number, its rank (when several
// apply, the one of the lowest rank is the code), its meaning as the result
// and the JSON say it, and its text in the usage (lines broken with '\n').
// zelcheck's own failure comes first: what it found may then be wrong. A
// file asked for and not written comes next: a CI server would read an old
// one. Then an exception, which ends the program at the card and stops the
// run it happens in, so nothing after it was seen (a library whose DllMain
// raised as it loaded did not load, and the exception says why); binding;
// a hang (a hang and an exception cannot both happen: either ends the
// driver's calls); a contract fault; a test that did not get through; a
// difference.
#define ZEL_EXIT_CODES(X)                                                                   \
  X(ExitAsExpected, 0, 10, "all as expected", "all as expected")                            \
  X(ExitDiffers, 1, 9, "the report differs from the expectation or between repeats",       \
    "the report differs from FILE or between repeats")                                      \
  X(ExitBindingFailed, 2, 5, "binding failed",                                              \
    "the library did not load or an entry point is missing")                                \
  X(ExitContractFault, 3, 7, "contract fault",                                              \
    "a contract fault: stack pointer, registers, flags, x87 or SSE state,\n"                \
    "memory outside what the call was handed, handles, memory or GDI\n"                     \
    "or USER objects growing run after run, or what the driver did to\n"                    \
    "the process (its state, heap, handles, locks, threads, a call that\n"                  \
    "would end it, a message box)")                                                         \
  X(ExitBadUsage, 4, 2, "a file asked for could not be written",                            \
    "bad usage, or FILE cannot be read or written")                                         \
  X(ExitTestFailed, 5, 8, "the driver test did not get through",                            \
    "the driver test did not get through (an ERROR line, or Zel_Tx status\n"                \
    "not 0)")                                                                               \
  X(ExitCallHung, 6, 6, "a driver call did not return in time",                             \
    "a driver call, the load or the release did not return in time")                        \
  X(ExitDriverException, 7, 4, "the driver raised an exception",                            \
    "the driver raised an exception: in a call, or in its DllMain as the\n"                 \
    "library was loaded or released")                                                       \
  X(ExitZelcheckFailed, 8, 1, "zelcheck itself failed",                                     \
    "zelcheck itself failed (an exception in its own code, or no guarded\n"                 \
    "memory for the contract checks)")                                                      \
  X(ExitProcessEnded, 9, 3, "the driver ended the process that ran it",                     \
    "the driver ended the process that ran it (ExitProcess, exit) in a\n"                   \
    "call, its load or its release")

enum CheckExitCode {
#define ZEL_EXIT_CODE_ID(id, code, rank, meaning, usage) id = code,
  ZEL_EXIT_CODES(ZEL_EXIT_CODE_ID)
#undef ZEL_EXIT_CODE_ID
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

// The facts of one exit code, as ZEL_EXIT_CODES gives them.
struct ExitCodeFacts {
  int Code;
  int Rank;
  const char *Meaning;
  const char *Usage;
};

constexpr ExitCodeFacts ExitCodeTable[] = {
#define ZEL_EXIT_CODE_FACTS(id, code, rank, meaning, usage) {code, rank, meaning, usage},
    ZEL_EXIT_CODES(ZEL_EXIT_CODE_FACTS)
#undef ZEL_EXIT_CODE_FACTS
};

enum { ExitCodeCount = sizeof ExitCodeTable / sizeof ExitCodeTable[0] };

struct EntryBinding {
  std::string Name;
  bool Found = false;
  std::vector<NearMiss> NearMisses;  // only for a missing one
  bool LookedUp = true;    // false when the export directory could not be read
  bool Unnamed = false;    // missing, and the library exports functions by ordinal only
  // Exported, but its address lies outside the library's code: the section
  // it points into ("" for none); the entry point is then not bound.
  bool Data = false;
  std::string DataSection;
};

// What binding found wrong in a library that loaded, beside a missing
// name: functions exported by ordinal only, an export that is data, a
// damaged export directory.
struct BindingFinding {
  std::string Kind;        // "ordinal_only", "data_export", "export_directory"
  std::string EntryPoint;  // "" when it concerns no one entry point
  std::string Message;
};

struct BindingReport {
  std::string Requested;       // the --dll path, or ZELDRVR.DLL
  bool SafeSearch = false;     // bare name, current directory out of the search
  bool Loaded = false;
  std::string LoadedPath;      // the module's file, once loaded
  unsigned long LoadError = 0; // GetLastError of a failed load
  std::string LoadErrorText;
  std::vector<EntryBinding> Entries;  // all twelve, in binding order, once loaded
  std::vector<BindingFinding> Findings;  // once loaded, in the order found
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

// Returns the note on a library kept loaded because the card was in use:
// its release was not checked, and how to check it; "" when it was released.
std::string ReleaseUncheckedNote(const ShutdownAnswer &answer);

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
  std::vector<int64_t> SlowCallsAt;        // and when each ended, ms into the invocation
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
  // What the invocation recorded beyond the runs: the outputs asked for and
  // not written whole (a file's path, or "standard output"), and why zelcheck itself could not check ("" when it could).
  std::vector<std::string> FilesNotWritten;
  std::string ZelcheckFailure;
  // The seed of the fill patterns in guarded memory (--seed gives it back),
  // when there was guarded memory.
  bool PatternFilled = false;
  uint32_t PatternSeed = 0;
  ResourceReport Resources;                // the leak check, with more than one run
  // For the HTML page: each entry point's durations over the runs' time
  // (ms into the invocation), and each count after every run, down-sampled.
  SoakSeries Latency[ZelEntryPointCount];
  SoakSeries ResourceSeries[AllResourceKinds];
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

// The exit codes that apply, one bit per code (1 << code).
typedef unsigned ExitCodeSet;

// Returns the codes that unit's own outcomes give: an exception the
// driver raised, binding failure, a call that hung, a contract fault, a
// test that did not get through, a difference (from the expectation or
// between runs); none when all went as expected.
ExitCodeSet UnitOutcomes(const CheckReport &unit);

// Returns the code of the lowest rank in codes; ExitAsExpected for none.
int GravestExitCode(ExitCodeSet codes);

// Returns the exit code of one unit's runs, from its outcomes alone.
int UnitExitCode(const CheckReport &unit);

// Returns the exit code of the whole invocation, from everything it
// recorded: the outcomes of report and (with --unit all) of the earlier
// units, the files asked for and not written, and zelcheck's own failure.
int DecideExitCode(const CheckReport &report);

// Returns the one-line meaning of an exit code.
const char *ExitCodeMeaning(int code);

// The usage's part on exit codes: the order when several apply, then one
// entry per code, as --help prints it.
std::string ExitCodesUsage();

// Returns true when report names its fill patterns' seed: guarded memory
// was filled, and a driver call was made in it.
bool PatternSeedShown(const CheckReport &report);

// Keeps that the file described ("the JUnit report out.xml") was asked
// for and not written: the exit code says so.
void NoteFileNotWritten(CheckReport &report, const std::string &file);

#endif
