#include "entry_shapes.h"

#include <type_traits>

#include "entry_index.h"

namespace {

// Stack bytes of one argument on the 32-bit target, where a pointer takes 4,
// whatever the build: the host tests see the target's figures.
template <class Argument>
constexpr int StackSlotBytes() {
  return std::is_pointer<Argument>::value ? 4 : ((int)sizeof(Argument) + 3) / 4 * 4;
}

template <class Function>
struct ArgumentBytes;

template <class Result, class... Arguments>
struct ArgumentBytes<Result(Arguments...)> {
  static constexpr int Value = (0 + ... + StackSlotBytes<Arguments>());
};

// The entry points' parameter lists as plain function types: the same
// lists as the driver's types, without the calling convention.
#define ZEL_PLAIN_SHAPE(name, result, parameters) typedef result name##Shape parameters;
ZEL_ENTRY_POINTS(ZEL_PLAIN_SHAPE)
#undef ZEL_PLAIN_SHAPE

}  // namespace

const int EntryArgumentBytes[ZelEntryPointCount] = {
#define ZEL_SHAPE_BYTES(name, result, parameters) ArgumentBytes<name##Shape>::Value,
    ZEL_ENTRY_POINTS(ZEL_SHAPE_BYTES)
#undef ZEL_SHAPE_BYTES
};

int DecorationArgumentBytes(int entry) {
  return entry == Zel_ValToByteIndex ? -1 : EntryArgumentBytes[entry];
}
