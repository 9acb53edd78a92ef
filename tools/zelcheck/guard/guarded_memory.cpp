#include "guarded_memory.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "contract_checks.h"
#include "fill_pattern.h"
#include "text_formats.h"

namespace {

// The largest thing an argument points to: the 50-entry online table.
constexpr int TableBytes = ZelUnitCount * (int)sizeof(int16_t);
constexpr int MaxPointeeBytes = TableBytes > ZelTextBufferBytes ? TableBytes : ZelTextBufferBytes;
static_assert(ZelChannelCount * (int)sizeof(float) <= MaxPointeeBytes,
              "the readings fit a slot's record");

// What each slot held as the call began: guard bytes, copy, guard bytes.
struct SlotPlacement {
  bool Used;
  int Bytes;  // of the copy
  uint8_t Held[GuardByteCount + MaxPointeeBytes + GuardByteCount];
};
SlotPlacement Placed[MaxEntryArguments];
uint32_t PatternState;  // the seed of the next call's pattern

// Page 0 cannot be touched; slot i has page 1 + 2i (read and write), its
// copy ending GuardByteCount bytes before the page's end, and page 2 + 2i,
// which cannot be touched.
uint8_t *Pages;
uint32_t PageBytes;
enum { PageCount = 1 + 2 * MaxEntryArguments };

uintptr_t TouchAddress;                   // what the stopped call touched
bool TouchWasWrite;

uint8_t *SlotCopy(int argument, int bytes) {
  return Pages + PageBytes * (2 + 2 * argument) - GuardByteCount - bytes;
}

int PointeeBytes(int entry, int argument) {
  return ArgumentPointeeBytes(EntryArguments[entry].Arguments[argument].Kind);
}

std::string HexBytes(const uint8_t *bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + HexByte(bytes[i]);
  return text;
}

// Adds a fault to findings when any of the guard bytes at guard, which lie at offset
// from the copy's start, differ from the pattern placed there (held).
void CheckGuard(const CallRecord &call, int argument, const uint8_t *guard, const uint8_t *held,
                int offset, bool pastEnd, std::vector<ContractFault> &findings) {
  int first = -1, last = -1;
  for (int i = 0; i < GuardByteCount; ++i)
    if (guard[i] != held[i]) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return;
  findings.push_back(MakeContractFault(
      call, ContractGuardBytes, EntryArguments[call.Entry].Arguments[argument].Name,
      HexBytes(held + first, last - first + 1), HexBytes(guard + first, last - first + 1),
      std::string(pastEnd ? "wrote past the end of " : "wrote before the start of ") +
          DescribeArgument(call.Entry, argument) + ": " +
          ByteRange("byte", offset + first, offset + last) + " changed"));
}

// How many bytes of what the program's word points to the driver is handed
// as they are: all of what it reads; of a command, the text and its zero;
// of a buffer or a 16-bit value it only writes (a status, Zel_Connect's
// handle), none: the pattern shows whether it wrote it. A 16-bit value it
// reads and may write (a length) keeps the program's value.
int BytesKept(const EntryArgument &argument, const uint8_t *program, int bytes) {
  bool buffer = argument.Kind == KindText || argument.Kind == KindReadings ||
                argument.Kind == KindSignals;
  if (argument.Kind == KindInt16 && argument.Access == AccessOut) return 0;
  if (!buffer || argument.Access == AccessIn) return bytes;
  if (argument.Access == AccessOut) return 0;
  const void *zero = memchr(program, 0, bytes);
  return zero ? (int)((const uint8_t *)zero - program) + 1 : bytes;
}

// Each slot's pattern differs from the others' of the same call.
uint32_t SlotSeed(uint32_t seed, int slot) { return seed ^ (0x9E3779B9u * (uint32_t)(slot + 1)); }

}  // namespace

uint32_t PatternSeedFromClock() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (uint32_t)now.QuadPart ^ (uint32_t)(now.QuadPart >> 32) ^ GetTickCount() ^
         (GetCurrentProcessId() << 16);
}

