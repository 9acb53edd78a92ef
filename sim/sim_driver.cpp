// The simulated ZELDRVR.DLL: twelve entry points that answer as the
// scenario says and journal every call with what they received and wrote.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "driver/driver_arguments.h"
#include "driver/driver_table.h"
#include "journal.h"
#if defined(ZEL_SIM_BREAKS_STATE)
#include "breaks_state.h"
#endif
#include "scenario.h"
#include "sim_crash.h"

namespace {

SimScenario Script = DefaultScenario();  // the card being simulated
SimRunAnswers Answers;   // the answers of the current run
const SimScenario *Card = &Script;  // the card of the current run
long CallCount;          // driver calls received so far
int VersionCalls;        // Zel_DLLVersion calls so far: each ends a run
bool Silent;             // the card no longer answers (or was refused)
bool Connected;          // a connect succeeded and no disconnect followed
uint16_t ConnectedAddress;  // card address of that connect
size_t NumericCalls;     // Zel_Numeric calls answered so far

// Loads the run's x87 control word, if the scenario gives one, as a driver
// that unmasks exceptions would leave it. Pending exception flags are
// cleared first, so that only a later floating-point operation of the
// caller can raise one.
void LoadScriptedControlWord() {
  if (!Card->NumericX87Control) return;
  uint16_t controlWord = *Card->NumericX87Control;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
}

// Returns true when the scenario's fault_state can be committed: only the
// breaks_state variant has the code for it (SetStateBreaks).
bool StateFaultsHonoured(const std::string &path, std::string &error) {
#if defined(ZEL_SIM_BREAKS_STATE)
  (void)path;
  (void)error;
  for (const SimStateFault &fault : Script.StateFaults)
    SetStateBreaks(fault.Entry.c_str(), fault.Breaks);
  return true;
#else
  if (Script.StateFaults.empty()) return true;
  error = path + ": fault_state needs the breaks_state variant of the sim";
  Script = DefaultScenario();
  return false;
#endif
}

// Reads the scenario named by ZELSIM, or keeps the built-in card. A file
// that is refused leaves the card absent: nothing runs on a guess.
void ReadScenario() {
  std::string path = EnvironmentValue("ZELSIM");
  if (path.empty()) {
    WriteJournalLine("scenario built-in");
    return;
  }
  std::string error;
  if (ReadScenarioFile(path, Script, error) && StateFaultsHonoured(path, error)) {
    WriteJournalLine("scenario " + path);
    return;
  }
  ReportError(error);
  WriteJournalLine("scenario refused " + path + ": card absent");
  Silent = true;
}

// Reads the scenario and starts its first run.
void LoadScenario() {
  ReadScenario();
  StartRuns(Script, Answers);
}

// The card of run VersionCalls + 1: the last of the scenario's run cards
// whose run has begun, or the first card.
const SimScenario *RunCard() {
  AdvanceToRun(Script, VersionCalls + 1, Answers);
  return Answers.Card;
}

long EntryCalls[ZelEntryPointCount];  // calls received per entry point

// Counts a call of entry; the one that crash names journals what it
// received (received, up to the arrow) and crashes, the one that hang
// names journals it and never returns.
void HangIfScripted(int entry, const std::string &received) {
  long call = ++EntryCalls[entry];
  if (entry == Script.Crash.Entry && call == Script.Crash.Call) {
    WriteJournalLine(received + " crashes: " + SimCrashKindText(Script.Crash));
    CommitCrash(Script.Crash);
  }
  if (entry != Script.HangEntry || call != Script.HangCall) return;
  WriteJournalLine(received + " hangs");
  for (;;) Sleep(INFINITE);
}

// Counts one call of entry, waits its delay.NAME and picks the run's card;
// returns true while the card still answers.
bool CardAnswers(int entry, const std::string &received) {
  HangIfScripted(entry, received);
  if (Script.EntryDelayMs[entry] > 0) Sleep(static_cast<DWORD>(Script.EntryDelayMs[entry]));
  Card = RunCard();
  ++CallCount;
  if (!Silent && Script.StopAfter && CallCount > *Script.StopAfter) {
    Silent = true;
    WriteJournalLine("card silent after " + std::to_string(*Script.StopAfter) +
                     " calls");
  }
  return !Silent;
}

// The handle a connect at address writes: address.HHHH.handle, else the
// card's general keys.
int16_t ConnectHandle(uint16_t address) {
  const SimAddressAnswer *answer = AddressAnswerOf(Answers, address);
  if (answer && answer->Handle) return *answer->Handle;
  const std::vector<uint16_t> &fails = Card->ConnectFailAddresses;
  bool fails_here = Card->ConnectFailsEverywhere ||
                    std::find(fails.begin(), fails.end(), address) != fails.end();
  return fails_here ? Card->FailedHandle : Card->Handle;
}

// Applies an online action to the program's 50 entries; returns true when
// it wrote any entry.
bool FillOnlineTable(const SimOnlineAction &action, int16_t *onlineTable) {
  if (action.Mode == SimOnlineUntouched) return false;
  if (action.Mode == SimOnlineTable) {
    std::copy(action.Table.begin(), action.Table.end(), onlineTable);
    return true;
  }
  if (action.Mode == SimOnlineExact)
    std::fill(onlineTable, onlineTable + ZelUnitCount, int16_t(0));
  int16_t mark = action.Mode == SimOnlineExact ? 1 : 0;
  for (int unit : action.Units) onlineTable[unit - 1] = mark;
  return true;
}

// Zel_Init after a connect at ConnectedAddress: its status, and what it
// does to the table (address.HHHH.* first, then the card's general keys).
int16_t InitCard(int16_t *onlineTable, bool &wroteTable) {
  const SimAddressAnswer *answer = AddressAnswerOf(Answers, ConnectedAddress);
  bool atCard = ConnectedAddress == Card->CardAddress;
  int16_t status = atCard ? Card->InitStatus : Card->InitStatusElsewhere;
  SimOnlineAction action;
  if (atCard) action = {Card->OnlineMode, Card->OnlineUnits, Card->OnlineTable};
  if (answer) {
    if (answer->InitStatus) status = *answer->InitStatus;
    if (answer->Online) action = *answer->Online;
  }
  wroteTable = FillOnlineTable(action, onlineTable);
  return status;
}

int16_t StreamStatus(int16_t stream) {
  if (stream == ZelStringStream) return Card->Stream3Status;
  if (stream == ZelNumericStream) return Card->Stream0Status;
  return Card->OtherStreamStatus;
}

// Writes at most the 80 bytes of a program text buffer; returns its
// journal field, empty when nothing was written ("hex:").
std::string WriteText(DriverArgumentName name, char *buffer, const std::vector<uint8_t> &bytes) {
  size_t count = std::min<size_t>(bytes.size(), ZelTextBufferBytes);
  if (count == 0) return "";
  std::memcpy(buffer, bytes.data(), count);
  return BytesField(name, buffer, count);
}

// Makes the scenario's fault_write and fault_read accesses of entry, each
// journalled before it is made (an access that faults still leaves its line).
// arguments: what each of entry's arguments points to, in its order.
void CommitFaultAccesses(int entry, const std::vector<SimFaultWrite> &places, bool write,
                         std::initializer_list<void *> arguments) {
  const DriverArgumentList &list = DriverEntryArguments[entry];
  for (const SimFaultWrite &place : places) {
    if (place.Entry != DriverEntryNames[entry]) continue;
    int i = 0;
    for (void *address : arguments) {
      if (i == list.Count) break;
      const char *name = list.Arguments[i++].Name;
      if (place.Argument != name) continue;
      WriteJournalLine(std::string(write ? "fault_write " : "fault_read ") +
                       DriverEntryNames[entry] + "." + name + ":" + std::to_string(place.Offset));
      volatile uint8_t *byte = static_cast<volatile uint8_t *>(address) + place.Offset;
      if (write)
        *byte = SimFaultByte;
      else
        (void)*byte;
    }
  }
}

void CommitFaults(int entry, std::initializer_list<void *> arguments) {
  CommitFaultAccesses(entry, Script.FaultReads, false, arguments);
  CommitFaultAccesses(entry, Script.FaultWrites, true, arguments);
}

// The call as the journal shows it before its arrow, from what its
// arguments point to (in the entry point's order).
std::string Received(int entry, std::initializer_list<const void *> pointees) {
  ReceivedArgument arguments[MaxEntryArguments] = {};
  int i = 0;
  for (const void *pointee : pointees)
    if (i < MaxEntryArguments) arguments[i++].Pointee = pointee;
  return ReceivedText(entry, arguments);
}

// write_past: the scenario's zero bytes for entry, written right after the
// limit bytes of argument that the entry may write (journalled first).
void WritePastLimit(int entry, DriverArgumentName argument, void *buffer, size_t limit) {
  int32_t count = Script.WritePastBytes[entry];
  if (count <= 0) return;
  WriteJournalLine(std::string("write_past ") + DriverEntryNames[entry] + "." +
                   DriverArgumentNames[argument] + ":" +
                   std::to_string(limit) + "+" + std::to_string(count));
  std::memset(static_cast<char *>(buffer) + limit, 0, static_cast<size_t>(count));
}

// leak_handles and leak_memory: what one connection leaves behind, never
// released (the memory touched, so that it is the process's for real).
void LeakForConnection() {
  if (Script.LeakHandles == 0 && Script.LeakMemoryBytes == 0) return;
  for (int32_t i = 0; i < Script.LeakHandles; ++i) CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (Script.LeakMemoryBytes > 0) {
    void *memory = std::malloc(static_cast<size_t>(Script.LeakMemoryBytes));
    if (memory) std::memset(memory, 0xA5, static_cast<size_t>(Script.LeakMemoryBytes));
  }
  WriteJournalLine("leaked " + std::to_string(Script.LeakHandles) + " handles, " +
                   std::to_string(Script.LeakMemoryBytes) + " bytes");
}

}  // namespace

