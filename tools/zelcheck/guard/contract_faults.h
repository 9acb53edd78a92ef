// What a driver call did against its contract: the calling convention, the
// registers and flags it must keep, the x87 and SSE state, and the memory
// it was handed. Faults make exit code 3; notes are told only, since the
// program shows what they concern safely.
#ifndef ZELCHECK_CONTRACT_FAULTS_H
#define ZELCHECK_CONTRACT_FAULTS_H

#include <string>
#include <vector>

// Every kind of finding, once: its id, its name in the JSON report and the
// JUnit XML, whether it is a fault (exit code 3) or a note, whether the run
// stops at the call (nothing can be gone on from: the stack pointer is off,
// or the call touched a page it may not), whether the JUnit report lists it
// always or only where found, and what it means. The kinds after
// ContractLengthenedCommand are the watches': what the driver did to the
// process (its state, its heap, handles, locks and threads).
#define ZEL_CONTRACT_KINDS(X)                                                                     \
  X(ContractConvention, "calling_convention", KindFault, KindStopsRun, KindAlwaysListed,          \
    "the stack pointer not where __stdcall leaves it")                                            \
  X(ContractRegister, "register", KindFault, KindGoesOn, KindAlwaysListed,                        \
    "EBX, ESI, EDI or EBP not kept")                                                              \
  X(ContractDirectionFlag, "direction_flag", KindFault, KindGoesOn, KindAlwaysListed,             \
    "the direction flag left set")                                                                \
  X(ContractControlWord, "x87_control_word", KindFault, KindGoesOn, KindAlwaysListed,             \
    "the x87 control word changed")                                                               \
  X(ContractMxcsr, "mxcsr", KindFault, KindGoesOn, KindAlwaysListed,                              \
    "the SSE control and status changed")                                                         \
  X(ContractX87Stack, "x87_stack", KindFault, KindGoesOn, KindAlwaysListed,                       \
    "values left on the x87 register stack")                                                      \
  X(ContractOutOfBounds, "out_of_bounds", KindFault, KindStopsRun, KindAlwaysListed,              \
    "a page past (or before) an argument touched")                                                \
  X(ContractGuardBytes, "guard_bytes", KindFault, KindGoesOn, KindAlwaysListed,                   \
    "the guard bytes beside an argument written")                                                 \
  X(ContractBeyondLength, "beyond_length", KindFault, KindGoesOn, KindAlwaysListed,               \
    "written past the length it was given")                                                       \
  X(ContractChangedInput, "changed_input", KindFault, KindGoesOn, KindAlwaysListed,               \
    "a value it only reads changed")                                                              \
  X(ContractUnterminatedVersion, "unterminated_version", KindFault, KindGoesOn, KindAlwaysListed, \
    "the version text without its zero")                                                          \
  X(ContractResourceGrowth, "resource_growth", KindFault, KindGoesOn, KindAlwaysListed,           \
    "handles, memory or GDI or USER objects grew run after run")                                  \
  X(ContractHeapDamaged, "heap_damaged", KindFault, KindStopsRun, KindListedWhenFound,            \
    "a heap of the process found damaged right after the call")                                   \
  X(ContractUnterminatedText, "unterminated_text", KindNote, KindGoesOn, KindAlwaysListed,        \
    "a text without its zero")                                                                    \
  X(ContractLengthenedCommand, "lengthened_command", KindNote, KindGoesOn, KindAlwaysListed,      \
    "the command made longer")                                                                    \
  X(ContractAppendedText, "appended_text", KindFault, KindGoesOn, KindListedWhenFound,            \
    "its text written after bytes it left as they were")                                          \
  X(ContractUnwrittenStatus, "unwritten_status", KindNote, KindGoesOn, KindListedWhenFound,       \
    "a status or handle it writes left unwritten")                                                \
  X(ContractCurrentDirectory, "current_directory", KindFault, KindGoesOn, KindListedWhenFound,    \
    "the current directory changed")                                                              \
  X(ContractErrorMode, "error_mode", KindFault, KindGoesOn, KindListedWhenFound,                  \
    "the error mode changed")                                                                     \
  X(ContractDoubleFree, "double_free", KindFault, KindGoesOn, KindListedWhenFound,                \
    "a heap block freed twice")                                                                   \
  X(ContractForeignFree, "foreign_free", KindFault, KindGoesOn, KindListedWhenFound,              \
    "a free of a block the driver did not get")                                                   \
  X(ContractHeapHeld, "heap_held", KindFault, KindGoesOn, KindListedWhenFound,                    \
    "heap blocks still held after the release")                                                   \
  X(ContractHandleClose, "handle_close", KindFault, KindGoesOn, KindListedWhenFound,              \
    "a handle closed twice, or one not its own")                                                  \
  X(ContractHandlesHeld, "handles_held", KindFault, KindGoesOn, KindListedWhenFound,              \
    "handles still open after the release")                                                       \
  X(ContractLockHeld, "lock_held", KindFault, KindGoesOn, KindListedWhenFound,                    \
    "a call returned with a critical section entered")                                            \
  X(ContractThreadsLeft, "threads_left", KindFault, KindGoesOn, KindListedWhenFound,              \
    "threads it started run on after the release")                                                \
  X(ContractDangerousCall, "dangerous_call", KindFault, KindGoesOn, KindListedWhenFound,          \
    "a call no driver may make in its caller's process")                                          \
  X(ContractLoadThreads, "load_threads", KindNote, KindGoesOn, KindListedWhenFound,               \
    "threads started or ended by the load or release")                                            \
  X(ContractNotWatched, "not_watched", KindNote, KindGoesOn, KindListedWhenFound,                 \
    "a watched function looked up with GetProcAddress")                                           \
  X(ContractAllocationFailed, "allocation_failed", KindNote, KindGoesOn, KindListedWhenFound,     \
    "a heap allocation made to fail (--fail-alloc)")

