// The simulated card's script: what every driver call answers. Read from a
// key=value file (see docs/sim.md for the keys); anything not given keeps
// the built-in healthy card of DefaultScenario().
#ifndef ZEL_SIM_SCENARIO_H
#define ZEL_SIM_SCENARIO_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_table.h"
#include "scenario_forms.h"  // the limits and the online action

// What the card answers after a connect at one address (address.HHHH.*);
// a part not given follows the card's general keys.
struct SimAddressAnswer {
  std::optional<int16_t> Handle;      // written by Zel_Connect there
  std::optional<int16_t> InitStatus;  // Zel_Init's status after it
  std::optional<SimOnlineAction> Online;  // what that Zel_Init does to the table
};

// One answer of Zel_Numeric: readings as exact float bit patterns.
struct SimNumericSet {
  std::array<uint32_t, ZelChannelCount> ValueBits;
  std::array<int16_t, ZelChannelCount> Signals;
};

// A byte the driver writes (fault_write: SimFaultByte) or reads
// (fault_read) where it must not: at Offset from the start of the argument
// Argument (its journal name) of every call of entry point Entry.
struct SimFaultWrite {
  std::string Entry;
  std::string Argument;
  int Offset;
};

// What the breaks_state variant leaves wrong on return from every call of
// Entry (fault_state).
enum SimStateBreak {
  SimBreakEbx = 1, SimBreakEsi = 2, SimBreakEdi = 4, SimBreakEbp = 8,
  SimBreakDirectionFlag = 16, SimBreakControlWord = 32, SimBreakMxcsr = 64,
  SimBreakX87Stack = 128
};

struct SimStateFault {
  std::string Entry;
  uint32_t Breaks;  // SimStateBreak bits
};

enum { SimFaultByte = 0x5A };

// How the sim crashes (crash, crash_attach, crash_detach): through a bad
// pointer, by an instruction that faults, by running out of stack, or by
// raising an exception itself.
enum SimCrashKind {
  SimCrashNone,
  SimCrashRead,           // reads address 0x10
  SimCrashWrite,          // writes address 0
  SimCrashDivide,         // integer division by zero
  SimCrashIllegal,        // an undefined instruction (ud2)
  SimCrashStackOverflow,  // recursion without end
  SimCrashBreakpoint,     // int3
  SimCrashThrow,          // a C++ throw that nothing in the sim catches
  SimCrashCxx,            // 0xE06D7363, as compilers that throw through SEH raise it
  SimCrashRaise,          // RaiseException with Code
  // What takes a process down without an exception, or lurks:
  SimCrashExit,           // exit_N: ExitProcess(N), N in Code
  SimCrashHang,           // waits for a thread it starts (in DllMain: the loader lock's deadlock)
  SimCrashSleep,          // sleep_N: pauses N milliseconds, then goes on
  SimCrashHeapOverrun,    // writes 40 bytes into a 16-byte heap block, then goes on
  SimCrashLeftThread      // starts a thread that outlives the library's release
};

struct SimCrash {
  SimCrashKind Kind = SimCrashNone;
  uint32_t Code = 0;  // SimCrashRaise's exception code, exit_N's and sleep_N's N
  int Entry = -1;     // crash only: the entry point, and which of its calls
  int32_t Call = 1;
};