bool PrepareGuardedMemory(uint32_t seed) {
  if (Pages != nullptr) return true;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  PageBytes = system.dwPageSize;
  Pages = (uint8_t *)VirtualAlloc(nullptr, (SIZE_T)PageBytes * PageCount,
                                  MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (Pages == nullptr) return false;
  PatternState = seed;
  for (int slot = 0; slot < MaxEntryArguments; ++slot) {
    DWORD old;
    if (!VirtualProtect(Pages + PageBytes * (1 + 2 * slot), PageBytes, PAGE_READWRITE, &old))
      return false;
  }
  return true;
}

void PlaceArgumentsInGuardedMemory(int entry, const uint32_t *words, int count,
                                   uint32_t *guarded) {
  uint32_t seed = NextPatternSeed(PatternState);
  for (SlotPlacement &slot : Placed) slot.Used = false;
  for (int i = 0; i < count; ++i) {
    int bytes = i < EntryArguments[entry].Count ? PointeeBytes(entry, i) : 0;
    guarded[i] = words[i];
    if (bytes == 0 || words[i] == 0) continue;
    uint8_t *copy = SlotCopy(i, bytes);
    const uint8_t *program = (const uint8_t *)(uintptr_t)words[i];
    FillPattern(copy - GuardByteCount, bytes + 2 * GuardByteCount, SlotSeed(seed, i));
    memcpy(copy, program, BytesKept(EntryArguments[entry].Arguments[i], program, bytes));
    Placed[i].Used = true;
    Placed[i].Bytes = bytes;
    memcpy(Placed[i].Held, copy - GuardByteCount, bytes + 2 * GuardByteCount);
    guarded[i] = (uint32_t)(uintptr_t)copy;
  }
}

CallRecord GuardedView(const CallRecord &call) {
  CallRecord view = call;
  for (int i = 0; i < EntryArguments[call.Entry].Count; ++i) {
    if (!Placed[i].Used) continue;
    int bytes = Placed[i].Bytes;
    const uint8_t *held = Placed[i].Held + GuardByteCount, *copy = SlotCopy(i, bytes);
    view.Before[i].assign(held, held + bytes);
    view.After[i].assign(copy, copy + bytes);
  }
  return view;
}

bool TouchedGuardedMemory(const CaughtException &caught) {
  if (Pages == nullptr || !caught.Caught || caught.Abort ||
      caught.Code != EXCEPTION_ACCESS_VIOLATION || caught.ParameterCount < 2)
    return false;
  uintptr_t address = caught.Parameters[1];
  uintptr_t base = (uintptr_t)Pages;
  if (address < base || address >= base + (uintptr_t)PageBytes * PageCount) return false;
  TouchAddress = address;
  TouchWasWrite = caught.Parameters[0] != 0;
  return true;
}

ContractFault OutOfBoundsFault(const CallRecord &call) {
  // The argument whose copy lies nearest the address touched.
  int nearest = -1;
  long offset = 0, distance = 0;
  for (int i = 0; i < EntryArguments[call.Entry].Count; ++i) {
    int bytes = PointeeBytes(call.Entry, i);
    if (bytes == 0) continue;
    long from = (long)(TouchAddress - (uintptr_t)SlotCopy(i, bytes));
    long away = from < 0 ? -from : from >= bytes ? from - bytes + 1 : 0;
    if (nearest < 0 || away < distance) {
      nearest = i;
      offset = from;
      distance = away;
    }
  }
  const char *verb = TouchWasWrite ? "wrote" : "read";
  if (nearest < 0)  // an address kept from an earlier call
    return MakeContractFault(call, ContractOutOfBounds, "guarded memory", "",
                             std::to_string(TouchAddress - (uintptr_t)Pages),
                             std::string(verb) + " guarded memory of an earlier call");
  std::string where = offset < 0 ? " before the start of " : " past the end of ";
  const EntryArgument &argument = EntryArguments[call.Entry].Arguments[nearest];
  // A text buffer the driver only writes holds no zero (the pattern): a
  // driver that reads on past its end looks for the end of a text there,
  // as an append does.
  bool appends = !TouchWasWrite && offset >= 0 && argument.Kind == KindText &&
                 argument.Access == AccessOut;
  ContractFault fault = MakeContractFault(
      call, ContractOutOfBounds, argument.Name, "", "byte " + std::to_string(offset),
      verb + where + DescribeArgument(call.Entry, nearest) + ", at byte " +
          std::to_string(offset) +
          (appends ? ": it reads a buffer it only writes, looking for the end of a text there "
                     "as an append does (strcat for strcpy)"
                   : ""));
  return fault;
}

std::vector<ContractFault> CheckGuardBytes(const CallRecord &call) {
  std::vector<ContractFault> findings;
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  for (int i = 0; i < arguments.Count; ++i) {
    if (!Placed[i].Used) continue;
    int bytes = Placed[i].Bytes;
    const uint8_t *copy = SlotCopy(i, bytes), *held = Placed[i].Held;
    CheckGuard(call, i, copy - GuardByteCount, held, -GuardByteCount, false, findings);
    CheckGuard(call, i, copy + bytes, held + GuardByteCount + bytes, bytes, true, findings);
  }
  return findings;
}

void CopyBackArguments(int entry, const uint32_t *words, int count, int *written) {
  const EntryArgumentList &arguments = EntryArguments[entry];
  for (int i = 0; i < count && i < arguments.Count; ++i) {
    const EntryArgument &argument = arguments.Arguments[i];
    written[i] = 0;
    if (!Placed[i].Used || argument.Access == AccessIn) continue;
    int bytes = Placed[i].Bytes;
    const uint8_t *copy = SlotCopy(i, bytes);
    written[i] = WrittenExtent(Placed[i].Held + GuardByteCount, copy, bytes,
                               ArgumentElementBytes(argument.Kind));
    memcpy((void *)(uintptr_t)words[i], copy, written[i]);
  }
}
