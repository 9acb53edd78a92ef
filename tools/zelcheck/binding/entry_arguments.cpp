#include "entry_arguments.h"

#include <stdint.h>
#include <string.h>

#include <type_traits>

namespace {

// The per-card calls only read the handle; Zel_Connect writes it.
constexpr EntryArgument Handle = {"CardHandle", KindInt16, AccessIn};
constexpr EntryArgument Unit = {"UnitAddress", KindInt16, AccessIn};
constexpr EntryArgument Stream = {"Stream", KindInt16, AccessIn};
constexpr EntryArgument Status = {"UnitStatus", KindInt16, AccessOut};

}  // namespace

// Lengths handed to Zel_String (13) and Zel_Numeric (20) are not read back
// by the program, but the driver has no reason to change them: AccessIn.
// They bound what the driver may write into the text and the two tables.
constexpr EntryArgumentList EntryArguments[ZelEntryPointCount] = {
    {3, {{"OnlineTable", KindOnlineTable, AccessInOut},
         {"InitStatus", KindInt16, AccessOut},
         Handle}},                                                     // Zel_Init
    {5, {Unit, {"Command", KindText, AccessInOut}, Status,
         {"Length", KindInt16, AccessInOut}, Handle}},           // Zel_Tx
    {4, {Unit, Stream, Status, Handle}},                               // Zel_Test
    {6, {Unit, Stream, {"Text", KindText, AccessOut, 3},
         {"Length", KindInt16, AccessIn}, Status, Handle}},      // Zel_String
    {7, {Unit, Stream, {"Count", KindInt16, AccessIn}, Status,
         {"Values", KindReadings, AccessOut, 2},
         {"Signals", KindSignals, AccessOut, 2}, Handle}},          // Zel_Numeric
    {1, {{"Value", KindInt16, AccessInOut}}},                    // Zel_ValToByte
    {2, {{"CardAddress", KindCardAddress, AccessIn},
         {"CardHandle", KindInt16, AccessOut}}},                 // Zel_Connect
    {1, {Handle}},                                                     // Zel_Disconnect
    {0, {}},                                                           // Zel_CardInUse
    {1, {{"Version", KindText, AccessOut}}},                     // Zel_DLLVersion
    {1, {{"Delay", KindValue32, AccessIn}}},                     // Zel_DLLDelay
    {1, {Handle}},                                                     // Zel_PowerOff
};

namespace {

// The kind each parameter type of the driver's types stands for.
template <class Parameter> constexpr int KindOf() { return -1; }
template <> constexpr int KindOf<int32_t>() { return KindValue32; }
template <> constexpr int KindOf<uint16_t *>() { return KindCardAddress; }
template <> constexpr int KindOf<char *>() { return KindText; }
template <> constexpr int KindOf<float *>() { return KindReadings; }

// An int16_t pointer is one value, the online table or the signal codes.
template <class Parameter>
constexpr bool Matches(EntryArgument argument) {
  if (KindOf<Parameter>() >= 0) return KindOf<Parameter>() == argument.Kind;
  return std::is_same<Parameter, int16_t *>::value &&
         (argument.Kind == KindInt16 || argument.Kind == KindOnlineTable ||
          argument.Kind == KindSignals);
}

template <class Function>
struct ListMatches;
template <class Result, class... Parameters>
struct ListMatches<Result(Parameters...)> {
  static constexpr bool Check(const EntryArgumentList &list) {
    int index = 0;
    bool all = list.Count == (int)sizeof...(Parameters);
    ((all = all && Matches<Parameters>(list.Arguments[index++])), ...);
    return all;
  }
};

// A list that drifts from the driver's types does not compile.
#define ZEL_CHECK_ARGUMENTS(name, result, parameters)                       \
  static_assert(ListMatches<name##Shape>::Check(EntryArguments[name##Index]), \
                "the argument list of " #name " does not match its type");
ZEL_ENTRY_POINTS(ZEL_CHECK_ARGUMENTS)
#undef ZEL_CHECK_ARGUMENTS

}  // namespace

int ArgumentPointeeBytes(ArgumentKind kind) {
  switch (kind) {
    case KindValue32: return 0;
    case KindInt16:
    case KindCardAddress: return (int)sizeof(int16_t);
    case KindOnlineTable: return ZelUnitCount * (int)sizeof(int16_t);
    case KindText: return ZelTextBufferBytes;
    case KindReadings: return ZelChannelCount * (int)sizeof(float);
    case KindSignals: return ZelChannelCount * (int)sizeof(int16_t);
  }
  return 0;
}

int ArgumentElementBytes(ArgumentKind kind) {
  switch (kind) {
    case KindValue32: return 0;
    case KindText: return 1;
    case KindReadings: return (int)sizeof(float);
    case KindInt16:
    case KindCardAddress:
    case KindOnlineTable:
    case KindSignals: return (int)sizeof(int16_t);
  }
  return 0;
}

int ArgumentPosition(int entry, const char *name) {
  const EntryArgumentList &list = EntryArguments[entry];
  for (int i = 0; i < list.Count; ++i)
    if (strcmp(list.Arguments[i].Name, name) == 0) return i;
  return -1;
}
