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
// or the call touched a page it may not), and what it means.
#define ZEL_CONTRACT_KINDS(X)                                                               \
  X(ContractConvention, "calling_convention", KindFault, KindStopsRun,                      \
    "the stack pointer not where __stdcall leaves it")                                      \
  X(ContractRegister, "register", KindFault, KindGoesOn, "EBX, ESI, EDI or EBP not kept")   \
  X(ContractDirectionFlag, "direction_flag", KindFault, KindGoesOn,                         \
    "the direction flag left set")                                                          \
  X(ContractControlWord, "x87_control_word", KindFault, KindGoesOn,                         \
    "the x87 control word changed")                                                         \
  X(ContractMxcsr, "mxcsr", KindFault, KindGoesOn, "the SSE control and status changed")    \
  X(ContractX87Stack, "x87_stack", KindFault, KindGoesOn,                                   \
    "values left on the x87 register stack")                                                \
  X(ContractOutOfBounds, "out_of_bounds", KindFault, KindStopsRun,                          \
    "a page past (or before) an argument touched")                                          \
  X(ContractGuardBytes, "guard_bytes", KindFault, KindGoesOn,                               \
    "the guard bytes beside an argument written")                                           \
  X(ContractBeyondLength, "beyond_length", KindFault, KindGoesOn,                           \
    "written past the length it was given")                                                 \
  X(ContractChangedInput, "changed_input", KindFault, KindGoesOn,                           \
    "a value it only reads changed")                                                        \
  X(ContractUnterminatedVersion, "unterminated_version", KindFault, KindGoesOn,             \
    "the version text without its zero")                                                    \
  X(ContractResourceGrowth, "resource_growth", KindFault, KindGoesOn,                       \
    "handles, memory or GDI or USER objects grew run after run")                            \
  X(ContractUnterminatedText, "unterminated_text", KindNote, KindGoesOn,                    \
    "a text without its zero")                                                              \
  X(ContractLengthenedCommand, "lengthened_command", KindNote, KindGoesOn,                  \
    "the command made longer")

enum ContractKind {
#define ZEL_CONTRACT_KIND_ID(id, name, severity, run, meaning) id,
  ZEL_CONTRACT_KINDS(ZEL_CONTRACT_KIND_ID)
#undef ZEL_CONTRACT_KIND_ID
  ContractKindCount
};

enum ContractSeverity { KindFault, KindNote };
enum ContractRunEffect { KindGoesOn, KindStopsRun };

// The facts of one kind, as ZEL_CONTRACT_KINDS gives them (the meaning
// says in a line what the kind is, for whoever reads or extends the table).
struct ContractKindFacts {
  ContractKind Kind;
  const char *Name;
  ContractSeverity Severity;
  ContractRunEffect Run;
  const char *Meaning;
};

constexpr ContractKindFacts ContractKindTable[] = {
#define ZEL_CONTRACT_KIND_FACTS(id, name, severity, run, meaning) \
  {id, name, severity, run, meaning},
    ZEL_CONTRACT_KINDS(ZEL_CONTRACT_KIND_FACTS)
#undef ZEL_CONTRACT_KIND_FACTS
};

static_assert(sizeof ContractKindTable / sizeof ContractKindTable[0] == ContractKindCount,
              "one row per kind");

// Returns true for the kinds that stop the run at the call that made them.
constexpr bool ContractKindStopsRun(ContractKind kind) {
  return ContractKindTable[kind].Run == KindStopsRun;
}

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
