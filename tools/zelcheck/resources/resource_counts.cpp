#include "resource_counts.h"

#include <string.h>

#include <windows.h>
#include <psapi.h>

namespace {

typedef BOOL(WINAPI HandleCountProc)(HANDLE process, DWORD *count);
typedef LONG(WINAPI ProcessInformationProc)(HANDLE process, ULONG informationClass,
                                            void *information, ULONG length, ULONG *returned);
typedef BOOL(WINAPI MemoryInfoProc)(HANDLE process, PROCESS_MEMORY_COUNTERS *counters,
                                    DWORD size);
typedef DWORD(WINAPI GuiResourcesProc)(HANDLE process, DWORD flags);

// How the handles are counted, the first way that counts any: a process
// always holds some, so a count of 0 means the way counts nothing (Wine's
// GetProcessHandleCount and NtQueryInformationProcess say 0).
enum HandleWay {
  HandlesByCount,        // GetProcessHandleCount, Windows XP SP1 on
  HandlesByInformation,  // NtQueryInformationProcess(ProcessHandleCount), Windows 2000
  HandlesByProbing,      // each handle value tried in turn (GetHandleInformation)
};
enum : ULONG { ProcessHandleCount = 20 };
// Handle values are multiples of 4 from 4, handed out lowest free first;
// past this many free values in a row no handle is open. (The system's
// handle list, NtQuerySystemInformation, is not asked: Wine 8's server
// can crash answering it while another process starts or ends.)
enum { FreeValuesAfterLast = 32, MostHandleValues = 1 << 20 };

// GDI and USER in GetGuiResources.
enum : DWORD { GdiObjects = 0, UserObjects = 1 };

HandleCountProc *HandleCount;          // kernel32's, from Windows XP SP1
ProcessInformationProc *ProcessInformation;  // ntdll's
MemoryInfoProc *MemoryInfo;            // psapi's
GuiResourcesProc *GuiResources;        // user32's
HandleWay HandlesBy = HandlesByCount;
bool User32Loaded;         // something in the process loaded user32.dll
bool PrivateUsageFilled;   // GetProcessMemoryInfo fills PrivateUsage (XP SP2 on)
bool Counted[ResourceKindCount];

template <typename Proc>
Proc *LateFunction(HMODULE library, const char *name) {
  return library != NULL ? (Proc *)(void *)GetProcAddress(library, name) : nullptr;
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
  count = 0;
  int free = 0;
  for (uintptr_t value = 4; free < FreeValuesAfterLast && value < 4u * MostHandleValues;
       value += 4) {
    DWORD flags;
    bool open = GetHandleInformation((HANDLE)value, &flags) != 0;
    count += open;
    free = open ? 0 : free + 1;
  }
  return true;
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
  ProcessInformation = LateFunction<ProcessInformationProc>(GetModuleHandleA("ntdll.dll"),
                                                            "NtQueryInformationProcess");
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
  CountInto(sample, ResourceHandles);
  CountInto(sample, ResourceGdiObjects);
  CountInto(sample, ResourceUserObjects);
  CountInto(sample, ResourcePrivateBytes);
  return sample;
}

ResourceSample CountAfterRun() {
  ResourceSample sample;
  CountInto(sample, ResourcePrivateBytes);
  CountInto(sample, ResourceHandles);
  CountInto(sample, ResourceGdiObjects);
  CountInto(sample, ResourceUserObjects);
  return sample;
}