// Each entry point is declared through its type in driver_table.h, so a
// definition that drifts from the binding's signature does not compile.
// Every entry point is declared through its proc type from the one list, so
// a definition below that drifts from the binding's type does not compile.
//
// ZEL_SIM_WRONG_CONVENTION is defined only for the wrong_convention variant:
// it builds Zel_Test as __cdecl on purpose (the callee then leaves the 16
// bytes of arguments on the stack) to exercise a driver checker. Its
// declaration goes to another name, since the type check would refuse
// exactly that.
#if defined(ZEL_SIM_WRONG_CONVENTION)
#define ZEL_SIM_TEST_CONVENTION __cdecl
#define Zel_Test Zel_TestAsTheBindingHasIt
#else
#define ZEL_SIM_TEST_CONVENTION ZELAPI
#endif
#define ZEL_SIM_DECLARE(name, result, parameters) extern "C" name##Proc name;
ZEL_ENTRY_POINTS(ZEL_SIM_DECLARE)
#undef ZEL_SIM_DECLARE
#if defined(ZEL_SIM_WRONG_CONVENTION)
#undef Zel_Test
#endif

extern "C" int16_t ZELAPI Zel_Connect(uint16_t *cardAddress, int16_t *cardHandle) {
  std::string line = Received(Zel_ConnectIndex, {cardAddress, cardHandle});
  bool answers = CardAnswers(Zel_ConnectIndex, line + " ->");
  *cardHandle = answers ? ConnectHandle(*cardAddress) : Card->FailedHandle;
  Connected = answers && *cardHandle >= 0;
  ConnectedAddress = *cardAddress;
  WriteJournalLine(line + " ->" + NumberField(ZelArgCardHandle, *cardHandle));
  if (Connected) LeakForConnection();
  CommitFaults(Zel_ConnectIndex, {cardAddress, cardHandle});
  return 0;
}

