// Endurance: runs Test > Driver many times in a row in one zeltest.exe and
// watches what the process holds.
//
//   zelsoak [--desktop NAME] [--pid N] [--runs N] [--timeout SECONDS]
//           [--objects-tolerance N] [--memory-tolerance KB]
//
// Finds the main window (class GenericWClass, of process N if given), then
// sends it WM_COMMAND 101 --runs times (default 1000); each send returns
// when that run has ended. After every run no window of the program's
// thread may hold the mouse capture. The process's GDI and USER object
// counts and memory are sampled before the first run and after runs 1, 10,
// 100, 1000 and the last, one line each:
//   sample RUN gdi=G user=U pagefile=BYTES workingset=BYTES private=BYTES
//          gdi_from=SOURCE user_from=SOURCE
// After the warm-up (run 10, or run 1 when there are fewer than 10 runs)
// the counts may grow by --objects-tolerance (default 2) and the page file
// use by --memory-tolerance KB (default 512) up to the last run.
//
// Wine answers GetGuiResources with 0 (not implemented). When it does, the
// GDI count is that of the in-use entries of the process's GDI handle table
// (the table the PEB points to; Wine's entries are 24 bytes, the type byte
// nonzero when in use), and the USER count that of the windows of the
// program's thread, children included; the sample line names the source
// (gdi_from=, user_from=).
//
// Prints "ok RUNS" at the end and returns 0; a failure prints "fail ..."
// and returns 3; 2 is a usage error.
#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const UINT DriverCommand = 101;  // Test > Driver

DWORD WantedProcess;
DWORD TimeoutMs = 60000;

int Fail(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::printf("fail ");
  std::vprintf(format, arguments);
  std::printf("\n");
  va_end(arguments);
  std::fflush(stdout);
  return 3;
}

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM context) {
  char name[64];
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (WantedProcess != 0 && process != WantedProcess) return TRUE;
  if (!GetClassNameA(window, name, sizeof name) || std::strcmp(name, "GenericWClass") != 0)
    return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND *>(context) = window;
  return FALSE;
}

HWND WaitForMainWindow() {
  DWORD start = GetTickCount();
  for (;;) {
    HWND found = nullptr;
    EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&found));
    if (found || GetTickCount() - start > TimeoutMs) return found;
    Sleep(50);
  }
}

// The GDI handle table of a process under Wine, read from outside.
struct WineGdiEntry {
  unsigned char Object[8];
  DWORD Owner;
  WORD Unique;
  BYTE Type;  // 0: free
  BYTE Flags;
  unsigned char UserPointer[8];
};
static_assert(sizeof(WineGdiEntry) == 24, "Wine's GDI handle entry");
const DWORD GdiTableEntries = 0x10000;
const DWORD PebGdiTableOffset = 0x94;  // GdiSharedHandleTable, 32-bit PEB

typedef LONG(WINAPI *QueryProcessProc)(HANDLE, PROCESSINFOCLASS, void *, ULONG, ULONG *);

// Returns the address of the process's GDI handle table, or null.
const void *GdiTableAddress(HANDLE process) {
  QueryProcessProc query = reinterpret_cast<QueryProcessProc>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic;
  if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
    return nullptr;
  const void *table = nullptr;
  SIZE_T got = 0;
  const char *field = static_cast<const char *>(static_cast<void *>(basic.PebBaseAddress)) +
                      PebGdiTableOffset;
  if (!ReadProcessMemory(process, field, &table, sizeof table, &got) || got != sizeof table)
    return nullptr;
  return table;
}

// Returns the in-use entries of the table, or -1 when it cannot be read.
long CountGdiEntries(HANDLE process, const void *table) {
  static WineGdiEntry chunk[4096];
  long inUse = 0;
  for (DWORD first = 0; first < GdiTableEntries; first += 4096) {
    SIZE_T got = 0;
    const char *at = static_cast<const char *>(table) + first * sizeof(WineGdiEntry);
    if (!ReadProcessMemory(process, at, chunk, sizeof chunk, &got) || got != sizeof chunk)
      return -1;
    for (const WineGdiEntry &entry : chunk) inUse += entry.Type != 0;
  }
  return inUse;
}

BOOL CALLBACK CountWindow(HWND, LPARAM context) {
  ++*reinterpret_cast<long *>(context);
  return TRUE;
}

BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM context) {
  ++*reinterpret_cast<long *>(context);
  EnumChildWindows(window, CountWindow, context);
  return TRUE;
}

struct Sample {
  int Run;
  long Gdi, User;
  const char *GdiFrom, *UserFrom;
  SIZE_T Pagefile, WorkingSet, Private;
};