struct SimScenario {
  uint16_t CardAddress;        // where Zel_Init reports InitStatus
  int16_t InitStatus;          // Zel_Init's status at CardAddress
  int16_t InitStatusElsewhere; // Zel_Init's status at every other address
  bool ConnectFailsEverywhere; // Zel_Connect never connects
  std::vector<uint16_t> ConnectFailAddresses;  // or only at these
  int16_t Handle;              // written by a connect that succeeds
  int16_t FailedHandle;        // written by one that fails; negative
  SimOnlineMode OnlineMode;
  std::vector<int> OnlineUnits;  // unit addresses 1..50 for the mode
  std::vector<int16_t> OnlineTable;  // the entries for SimOnlineTable
  std::map<uint16_t, SimAddressAnswer> Addresses;  // answers at given addresses
  int16_t TxStatus;
  std::optional<std::vector<uint8_t>> TxCommand;  // written back if given
  std::optional<int16_t> TxLength;                // written back if given
  int16_t Stream3Status;       // Zel_Test on stream 3
  int16_t Stream0Status;       // Zel_Test on stream 0
  int16_t OtherStreamStatus;   // Zel_Test on any other stream
  std::vector<uint8_t> StringBytes;  // exactly what Zel_String writes
  int16_t StringStatus;
  int16_t NumericStatus;
  std::vector<SimNumericSet> NumericSets;  // n-th call uses n-th, last repeats
  std::optional<uint16_t> NumericX87Control;  // loaded as Zel_Numeric returns
  std::vector<uint8_t> VersionBytes;       // exactly what Zel_DLLVersion writes
  int16_t CardInUse;           // Zel_CardInUse's result
  int32_t DelayMs;             // pause of Zel_DLLDelay, whatever it is passed
  std::optional<int32_t> StopAfter;  // calls answered before the card goes silent
  int16_t DeadStatus;          // status written once silent (or refused)
  std::vector<SimFaultWrite> FaultWrites;  // bytes written out of place
  std::vector<SimFaultWrite> FaultReads;   // bytes read out of place
  std::vector<SimStateFault> StateFaults;  // breaks_state variant only
  // delay.NAME: every call of entry point k waits EntryDelayMs[k] first.
  std::array<int32_t, ZelEntryPointCount> EntryDelayMs;
  // hang=NAME:N: the N-th call of entry point HangEntry never returns
  // (HangEntry -1: none; HangCall from 1).
  int HangEntry;
  int32_t HangCall;
  // write_past=ENTRY:N: after its answer, every call of entry point k
  // writes WritePastBytes[k] zero bytes past what it may write (0: none).
  std::array<int32_t, ZelEntryPointCount> WritePastBytes;
  // Added to every finite reading Zel_Numeric writes: ValuesPerRun times
  // (run - 1), ValuesPerUnit times the unit address it is asked for.
  float ValuesPerRun;
  float ValuesPerUnit;
  int32_t LeakHandles;      // kernel handles left open per connection
  int32_t LeakMemoryBytes;  // bytes allocated and never freed per connection
  int32_t LeakThreads;      // threads started per connection that never end
  int32_t JoinedThreads;    // threads started and joined per connection
  std::optional<uint16_t> AttachX87Control;  // loaded by DllMain at attach
  std::optional<uint16_t> AttachMxcsr;       // loaded into MXCSR by DllMain at attach
  // What every call of an entry point does to the process (-1: none):
  int ChangeDirectoryEntry;  // makes the driver's folder the current directory
  int SetsErrorModeEntry;    // sets the error mode to hide every error box
  int DoubleFreeEntry;       // frees a heap block twice
  int CloseTwiceEntry;       // closes a handle twice
  int HoldLockEntry;         // returns with a critical section entered
  int ExitsProcessEntry;     // ends the process (ExitProcess(3))
  int MessageBoxEntry;       // shows a message box (the message_box variant)
  SimCrash Crash;        // crash=NAME[:N]:KIND, in a call
  SimCrash CrashAttach;  // crash_attach=KIND, in DllMain as the library loads
  SimCrash CrashDetach;  // crash_detach=KIND, in DllMain as it is released
  bool AttachFails;      // attach_fails=1: DllMain refuses the load (FALSE)
  // The cards of later runs that run.N.KEY lines change, in run order:
  // from run RunNumbers[i] on the card answers as RunCards[i] (whose
  // numeric sets, delays and silence are this scenario's). A run card's
  // Addresses hold only the answers its run changes, each whole, so that
  // many runs over many addresses cost what their lines cost (follow them
  // with SimRunAnswers). A run ends with its Zel_DLLVersion call.
  std::vector<int> RunNumbers;
  std::vector<SimScenario> RunCards;
};