extern "C" int16_t ZELAPI Zel_Init(int16_t *onlineTable, int16_t *initStatus,
                                   int16_t *cardHandle) {
  std::string line = Received(Zel_InitIndex, {onlineTable, initStatus, cardHandle}) + " ->";
  bool wroteTable = false;
  if (!CardAnswers(Zel_InitIndex, line)) {
    *initStatus = Script.DeadStatus;
  } else if (!Connected) {
    *initStatus = Card->InitStatusElsewhere;
  } else {
    *initStatus = InitCard(onlineTable, wroteTable);
  }
  line += NumberField(ZelArgInitStatus, *initStatus);
  if (wroteTable) line += TableField(ZelArgOnlineTable, onlineTable, ZelUnitCount);
  WriteJournalLine(line);
  int16_t status = *initStatus;
  CommitFaults(Zel_InitIndex, {onlineTable, initStatus, cardHandle});
  return status;
}

extern "C" int16_t ZELAPI Zel_Disconnect(int16_t *cardHandle) {
  std::string line = Received(Zel_DisconnectIndex, {cardHandle});
  CardAnswers(Zel_DisconnectIndex, line + " ->");
  Connected = false;
  WriteJournalLine(line);
  CommitFaults(Zel_DisconnectIndex, {cardHandle});
  return 0;
}