bool TakeSample(HANDLE process, DWORD thread, int run, Sample *sample) {
  PROCESS_MEMORY_COUNTERS_EX memory;
  std::memset(&memory, 0, sizeof memory);
  memory.cb = sizeof memory;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory),
                            sizeof memory))
    return false;
  sample->Run = run;
  sample->Gdi = (long)GetGuiResources(process, GR_GDIOBJECTS);
  sample->GdiFrom = "GetGuiResources";
  if (sample->Gdi == 0) {
    const void *table = GdiTableAddress(process);
    sample->Gdi = table ? CountGdiEntries(process, table) : -1;
    sample->GdiFrom = "handle-table";
  }
  sample->User = (long)GetGuiResources(process, GR_USEROBJECTS);
  sample->UserFrom = "GetGuiResources";
  if (sample->User == 0) {
    EnumThreadWindows(thread, CountWindowAndChildren, reinterpret_cast<LPARAM>(&sample->User));
    sample->UserFrom = "windows";
  }
  sample->Pagefile = memory.PagefileUsage;
  sample->WorkingSet = memory.WorkingSetSize;
  sample->Private = memory.PrivateUsage;
  std::printf("sample %d gdi=%ld user=%ld pagefile=%lu workingset=%lu private=%lu "
              "gdi_from=%s user_from=%s\n",
              run, sample->Gdi, sample->User,
              (unsigned long)sample->Pagefile, (unsigned long)sample->WorkingSet,
              (unsigned long)sample->Private, sample->GdiFrom, sample->UserFrom);
  std::fflush(stdout);
  return true;
}

bool IsSampledRun(int run, int runs) {
  return run == 1 || run == 10 || run == 100 || run == 1000 || run == runs;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 1000;
  long objectsTolerance = 2;
  long memoryTolerance = 512 * 1024;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return 2;
    const char *option = argv[i], *value = argv[i + 1];
    if (std::strcmp(option, "--desktop") == 0) {
      HDESK desktop = OpenDesktopA(value, 0, FALSE, GENERIC_ALL);
      if (desktop == nullptr || !SetThreadDesktop(desktop)) return Fail("desktop %s", value);
    } else if (std::strcmp(option, "--pid") == 0) {
      WantedProcess = std::strtoul(value, nullptr, 10);
    } else if (std::strcmp(option, "--runs") == 0) {
      runs = std::atoi(value);
    } else if (std::strcmp(option, "--timeout") == 0) {
      TimeoutMs = static_cast<DWORD>(std::atof(value) * 1000);
    } else if (std::strcmp(option, "--objects-tolerance") == 0) {
      objectsTolerance = std::atol(value);
    } else if (std::strcmp(option, "--memory-tolerance") == 0) {
      memoryTolerance = std::atol(value) * 1024;
    } else {
      return 2;
    }
  }
  if (runs < 1) return 2;

  HWND window = WaitForMainWindow();
  if (window == nullptr) return Fail("no main window");
  DWORD processId = 0;
  DWORD threadId = GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return Fail("OpenProcess %lu: error %lu", processId, GetLastError());

  std::vector<Sample> samples(1);
  if (!TakeSample(process, threadId, 0, &samples[0])) return Fail("GetProcessMemoryInfo: error %lu", GetLastError());
  DWORD start = GetTickCount();
  for (int run = 1; run <= runs; ++run) {
    DWORD_PTR result;
    if (!SendMessageTimeoutA(window, WM_COMMAND, DriverCommand, 0, SMTO_NORMAL, TimeoutMs,
                             &result))
      return Fail("run %d: the window did not answer (error %lu)", run, GetLastError());
    GUITHREADINFO thread;
    std::memset(&thread, 0, sizeof thread);
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(threadId, &thread))
      return Fail("run %d: GetGUIThreadInfo: error %lu", run, GetLastError());
    if (thread.hwndCapture != nullptr)
      return Fail("run %d: window %p holds the mouse capture", run,
                  static_cast<void *>(thread.hwndCapture));
    if (IsSampledRun(run, runs)) {
      samples.emplace_back();
      if (!TakeSample(process, threadId, run, &samples.back()))
        return Fail("GetProcessMemoryInfo: error %lu", GetLastError());
    }
  }
  std::printf("time %lu ms\n", GetTickCount() - start);

  // Growth from the warm-up to the end.
  const Sample *warm = &samples[1];
  for (const Sample &sample : samples)
    if (sample.Run == 10) warm = &sample;
  const Sample &last = samples.back();
  for (const Sample &sample : samples)
    if (sample.Gdi <= 0 || sample.User <= 0)
      return Fail("no GDI or USER count for run %d", sample.Run);
  if (last.Gdi - warm->Gdi > objectsTolerance)
    return Fail("GDI objects grew from %ld after run %d to %ld after run %d", warm->Gdi,
                warm->Run, last.Gdi, last.Run);
  if (last.User - warm->User > objectsTolerance)
    return Fail("USER objects grew from %ld after run %d to %ld after run %d", warm->User,
                warm->Run, last.User, last.Run);
  if ((long long)last.Pagefile - (long long)warm->Pagefile > memoryTolerance)
    return Fail("page file use grew from %lu after run %d to %lu after run %d",
                (unsigned long)warm->Pagefile, warm->Run, (unsigned long)last.Pagefile,
                last.Run);
  std::printf("ok %d\n", runs);
  std::fflush(stdout);
  CloseHandle(process);
  return 0;
}
