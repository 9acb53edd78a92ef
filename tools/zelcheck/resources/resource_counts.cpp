#include "resource_counts.h"

#include <string.h>

#include <vector>

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

namespace {

typedef BOOL(WINAPI HandleCountProc)(HANDLE process, DWORD *count);
typedef LONG(WINAPI ProcessInformationProc)(HANDLE process, ULONG informationClass,
                                            void *information, ULONG length, ULONG *returned);
typedef BOOL(WINAPI MemoryInfoProc)(HANDLE process, PROCESS_MEMORY_COUNTERS *counters,
                                    DWORD size);
typedef DWORD(WINAPI GuiResourcesProc)(HANDLE process, DWORD flags);
typedef LONG(WINAPI SystemInformationProc)(ULONG informationClass, void *information,
                                           ULONG length, ULONG *returned);

// How the handles are counted, the first way that counts any: a process
// always holds some, so a count of 0 means the way counts nothing (Wine's
// GetProcessHandleCount and NtQueryInformationProcess say 0).
enum HandleWay {
  HandlesByCount,        // GetProcessHandleCount, Windows XP SP1 on
  HandlesByInformation,  // NtQueryInformationProcess(ProcessHandleCount), Windows 2000
  HandlesByProbing,      // each handle value tried in turn (GetHandleInformation)
};
enum : ULONG { ProcessHandleCount = 20, SystemProcessList = 5 };
// Where the count is 0 (Wine), handle values are multiples of 4 from 4 and
// a new handle takes the lowest free value, so every value below the
// lowest free one is open and only the values above it are tried. They
// are tried up to the end of the process's handle table, which Wine gives
// as the process's handle count in the system's process list (the table's
// size, not the open handles), and on until this many in a row name no
// open handle, in case a system gives the true count there. (The system's
// handle list, NtQuerySystemInformation's, is not asked: Wine 8's server
// can crash answering it while another process starts or ends.)
enum { FreeValuesAfterLast = 16, MostHandleValues = 1 << 20 };

// GDI and USER in GetGuiResources.
enum : DWORD { GdiObjects = 0, UserObjects = 1 };

HandleCountProc *HandleCount;          // kernel32's, from Windows XP SP1
ProcessInformationProc *ProcessInformation;  // ntdll's
SystemInformationProc *SystemInformation;    // ntdll's
MemoryInfoProc *MemoryInfo;            // psapi's
GuiResourcesProc *GuiResources;        // user32's
HandleWay HandlesBy = HandlesByCount;
bool User32Loaded;         // something in the process loaded user32.dll
bool PrivateUsageFilled;   // GetProcessMemoryInfo fills PrivateUsage (XP SP2 on)
bool Counted[ResourceKindCount];
ResourceSample LastAfter;  // the count after the last run
bool AfterKept;            // LastAfter stands for the next run's before

template <typename Proc>
Proc *LateFunction(HMODULE library, const char *name) {
  return library != NULL ? (Proc *)(void *)GetProcAddress(library, name) : nullptr;
}

// What the last count by probing saw: the lowest free value and the count;
// and the highest value any count found open. A count that sees the same
// lowest free value and tries the values above it up to that highest one
// with the same result has found every handle, unless something opened
// handles above that value and then closed enough below them to leave the
// lowest free value where it was; any other change has the whole table
// tried again.
uintptr_t LastLowestFree;
int64_t LastProbedCount = -1;
uintptr_t HighestOpen;

// The lowest free handle value: the value a new handle takes (a duplicate
// of the process's own pseudo-handle, closed again at once).
bool LowestFreeValue(uintptr_t &value) {
  HANDLE duplicate = NULL;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                       &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  CloseHandle(duplicate);
  value = (uintptr_t)duplicate;
  return true;
}

bool HandleOpen(uintptr_t value) {
  DWORD flags;
  return GetHandleInformation((HANDLE)value, &flags) != 0;
}

// The size of the process's handle table in values (4 a handle) as the
// system's process list gives it; 0 when it does not.
uintptr_t HandleTableEnd() {
  if (SystemInformation == nullptr) return 0;
  std::vector<uint8_t> list(64 * 1024);
  ULONG returned = 0;
  LONG status;
  while ((status = SystemInformation(SystemProcessList, list.data(), (ULONG)list.size(),
                                     &returned)) == (LONG)0xC0000004L &&  // length mismatch
         list.size() < (64u << 20))
    list.resize(list.size() * 2);
  if (status != 0) return 0;
  HANDLE self = (HANDLE)(uintptr_t)GetCurrentProcessId();
  for (size_t at = 0; at + sizeof(SYSTEM_PROCESS_INFORMATION) <= list.size();) {
    const SYSTEM_PROCESS_INFORMATION *process =
        (const SYSTEM_PROCESS_INFORMATION *)(const void *)(list.data() + at);
    if (process->UniqueProcessId == self) return 4u * (uintptr_t)process->HandleCount;
    if (process->NextEntryOffset == 0) break;
    at += process->NextEntryOffset;
  }
  return 0;
}

// Counts the open values from first on: up to last, then on until
// FreeValuesAfterLast in a row are free. Notes the highest open one.
int64_t OpenValuesFrom(uintptr_t first, uintptr_t last) {
  int64_t open = 0;
  int free = 0;
  for (uintptr_t value = first; value < 4u * MostHandleValues &&
                                (value <= last || free < FreeValuesAfterLast);
       value += 4) {
    bool isOpen = HandleOpen(value);
    open += isOpen;
    free = isOpen ? 0 : free + 1;
    if (isOpen && value > HighestOpen) HighestOpen = value;
  }
  return open;
}

// Counts the open values above lowestFree up to the highest found open so
// far (none, where no handle lies above a free value).
int64_t OpenValuesUpToHighest(uintptr_t lowestFree) {
  int64_t open = 0;
  for (uintptr_t value = lowestFree + 4; value <= HighestOpen; value += 4) open += HandleOpen(value);
  return open;
}

bool CountHandlesByProbing(int64_t &count) {
  uintptr_t lowestFree = 0;
  if (!LowestFreeValue(lowestFree)) return false;
  int64_t below = (int64_t)(lowestFree / 4) - 1;  // 4 to lowestFree - 4: all open
  count = below + OpenValuesUpToHighest(lowestFree);
  if (lowestFree != LastLowestFree || count != LastProbedCount) {
    HighestOpen = lowestFree - 4;
    count = below + OpenValuesFrom(lowestFree + 4, HandleTableEnd());
  }
  LastLowestFree = lowestFree;
  LastProbedCount = count;
  return true;
}

bool CountHandlesBy(HandleWay way, int64_t &count) {
  if (way == HandlesByCount) {
    DWORD handles = 0;
    if (HandleCount == nullptr || !HandleCount(GetCurrentProcess(), &handles)) return false;
    count = handles;
    return true;
  }
  if (way == HandlesByInformation) {
    ULONG handles = 0;
    if (ProcessInformation == nullptr ||
        ProcessInformation(GetCurrentProcess(), ProcessHandleCount, &handles, sizeof handles,
                           nullptr) != 0)
      return false;
    count = handles;
    return true;
  }
  return CountHandlesByProbing(count);
}

bool CountHandles(int64_t &count) { return CountHandlesBy(HandlesBy, count); }

// The private bytes: PrivateUsage where the system fills it, else the
// commit charge (PagefileUsage), which is the same count on Windows NT.
bool CountPrivateBytes(int64_t &bytes) {
  if (MemoryInfo == nullptr) return false;
  PROCESS_MEMORY_COUNTERS_EX counters;
  memset(&counters, 0, sizeof counters);
  counters.PrivateUsage = (SIZE_T)-1;
  PROCESS_MEMORY_COUNTERS *plain = (PROCESS_MEMORY_COUNTERS *)(void *)&counters;
  if (!MemoryInfo(GetCurrentProcess(), plain, sizeof counters) &&
      !MemoryInfo(GetCurrentProcess(), plain, sizeof *plain))
    return false;
  PrivateUsageFilled = counters.PrivateUsage != (SIZE_T)-1;
  bytes = (int64_t)(PrivateUsageFilled ? counters.PrivateUsage : counters.PagefileUsage);
  return true;
}

// Returns false when the system does not count them (Wine: error 120).
bool CountGuiObjects(DWORD which, int64_t &count) {
  if (GuiResources == nullptr) return false;
  SetLastError(0);
  DWORD objects = GuiResources(GetCurrentProcess(), which);
  if (objects == 0 && GetLastError() != 0) return false;
  count = objects;
  return true;
}

bool CountOne(int kind, int64_t &value) {
  switch (kind) {
    case ResourceHandles: return CountHandles(value);
    case ResourcePrivateBytes: return CountPrivateBytes(value);
    case ResourceGdiObjects: return CountGuiObjects(GdiObjects, value);
    case ResourceUserObjects: return CountGuiObjects(UserObjects, value);
  }
  return false;
}

void CountInto(ResourceSample &sample, int kind) {
  sample.Counted[kind] = Counted[kind] && CountOne(kind, sample.Value[kind]);
}

const char *HowCounted(int kind) {
  switch (kind) {
    case ResourceHandles:
      return HandlesBy == HandlesByCount         ? "GetProcessHandleCount"
             : HandlesBy == HandlesByInformation ? "NtQueryInformationProcess"
                                                 : "each handle value tried in turn "
                                                   "(GetProcessHandleCount gives 0 here)";
    case ResourcePrivateBytes:
      return PrivateUsageFilled ? "GetProcessMemoryInfo, PrivateUsage"
                                : "GetProcessMemoryInfo, PagefileUsage (the commit charge)";
  }
  return "GetGuiResources";
}

const char *WhyNotCounted(int kind) {
  switch (kind) {
    case ResourceHandles: return "this system gives no handle count";
    case ResourcePrivateBytes: return "this system gives no memory counters";
  }
  return User32Loaded ? "this system does not count them (GetGuiResources)"
                      : "user32.dll, which counts them, is not loaded";
}

}  // namespace