enum ContractKind {
#define ZEL_CONTRACT_KIND_ID(id, name, severity, run, listed, meaning) id,
  ZEL_CONTRACT_KINDS(ZEL_CONTRACT_KIND_ID)
#undef ZEL_CONTRACT_KIND_ID
  ContractKindCount
};

enum ContractSeverity { KindFault, KindNote };
enum ContractRunEffect { KindGoesOn, KindStopsRun };
// Whether the JUnit report has a case for the kind always, or only where
// one was found (the watches' kinds), so that a driver that does none of
// them keeps the cases it had.
enum ContractListing { KindAlwaysListed, KindListedWhenFound };

// The facts of one kind, as ZEL_CONTRACT_KINDS gives them (the meaning
// says in a line what the kind is, for whoever reads or extends the table).
struct ContractKindFacts {
  ContractKind Kind;
  const char *Name;
  ContractSeverity Severity;
  ContractRunEffect Run;
  ContractListing Listed;
  const char *Meaning;
};

constexpr ContractKindFacts ContractKindTable[] = {
#define ZEL_CONTRACT_KIND_FACTS(id, name, severity, run, listed, meaning) \
  {id, name, severity, run, listed, meaning},
    ZEL_CONTRACT_KINDS(ZEL_CONTRACT_KIND_FACTS)
#undef ZEL_CONTRACT_KIND_FACTS
};

static_assert(sizeof ContractKindTable / sizeof ContractKindTable[0] == ContractKindCount,
              "one row per kind");

// Returns true for the kinds that stop the run at the call that made them.
constexpr bool ContractKindStopsRun(ContractKind kind) {
  return ContractKindTable[kind].Run == KindStopsRun;
}

// Where a finding was made: in a driver call, or by DllMain as the library
// was loaded or released.
enum FindingWhen { FoundInCall, FoundAtLoad, FoundAtRelease };

struct ContractFault {
  int Run = 0;             // 1 for the first run; a growth: the last run it grew over
  int Call = 0;            // the call's number in the run (CallRecord::Number); 0 for a growth
  std::string EntryPoint;
  ContractKind Kind = ContractConvention;
  std::string Subject;     // the register, word or argument: "EBX", "Stream"
  std::string Before;      // as shown: "0x0061FE2C", "3", "A5 A5"
  std::string After;
  std::string Message;     // one sentence, starting with the entry point
  bool StoppedRun = false; // the run ended at this call
  int ArgumentBytes = 0;   // ContractConvention: what the call pushed
  int StackDifference = 0; // and the stack pointer after minus expected
  int FirstRun = 0;        // ContractResourceGrowth: the first run judged (Run the last),
  int GrownRuns = 0;       // how many of them grew,
  long long Growth = 0;    // and by how much in all
  FindingWhen When = FoundInCall;  // at load and release: Run and Call 0
};

// Returns true for the kinds that are told but are no fault.
bool IsContractNote(ContractKind kind);

// Returns the kind's name in the JSON report: "calling_convention", ...
const char *ContractKindName(ContractKind kind);


// Returns where a finding was made: "run 1, call 8", or for a growth over
// runs "runs 2-40".
std::string FindingPlace(const ContractFault &finding);

// Returns what a stack difference says of the driver's build, in one
// sentence naming entryPoint.
std::string DescribeConventionFault(const std::string &entryPoint, int argumentBytes,
                                    int stackDifference);

// The findings of the current run: the guard adds, the run takes them.
// A finding of a kind that stops the run is kept with StoppedRun set.
void NoteContractFault(const ContractFault &fault);
void ClearRunContractFaults();
const std::vector<ContractFault> &RunContractFaults();

#endif
