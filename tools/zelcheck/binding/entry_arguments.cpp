/*
 * Compares the driver's argument lists with its function types at compile time, then answers
 * questions about those lists at run time. Each C++ parameter type is turned into an argument kind
 * and compared with the kind listed at the same position. The size functions and the position
 * search work on the same kinds and lists.
 */
#include "entry_arguments.h"

#include <stdint.h>

#include <type_traits>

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
  // A type with a kind of its own must match it exactly. The -1 of any other type leads on to the
  // int16_t pointer test, so an unsupported type matches nothing.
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
    // A wrong count makes all false from the start, and && then skips both the comparison and
    // index++, so the list is not read past its arguments.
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

// entry is not range-checked and must be a valid entry index. If a name stood twice in a list, its
// first place would be returned.
int ArgumentPosition(int entry, DriverArgumentName name) {
  const EntryArgumentList &list = EntryArguments[entry];
  for (int i = 0; i < list.Count; ++i)
    if (list.Arguments[i].Id == name) return i;
  return -1;
}