extern "C" int16_t ZELAPI Zel_Tx(int16_t *unitAddress, char *command,
                                 int16_t *unitStatus, int16_t *length,
                                 int16_t *cardHandle) {
  std::string line =
      Received(Zel_TxIndex, {unitAddress, command, unitStatus, length, cardHandle}) + " ->";
  if (!CardAnswers(Zel_TxIndex, line)) {
    *unitStatus = Script.DeadStatus;
    WriteJournalLine(line + NumberField(ZelArgUnitStatus, *unitStatus));
    return *unitStatus;
  }
  if (Card->TxCommand)
    line += WriteText(ZelArgCommand, command, *Card->TxCommand);
  *unitStatus = Card->TxStatus;
  line += NumberField(ZelArgUnitStatus, *unitStatus);
  if (Card->TxLength) {
    *length = *Card->TxLength;
    line += NumberField(ZelArgLength, *length);
  }
  WriteJournalLine(line);
  WritePastLimit(Zel_TxIndex, ZelArgCommand, command, ZelTextBufferBytes);
  int16_t status = *unitStatus;
  CommitFaults(Zel_TxIndex, {unitAddress, command, unitStatus, length, cardHandle});
  return status;
}

extern "C" int16_t ZEL_SIM_TEST_CONVENTION Zel_Test(int16_t *unitAddress,
                                                    int16_t *stream,
                                                    int16_t *unitStatus,
                                                    int16_t *cardHandle) {
  std::string line = Received(Zel_TestIndex, {unitAddress, stream, unitStatus, cardHandle}) + " ->";
  *unitStatus = CardAnswers(Zel_TestIndex, line) ? StreamStatus(*stream) : Script.DeadStatus;
  WriteJournalLine(line + NumberField(ZelArgUnitStatus, *unitStatus));
  int16_t status = *unitStatus;
  CommitFaults(Zel_TestIndex, {unitAddress, stream, unitStatus, cardHandle});
  return status;
}

// The text buffer is written only (its old contents are not journalled).
extern "C" int16_t ZELAPI Zel_String(int16_t *unitAddress, int16_t *stream,
                                     char *text, int16_t *length,
                                     int16_t *unitStatus, int16_t *cardHandle) {
  std::string line = Received(Zel_StringIndex,
                              {unitAddress, stream, text, length, unitStatus, cardHandle}) + " ->";
  bool answers = CardAnswers(Zel_StringIndex, line);
  if (!answers) {
    *unitStatus = Script.DeadStatus;
  } else {
    line += WriteText(ZelArgText, text, Card->StringBytes);
    *unitStatus = Card->StringStatus;
  }
  WriteJournalLine(line + NumberField(ZelArgUnitStatus, *unitStatus));
  if (answers) WritePastLimit(Zel_StringIndex, ZelArgText, text, std::max<int16_t>(*length, 0));
  int16_t status = *unitStatus;
  CommitFaults(Zel_StringIndex, {unitAddress, stream, text, length, unitStatus, cardHandle});
  return status;
}

// Writes as many readings and signal codes as count asks, at most 20.
extern "C" int16_t ZELAPI Zel_Numeric(int16_t *unitAddress, int16_t *stream,
                                      int16_t *count, int16_t *unitStatus,
                                      float *values, int16_t *signals,
                                      int16_t *cardHandle) {
  std::string line =
      Received(Zel_NumericIndex,
               {unitAddress, stream, count, unitStatus, values, signals, cardHandle}) + " ->";
  if (!CardAnswers(Zel_NumericIndex, line)) {
    *unitStatus = Script.DeadStatus;
    WriteJournalLine(line + NumberField(ZelArgUnitStatus, *unitStatus));
    LoadScriptedControlWord();
    return *unitStatus;
  }
  size_t setIndex = std::min(NumericCalls++, Script.NumericSets.size() - 1);
  const SimNumericSet &set = Script.NumericSets[setIndex];
  size_t channels = static_cast<size_t>(std::clamp<int>(*count, 0, ZelChannelCount));
  *unitStatus = Card->NumericStatus;
  for (size_t k = 0; k < channels; ++k) {
    uint32_t bits = ReadingInRun(Script, set.ValueBits[k], VersionCalls + 1, *unitAddress);
    std::memcpy(&values[k], &bits, sizeof bits);
  }
  std::copy(set.Signals.begin(), set.Signals.begin() + channels, signals);
  WriteJournalLine(line + NumberField(ZelArgUnitStatus, *unitStatus) +
                   ReadingsField(ZelArgValues, values, channels) +
                   TableField(ZelArgSignals, signals, channels) +
                   NumberField("Set", static_cast<long>(setIndex + 1)));
  WritePastLimit(Zel_NumericIndex, ZelArgValues, values, channels * sizeof(float));
  WritePastLimit(Zel_NumericIndex, ZelArgSignals, signals, channels * sizeof(int16_t));
  int16_t status = *unitStatus;
  CommitFaults(Zel_NumericIndex, {unitAddress, stream, count, unitStatus, values, signals,
                                  cardHandle});
  LoadScriptedControlWord();
  return status;
}