void StartResourceCounting(ResourceReport &report) {
  HandleCount = LateFunction<HandleCountProc>(GetModuleHandleA("kernel32.dll"),
                                              "GetProcessHandleCount");
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  ProcessInformation = LateFunction<ProcessInformationProc>(ntdll, "NtQueryInformationProcess");
  SystemInformation = LateFunction<SystemInformationProc>(ntdll, "NtQuerySystemInformation");
  LastProbedCount = -1;  // the whole table tried at the first count
  AfterKept = false;
  MemoryInfo = LateFunction<MemoryInfoProc>(LoadLibraryA("psapi.dll"), "GetProcessMemoryInfo");
  // Only where the driver brought user32.dll in: loading it here would
  // make the console program a window program, which under Wine wants a
  // display.
  HMODULE user32 = GetModuleHandleA("user32.dll");
  User32Loaded = user32 != NULL;
  GuiResources = LateFunction<GuiResourcesProc>(user32, "GetGuiResources");
  int64_t handles = 0;
  HandlesBy = HandlesByCount;
  while (HandlesBy != HandlesByProbing && (!CountHandles(handles) || handles == 0))
    HandlesBy = (HandleWay)(HandlesBy + 1);
  report.Taken = true;
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    int64_t value = 0;
    Counted[kind] = CountOne(kind, value);
    ResourceTrack &track = report.Tracks[kind];
    track.Counted = Counted[kind];
    track.Source = Counted[kind] ? HowCounted(kind) : WhyNotCounted(kind);
  }
}

ResourceSample CountBeforeRun() {
  ResourceSample sample;
  // Between one run's count after it and the next run's before it zelcheck
  // opens no handle and no GDI or USER object, so the count after the run
  // stands for the next one's before. The memory is counted again: zelcheck
  // keeps what each run said.
  for (int kind : {ResourceHandles, ResourceGdiObjects, ResourceUserObjects}) {
    if (AfterKept) {
      sample.Counted[kind] = LastAfter.Counted[kind];
      sample.Value[kind] = LastAfter.Value[kind];
    } else {
      CountInto(sample, kind);
    }
  }
  CountInto(sample, ResourcePrivateBytes);
  return sample;
}

ResourceSample CountAfterRun() {
  ResourceSample sample;
  CountInto(sample, ResourcePrivateBytes);
  CountInto(sample, ResourceHandles);
  CountInto(sample, ResourceGdiObjects);
  CountInto(sample, ResourceUserObjects);
  LastAfter = sample;
  AfterKept = true;
  return sample;
}