// The answers of the run under way, followed from run to run: the card
// whose keys hold and the answers at every given address.
struct SimRunAnswers {
  const SimScenario *Card = nullptr;
  std::map<uint16_t, SimAddressAnswer> Addresses;
  size_t NextCard = 0;  // the first of the script's run cards not yet begun
};

// Sets answers to run 1 of script.
void StartRuns(const SimScenario &script, SimRunAnswers &answers);

// Moves answers on to run (runs only go forward): every run card begun by
// then is applied. Requires answers started from script.
void AdvanceToRun(const SimScenario &script, int run, SimRunAnswers &answers);

// Returns the answer at address in answers, or nullptr when no key gives one.
const SimAddressAnswer *AddressAnswerOf(const SimRunAnswers &answers, uint16_t address);

// Returns the bits of the reading that Zel_Numeric writes for a numeric
// set's reading bits in run, asked for unit: a finite reading plus
// ValuesPerRun times (run - 1) and ValuesPerUnit times unit, rounded to
// the nearest float (beyond the float range: infinity of its sign); NaN
// and infinity as they are.
uint32_t ReadingInRun(const SimScenario &s, uint32_t bits, int run, int unit);

// Returns the SimStateBreak bit of a fault_state name ("ebx",
// "direction_flag", ...), 0 for none.
uint32_t SimStateBreakOf(const std::string &name);

// Returns the fault_state name of SimStateBreak bit number bit (0 "ebx"),
// "" for none.
const char *SimStateBreakName(int bit);

// Returns the name of a crash as the keys write it ("write", "stack_overflow",
// "0xE0000001" for SimCrashRaise); "" for none.
std::string SimCrashKindText(const SimCrash &crash);

// Returns the built-in healthy card (identical to sim/scenarios/default.scn).
SimScenario DefaultScenario();

// Applies the key=value lines of text over DefaultScenario(); lines end
// in LF or CRLF. Returns true and sets scenario, or false with error
// "<name>:<line>: <what>" naming the key; scenario is then left unchanged.
bool ParseScenario(const std::string &text, const std::string &name,
                   SimScenario &scenario, std::string &error);

// Reads and parses the file at path (through OpenablePath). Error as above,
// or as ReadTextFile's.
bool ReadScenarioFile(const std::string &path, SimScenario &scenario,
                      std::string &error);

// Returns "Z:" + path for a Linux absolute path ("/tmp/x" gives "Z:/tmp/x",
// Wine's drive for "/"), any other path unchanged.
std::string WineDrivePath(const std::string &path);

// Returns the path to open on this platform: WineDrivePath on Windows,
// the path itself elsewhere.
std::string OpenablePath(const std::string &path);

// Reads the whole file at path (through OpenablePath). Returns false with
// error "<path>: cannot open", or "<path>: ..." for a file larger than
// SimMaxFileBytes.
bool ReadTextFile(const std::string &path, std::string &text, std::string &error);

// A scenario read in check mode: every refusal, not only the first (the
// first SimMaxRefusalsShown of them kept).
struct SimScenarioCheck {
  std::vector<std::string> Refusals;   // "<name>:<line>: <what>", in line order
  size_t RefusalCount = 0;             // all of them, kept or not
  std::vector<std::string> GivenKeys;  // the keys the file gives (canonical)
  SimScenario Scenario;                // valid when RefusalCount is 0
};

enum { SimMaxRefusalsShown = 100 };

// Reads text as ParseScenario does but goes on past a refused line; an
// unknown key's refusal ends in a suggestion when a known key is near.
SimScenarioCheck CheckScenario(const std::string &text, const std::string &name);

// Returns the known key nearest to key (edit distance, a swap of two
// neighbouring letters counting one, at most a third of its length, and
// at least 1, at most 3), or "" when none is that near.
std::string NearestKey(const std::string &key);

// Every key with the value it takes in s, as "key", "value" pairs: the
// keys in the order of ZEL_SCENARIO_KEYS (numeric sets set by set,
// addresses address by address), then the keys each later run changes.
std::vector<std::pair<std::string, std::string>> ScenarioKeyValues(const SimScenario &s);

#endif