// Never called by the program; clamps the value to a byte.
extern "C" int16_t ZELAPI Zel_ValToByte(int16_t *value) {
  std::string line = Received(Zel_ValToByteIndex, {value}) + " ->";
  CardAnswers(Zel_ValToByteIndex, line);
  *value = std::clamp<int16_t>(*value, 0, 255);
  WriteJournalLine(line + NumberField(ZelArgValue, *value));
  int16_t clamped = *value;
  CommitFaults(Zel_ValToByteIndex, {value});
  return clamped;
}

extern "C" int16_t ZELAPI Zel_PowerOff(int16_t *cardHandle) {
  std::string line = Received(Zel_PowerOffIndex, {cardHandle});
  CardAnswers(Zel_PowerOffIndex, line + " ->");
  WriteJournalLine(line);
  CommitFaults(Zel_PowerOffIndex, {cardHandle});
  return 0;
}

extern "C" int16_t ZELAPI Zel_CardInUse(void) {
  std::string line = Received(Zel_CardInUseIndex, {});
  CardAnswers(Zel_CardInUseIndex, line + " ->");
  WriteJournalLine(line + " -> " + std::to_string(Card->CardInUse));
  return Card->CardInUse;
}

// The buffer is written only; the library answers even when the card is
// silent.
extern "C" int16_t ZELAPI Zel_DLLVersion(char *version) {
  std::string line = Received(Zel_DLLVersionIndex, {version});
  CardAnswers(Zel_DLLVersionIndex, line + " ->");
  std::string written = WriteText(ZelArgVersion, version, Card->VersionBytes);
  ++VersionCalls;
  WriteJournalLine(line + " ->" + written);
  WritePastLimit(Zel_DLLVersionIndex, ZelArgVersion, version, ZelTextBufferBytes);
  CommitFaults(Zel_DLLVersionIndex, {version});
  return 0;
}

// Pauses for the scenario's delay_ms, whatever delay it is passed (after
// the wait of delay.Zel_DLLDelay, if any).
extern "C" int16_t ZELAPI Zel_DLLDelay(int32_t delay) {
  ReceivedArgument received[MaxEntryArguments] = {{nullptr, delay}};
  std::string line = ReceivedText(Zel_DLLDelayIndex, received);
  CardAnswers(Zel_DLLDelayIndex, line + " ->");
  if (Script.DelayMs > 0) Sleep(static_cast<DWORD>(Script.DelayMs));
  WriteJournalLine(line + " ->" + NumberField("Paused", Script.DelayMs));
  return 0;
}

// ZEL_SIM_MISSING_IMPORT is defined only for the missing_import variant: it
// imports a function of ZELHWIO.DLL, a library that exists nowhere, so the
// system refuses to load the driver for want of its dependency.
#if defined(ZEL_SIM_MISSING_IMPORT)
extern "C" __declspec(dllimport) int ZelHw_Probe(void);
#endif

// ZEL_SIM_HELPER_BESIDE is defined only for the helper_beside variant: it
// imports a function of ZELAUX.DLL, built into the variant's folder, and
// journals its answer at load.
#if defined(ZEL_SIM_HELPER_BESIDE)
extern "C" __declspec(dllimport) int ZelAux_Answer(void);
#endif

namespace {

// Journals and commits a crash of DllMain (when: "attach" or "detach").
void CrashInDllMain(const SimCrash &crash, const char *when) {
  if (crash.Kind == SimCrashNone) return;
  WriteJournalLine(std::string(when) + " crashes: " + SimCrashKindText(crash));
  CommitCrash(crash);
}

}  // namespace

// The scenario is read at load; the unload line tells a release by
// FreeLibrary (reserved null) from the end of the process. crash_attach,
// attach_fails and crash_detach make DllMain crash or refuse the load.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
#if defined(ZEL_SIM_MISSING_IMPORT)
    if (instance == NULL) ZelHw_Probe();  // never true: keeps the import
#endif
    DisableThreadLibraryCalls(instance);
    OpenJournal();
#if defined(ZEL_SIM_HELPER_BESIDE)
    WriteJournalLine("helper ZELAUX.DLL answers " + std::to_string(ZelAux_Answer()));
#endif
    LoadScenario();
    CrashInDllMain(Script.CrashAttach, "attach");
    if (Script.AttachFails) {
      WriteJournalLine("attach fails: DllMain returns FALSE");
      return FALSE;
    }
  } else if (reason == DLL_PROCESS_DETACH) {
    WriteJournalLine(reserved ? "unloaded process-exit" : "unloaded FreeLibrary");
    CrashInDllMain(Script.CrashDetach, "detach");
    CloseJournal();
  }
  return TRUE;
}
