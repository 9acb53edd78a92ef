#include "resource_counts.h"

#include <string.h>

#include <windows.h>
#include <psapi.h>

#include <vector>

namespace {

typedef BOOL(WINAPI HandleCountProc)(HANDLE process, DWORD *count);
typedef LONG(WINAPI SystemInformationProc)(ULONG informationClass, void *information,
                                           ULONG length, ULONG *returned);
typedef BOOL(WINAPI MemoryInfoProc)(HANDLE process, PROCESS_MEMORY_COUNTERS *counters,
                                    DWORD size);
typedef DWORD(WINAPI GuiResourcesProc)(HANDLE process, DWORD flags);

// The system's list of every open handle (NtQuerySystemInformation, class
// SystemHandleInformation): a count, then one entry per handle, laid out so
// on 32-bit Windows and under Wine.
enum : ULONG { SystemHandleInformation = 16 };
enum : LONG { StatusInfoLengthMismatch = (LONG)0xC0000004 };
struct SystemHandleEntry {
  USHORT ProcessId;       // the owner's id, its low 16 bits (Windows keeps no more here)
  USHORT BackTraceIndex;  // Wine's owner id goes on here; always small
  UCHAR ObjectType;
  UCHAR Attributes;
  USHORT Handle;
  void *Object;
  ULONG Access;
};
static_assert(sizeof(SystemHandleEntry) == 16, "the 32-bit handle list's entry");
enum { FirstHandleListBytes = 64 << 10, MostHandleListBytes = 64 << 20 };

// GDI and USER in GetGuiResources.
enum : DWORD { GdiObjects = 0, UserObjects = 1 };

HandleCountProc *HandleCount;          // kernel32's, from Windows XP SP1
SystemInformationProc *SystemInformation;  // ntdll's
MemoryInfoProc *MemoryInfo;            // psapi's
GuiResourcesProc *GuiResources;        // user32's
bool HandlesFromList;      // GetProcessHandleCount counts nothing here (Wine)
bool User32Loaded;         // something in the process loaded user32.dll
bool PrivateUsageFilled;   // GetProcessMemoryInfo fills PrivateUsage (XP SP2 on)
bool Counted[ResourceKindCount];
std::vector<uint8_t> HandleList;  // kept, so that counting allocates once

template <typename Proc>
Proc *LateFunction(HMODULE library, const char *name) {
  return library != NULL ? (Proc *)(void *)GetProcAddress(library, name) : nullptr;
}

bool CountListedHandles(int64_t &count) {
  if (SystemInformation == nullptr) return false;
  for (;;) {
    ULONG returned = 0;
    LONG status = SystemInformation(SystemHandleInformation, HandleList.data(),
                                    (ULONG)HandleList.size(), &returned);
    if (status == 0) break;
    if (status != StatusInfoLengthMismatch || HandleList.size() >= MostHandleListBytes)
      return false;
    HandleList.resize(HandleList.size() * 2);
  }
  ULONG entries = 0;
  memcpy(&entries, HandleList.data(), sizeof entries);
  size_t room = (HandleList.size() - sizeof entries) / sizeof(SystemHandleEntry);
  if (entries > room) entries = (ULONG)room;
  const SystemHandleEntry *entry =
      (const SystemHandleEntry *)(const void *)(HandleList.data() + sizeof entries);
  USHORT self = (USHORT)GetCurrentProcessId();
  count = 0;
  for (ULONG i = 0; i < entries; ++i) count += entry[i].ProcessId == self;
  return true;
}

bool CountHandles(int64_t &count) {
  if (HandlesFromList) return CountListedHandles(count);
  DWORD handles = 0;
  if (HandleCount == nullptr || !HandleCount(GetCurrentProcess(), &handles)) return false;
  count = handles;
  return true;
}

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
      return HandlesFromList ? "the system's handle list (GetProcessHandleCount gives 0 here)"
                             : "GetProcessHandleCount";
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
  SystemInformation = LateFunction<SystemInformationProc>(GetModuleHandleA("ntdll.dll"),
                                                          "NtQuerySystemInformation");
  MemoryInfo = LateFunction<MemoryInfoProc>(LoadLibraryA("psapi.dll"), "GetProcessMemoryInfo");
  // Only where the driver brought user32.dll in: loading it here would
  // make the console program a window program, which under Wine wants a
  // display.
  HMODULE user32 = GetModuleHandleA("user32.dll");
  User32Loaded = user32 != NULL;
  GuiResources = LateFunction<GuiResourcesProc>(user32, "GetGuiResources");
  HandleList.resize(FirstHandleListBytes);
  int64_t handles = 0;
  HandlesFromList = !CountHandles(handles) || handles == 0;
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
