#include "guarded_memory.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "contract_checks.h"

namespace {

enum { GuardPattern = 0xA5 };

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
  for (int i = 0; i < count; ++i) {
    char hex[4];
    snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", bytes[i]);
    text += hex;
  }
  return text;
}

// Notes a fault when any of the count guard bytes at guard, which lie at
// offset from the copy's start, changed.
void CheckGuard(const CallRecord &call, int argument, const uint8_t *guard, int offset,
                bool pastEnd) {
  int first = -1, last = -1;
  for (int i = 0; i < GuardByteCount; ++i)
    if (guard[i] != GuardPattern) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return;
  uint8_t pattern[GuardByteCount];
  memset(pattern, GuardPattern, sizeof pattern);
  NoteContractFault(MakeContractFault(
      call, ContractGuardBytes, EntryArguments[call.Entry].Arguments[argument].Name,
      HexBytes(pattern, last - first + 1), HexBytes(guard + first, last - first + 1),
      std::string(pastEnd ? "wrote past the end of " : "wrote before the start of ") +
          DescribeArgument(call.Entry, argument) + ": " +
          ByteRange("byte", offset + first, offset + last) + " changed"));
}

}  // namespace

bool PrepareGuardedMemory() {
  if (Pages != nullptr) return true;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  PageBytes = system.dwPageSize;
  Pages = (uint8_t *)VirtualAlloc(nullptr, (SIZE_T)PageBytes * PageCount,
                                  MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  if (Pages == nullptr) return false;
  for (int slot = 0; slot < MaxEntryArguments; ++slot) {
    DWORD old;
    if (!VirtualProtect(Pages + PageBytes * (1 + 2 * slot), PageBytes, PAGE_READWRITE, &old))
      return false;
  }
  return true;
}

void PlaceArgumentsInGuardedMemory(int entry, const uint32_t *words, int count,
                                   uint32_t *guarded) {
  for (int i = 0; i < count; ++i) {
    int bytes = i < EntryArguments[entry].Count ? PointeeBytes(entry, i) : 0;
    guarded[i] = words[i];
    if (bytes == 0 || words[i] == 0) continue;
    uint8_t *copy = SlotCopy(i, bytes);
    memset(copy - GuardByteCount, GuardPattern, GuardByteCount);
    memcpy(copy, (const void *)(uintptr_t)words[i], bytes);
    memset(copy + bytes, GuardPattern, GuardByteCount);
    guarded[i] = (uint32_t)(uintptr_t)copy;
  }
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
  ContractFault fault = MakeContractFault(
      call, ContractOutOfBounds, EntryArguments[call.Entry].Arguments[nearest].Name, "",
      "byte " + std::to_string(offset),
      verb + where + DescribeArgument(call.Entry, nearest) + ", at byte " +
          std::to_string(offset));
  return fault;
}

void CheckGuardBytes(const CallRecord &call) {
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  for (int i = 0; i < arguments.Count; ++i) {
    int bytes = PointeeBytes(call.Entry, i);
    if (bytes == 0 || call.Words[i] == 0) continue;
    const uint8_t *copy = SlotCopy(i, bytes);
    CheckGuard(call, i, copy - GuardByteCount, -GuardByteCount, false);
    CheckGuard(call, i, copy + bytes, bytes, true);
  }
}

void CopyBackArguments(int entry, const uint32_t *words, int count) {
  const EntryArgumentList &arguments = EntryArguments[entry];
  for (int i = 0; i < count && i < arguments.Count; ++i) {
    int bytes = PointeeBytes(entry, i);
    if (bytes == 0 || words[i] == 0 || arguments.Arguments[i].Access == AccessIn) continue;
    memcpy((void *)(uintptr_t)words[i], SlotCopy(i, bytes), bytes);
  }
}
