#include "entry_shapes.h"

#include <type_traits>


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

}  // namespace

const int EntryArgumentBytes[ZelEntryPointCount] = {
#define ZEL_SHAPE_BYTES(name, result, parameters) ArgumentBytes<name##Shape>::Value,
    ZEL_ENTRY_POINTS(ZEL_SHAPE_BYTES)
#undef ZEL_SHAPE_BYTES
};

int DecorationArgumentBytes(int entry) {
  return entry == Zel_ValToByteIndex ? -1 : EntryArgumentBytes[entry];
}
