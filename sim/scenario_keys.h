// The scenario keys, listed once. ZEL_SCENARIO_KEYS(X) calls
// X(Id, name, family, scope) for every key, in the order zelscn check lists
// them. From this list come the key names (here), the reading and listing
// rules (scenario_key_rules.cpp must define ReadId and ShowId for each Id,
// or it does not compile), the suggestion for a mistyped key, and the keys
// zelcheck's recorder writes. So a key cannot be half-added.
// Portable and without iostreams, so zelcheck can use the names too.
#ifndef ZEL_SIM_SCENARIO_KEYS_H
#define ZEL_SIM_SCENARIO_KEYS_H

#include <cstdint>
#include <string>

// How a key's name is made from its row's name.
enum SimKeyFamily {
  SimKeyPlain,    // the name itself: tx_status
  SimKeySet,      // the name, or name.N for numeric set N: values, values.2
  SimKeyEntry,    // name.NAME for entry point NAME: delay.Zel_Tx
  SimKeyAddress   // address.HHHH.name for card address HHHH: address.C800.handle
};

// Whether run.N.KEY may give the key for a run.
enum SimKeyScope {
  SimKeyPerRun,   // each run may answer differently
  SimKeyEveryRun  // holds for the whole scenario (by call, not by run)
};

#define ZEL_SCENARIO_KEYS(X)                                                    \
  X(CardAddress, "card_address", SimKeyPlain, SimKeyPerRun)                     \
  X(InitStatus, "init_status", SimKeyPlain, SimKeyPerRun)                       \
  X(InitStatusElsewhere, "init_status_elsewhere", SimKeyPlain, SimKeyPerRun)    \
  X(ConnectFails, "connect_fails", SimKeyPlain, SimKeyPerRun)                   \
  X(Handle, "handle", SimKeyPlain, SimKeyPerRun)                                \
  X(FailedHandle, "failed_handle", SimKeyPlain, SimKeyPerRun)                   \
  X(Online, "online", SimKeyPlain, SimKeyPerRun)                                \
  X(TxStatus, "tx_status", SimKeyPlain, SimKeyPerRun)                           \
  X(TxCommand, "tx_command", SimKeyPlain, SimKeyPerRun)                         \
  X(TxLength, "tx_length", SimKeyPlain, SimKeyPerRun)                           \
  X(Stream3Status, "stream3_status", SimKeyPlain, SimKeyPerRun)                 \
  X(Stream0Status, "stream0_status", SimKeyPlain, SimKeyPerRun)                 \
  X(OtherStreamStatus, "other_stream_status", SimKeyPlain, SimKeyPerRun)        \
  X(String, "string", SimKeyPlain, SimKeyPerRun)                                \
  X(StringStatus, "string_status", SimKeyPlain, SimKeyPerRun)                   \
  X(NumericStatus, "numeric_status", SimKeyPlain, SimKeyPerRun)                 \
  X(Values, "values", SimKeySet, SimKeyEveryRun)                                \
  X(Signals, "signals", SimKeySet, SimKeyEveryRun)                              \
  X(ValuesPerRun, "values_per_run", SimKeyPlain, SimKeyEveryRun)                \
  X(ValuesPerUnit, "values_per_unit", SimKeyPlain, SimKeyEveryRun)              \
  X(NumericX87Control, "numeric_x87_control", SimKeyPlain, SimKeyPerRun)        \
  X(Version, "version", SimKeyPlain, SimKeyPerRun)                              \
  X(CardInUse, "card_in_use", SimKeyPlain, SimKeyPerRun)                        \
  X(DelayMs, "delay_ms", SimKeyPlain, SimKeyEveryRun)                           \
  X(StopAfter, "stop_after", SimKeyPlain, SimKeyEveryRun)                       \
  X(DeadStatus, "dead_status", SimKeyPlain, SimKeyEveryRun)                     \
  X(FaultWrite, "fault_write", SimKeyPlain, SimKeyEveryRun)                     \
  X(FaultRead, "fault_read", SimKeyPlain, SimKeyEveryRun)                       \
  X(FaultState, "fault_state", SimKeyPlain, SimKeyEveryRun)                     \
  X(Crash, "crash", SimKeyPlain, SimKeyEveryRun)                                \
  X(CrashAttach, "crash_attach", SimKeyPlain, SimKeyEveryRun)                   \
  X(CrashDetach, "crash_detach", SimKeyPlain, SimKeyEveryRun)                   \
  X(AttachFails, "attach_fails", SimKeyPlain, SimKeyEveryRun)                   \
  X(WritePast, "write_past", SimKeyPlain, SimKeyEveryRun)                       \
  X(Hang, "hang", SimKeyPlain, SimKeyEveryRun)                                  \
  X(LeakHandles, "leak_handles", SimKeyPlain, SimKeyEveryRun)                   \
  X(LeakMemory, "leak_memory", SimKeyPlain, SimKeyEveryRun)                     \
  X(LeakThreads, "leak_threads", SimKeyPlain, SimKeyEveryRun)                   \
  X(JoinedThreads, "joined_threads", SimKeyPlain, SimKeyEveryRun)               \
  X(AttachX87Control, "attach_x87_control", SimKeyPlain, SimKeyEveryRun)        \
  X(AttachMxcsr, "attach_mxcsr", SimKeyPlain, SimKeyEveryRun)                   \
  X(ChangeDirectory, "change_directory", SimKeyPlain, SimKeyEveryRun)           \
  X(SetsErrorMode, "set_error_mode", SimKeyPlain, SimKeyEveryRun)               \
  X(DoubleFree, "double_free", SimKeyPlain, SimKeyEveryRun)                     \
  X(CloseTwice, "close_twice", SimKeyPlain, SimKeyEveryRun)                     \
  X(HoldLock, "hold_lock", SimKeyPlain, SimKeyEveryRun)                         \
  X(ExitsProcess, "exit_process", SimKeyPlain, SimKeyEveryRun)                  \
  X(MessageBox, "message_box", SimKeyPlain, SimKeyEveryRun)                     \
  X(EntryDelay, "delay", SimKeyEntry, SimKeyEveryRun)                           \
  X(AddressHandle, "handle", SimKeyAddress, SimKeyPerRun)                       \
  X(AddressInitStatus, "init_status", SimKeyAddress, SimKeyPerRun)              \
  X(AddressOnline, "online", SimKeyAddress, SimKeyPerRun)

enum SimKeyId {
#define ZEL_SIM_KEY_ID(id, name, family, scope) SimKey##id,
  ZEL_SCENARIO_KEYS(ZEL_SIM_KEY_ID)
#undef ZEL_SIM_KEY_ID
  SimKeyCount
};

struct SimKeyInfo {
  const char *Name;  // the row's name: the key, or its part (family)
  SimKeyFamily Family;
  SimKeyScope Scope;
};

// Every key's row, indexed by SimKeyId.
extern const SimKeyInfo SimKeys[SimKeyCount];

// Returns the name of a plain key ("tx_status"), of set 1 ("values"), or
// the row's part of a family ("delay", "handle").
const char *SimKeyName(SimKeyId key);

// Returns "values" for set 1, "values.N" for set N > 1.
std::string SetKeyName(SimKeyId key, int set);

// Returns "delay.NAME" for entry point entry (an index of DriverEntryNames).
std::string EntryKeyName(SimKeyId key, int entry);

// Returns "address.HHHH.part", the address in four upper-case hex digits.
std::string AddressKeyName(uint16_t address, SimKeyId key);

// Returns "run.N.key".
std::string RunKeyName(int run, const std::string &key);

#endif
