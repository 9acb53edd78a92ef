#include "entry_arguments.h"

#include <stdint.h>

#include <type_traits>

namespace {

// The per-card calls only read the handle; Zel_Connect writes it.
constexpr EntryArgument Handle = {"CardHandle", ArgumentInt16, ArgumentIn};
constexpr EntryArgument Unit = {"UnitAddress", ArgumentInt16, ArgumentIn};
constexpr EntryArgument Stream = {"Stream", ArgumentInt16, ArgumentIn};
constexpr EntryArgument Status = {"UnitStatus", ArgumentInt16, ArgumentOut};

}  // namespace

// Lengths handed to Zel_String (13) and Zel_Numeric (20) are not read back
// by the program, but the driver has no reason to change them: ArgumentIn.
constexpr EntryArgumentList EntryArguments[ZelEntryPointCount] = {
    {3, {{"OnlineTable", ArgumentOnlineTable, ArgumentInOut},
         {"InitStatus", ArgumentInt16, ArgumentOut},
         Handle}},                                                     // Zel_Init
    {5, {Unit, {"Command", ArgumentText, ArgumentInOut}, Status,
         {"Length", ArgumentInt16, ArgumentInOut}, Handle}},           // Zel_Tx
    {4, {Unit, Stream, Status, Handle}},                               // Zel_Test
    {6, {Unit, Stream, {"Text", ArgumentText, ArgumentOut},
         {"Length", ArgumentInt16, ArgumentIn}, Status, Handle}},      // Zel_String
    {7, {Unit, Stream, {"Count", ArgumentInt16, ArgumentIn}, Status,
         {"Values", ArgumentReadings, ArgumentOut},
         {"Signals", ArgumentSignals, ArgumentOut}, Handle}},          // Zel_Numeric
    {1, {{"Value", ArgumentInt16, ArgumentInOut}}},                    // Zel_ValToByte
    {2, {{"CardAddress", ArgumentCardAddress, ArgumentIn},
         {"CardHandle", ArgumentInt16, ArgumentOut}}},                 // Zel_Connect
    {1, {Handle}},                                                     // Zel_Disconnect
    {0, {}},                                                           // Zel_CardInUse
    {1, {{"Version", ArgumentText, ArgumentOut}}},                     // Zel_DLLVersion
    {1, {{"Delay", ArgumentValue32, ArgumentIn}}},                     // Zel_DLLDelay
    {1, {Handle}},                                                     // Zel_PowerOff
};

namespace {

// The kind each parameter type of the driver's types stands for.
template <class Parameter> constexpr int KindOf() { return -1; }
template <> constexpr int KindOf<int32_t>() { return ArgumentValue32; }
template <> constexpr int KindOf<uint16_t *>() { return ArgumentCardAddress; }
template <> constexpr int KindOf<char *>() { return ArgumentText; }
template <> constexpr int KindOf<float *>() { return ArgumentReadings; }

// An int16_t pointer is one value, the online table or the signal codes.
template <class Parameter>
constexpr bool Matches(EntryArgument argument) {
  if (KindOf<Parameter>() >= 0) return KindOf<Parameter>() == argument.Kind;
  return std::is_same<Parameter, int16_t *>::value &&
         (argument.Kind == ArgumentInt16 || argument.Kind == ArgumentOnlineTable ||
          argument.Kind == ArgumentSignals);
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

#define ZEL_ARGUMENT_SHAPE(name, result, parameters) typedef result name##Shape parameters;
ZEL_ENTRY_POINTS(ZEL_ARGUMENT_SHAPE)
#undef ZEL_ARGUMENT_SHAPE

enum EntryIndex {
#define ZEL_ARGUMENT_INDEX(name, result, parameters) name##Index,
  ZEL_ENTRY_POINTS(ZEL_ARGUMENT_INDEX)
#undef ZEL_ARGUMENT_INDEX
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
    case ArgumentValue32: return 0;
    case ArgumentInt16:
    case ArgumentCardAddress: return (int)sizeof(int16_t);
    case ArgumentOnlineTable: return ZelUnitCount * (int)sizeof(int16_t);
    case ArgumentText: return ZelTextBufferBytes;
    case ArgumentReadings: return ZelChannelCount * (int)sizeof(float);
    case ArgumentSignals: return ZelChannelCount * (int)sizeof(int16_t);
  }
  return 0;
}
