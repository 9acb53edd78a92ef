// What a driver call did against its contract: the calling convention, the
// registers and flags it must keep, the x87 and SSE state, and the memory
// it was handed. Faults make exit code 3; notes are told only, since the
// program shows what they concern safely.
#ifndef ZELCHECK_CONTRACT_FAULTS_H
#define ZELCHECK_CONTRACT_FAULTS_H

#include <string>
#include <vector>

enum ContractKind {
  ContractConvention,       // the stack pointer not where __stdcall leaves it
  ContractRegister,         // EBX, ESI, EDI or EBP not kept
  ContractDirectionFlag,    // left set
  ContractControlWord,      // x87 control word changed
  ContractMxcsr,            // SSE control and status changed
  ContractX87Stack,         // values left on the x87 register stack
  ContractOutOfBounds,      // touched a page past (or before) an argument
  ContractGuardBytes,       // wrote the guard bytes beside an argument
  ContractBeyondLength,     // wrote past the length it was given
  ContractChangedInput,     // changed a value it only reads
  ContractUnterminatedVersion,  // the version text without its zero
  ContractResourceGrowth,   // handles, memory or GDI or USER objects grew run after run
  ContractHeapDamaged,      // a heap of the process found damaged right after the call
  ContractUnterminatedText, // note: a text without its zero
  ContractLengthenedCommand // note: the command made longer
};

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
void NoteContractFault(const ContractFault &fault);
void ClearRunContractFaults();
const std::vector<ContractFault> &RunContractFaults();

#endif
