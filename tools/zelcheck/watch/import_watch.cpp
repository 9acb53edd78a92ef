// The driver's imports pointed at zelcheck's wrappers. Each wrapper hands
// the call on to the function the import pointed at, and notes in a ledger
// what the driver got and gave back (watch_ledger.h), under one lock, since
// the driver's own threads call them too. What a wrapper finds is kept
// until the call or the release ends, and then noted on the run's thread.
// A free or close the driver has no right to make is named and not handed
// on, so the process goes on sound.
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>


#include "call_guard_x86.h"
#include "contract_checks.h"
#include "exception_catch.h"
#include "driver/driver_table.h"
#include "driver_watch.h"
#include "process_state.h"
#include "watch_ledger.h"

namespace {

enum WatchGroup {
  GroupHeap, GroupHandles, GroupLocks, GroupThreads, GroupDangerous, GroupLookUp
};

CRITICAL_SECTION Lock;     // over everything below that the wrappers touch
bool Active;               // the imports are pointed at the wrappers
bool InCall;               // a guarded driver call runs on RunThread
const char *CurrentEntry = "DllMain";  // the entry point whose call runs
long CallSerial;           // counts the calls, so a lock knows its call
DWORD RunThread;           // the thread that makes the driver calls
DriverWatchOptions Options;
long Allocations;          // heap allocations the driver asked for so far
bool Watched[GroupLookUp + 1];  // a function of the group was imported

WatchLedger Heap, Handles, Threads;  // Threads: by thread id
std::vector<uintptr_t> ZelcheckHandles;  // open before the load, in order
// The critical sections entered and not yet left: a driver holds few at
// once; past this many the rest are not followed.
enum { MaxLocksHeld = 32 };
struct LockHold {  // all zero: a free row
  uintptr_t Section;
  DWORD Owner;
  int Depth;
  long Serial;  // the call that entered it; 0: none, or told already
};
LockHold Locks[MaxLocksHeld];
bool LookedUp[64];  // per watched name (WatchedNameIndex): told as looked up
std::vector<ContractFault> Pending;        // found by the wrappers, not yet noted

ProcessState LoadState, CallState, ReleaseState;

// The state after a library step (the load, the release): the guard around
// the step has put the x87 control word back, and MXCSR once it knows the
// processor has SSE, so those are taken as the step left them.
ProcessState StateAfterLibraryStep() {
  ProcessState state = ReadProcessState(true, true);
  const ZelGuardedState &step = LastLibraryStepState();
  state.ControlWord = (uint16_t)step.After.ControlWord;
  if (ZelGuardHasSse) state.Mxcsr = step.After.Mxcsr;
  return state;
}

struct Guard {
  Guard() { EnterCriticalSection(&Lock); }
  ~Guard() { LeaveCriticalSection(&Lock); }
};

// Keeps a finding of the current entry point: its message the entry
// point's name, a blank and format filled in.
void Find(ContractKind kind, const char *subject, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void Find(ContractKind kind, const char *subject, const char *format, ...) {
  char message[600];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  ContractFault finding;
  finding.Kind = kind;
  finding.EntryPoint = CurrentEntry;
  finding.Subject = subject;
  finding.Message = std::string(CurrentEntry) + " " + message;
  Pending.push_back(finding);
}

// --- heap

// Returns true when the allocation the driver asks for now is to fail.
bool RefuseAllocation(const char *function, size_t size) {
  long number = ++Allocations;
  long k = Options.FailAllocation;
  if (k <= 0 || number < k || (number > k && !Options.FailLaterToo)) return false;
  if (number == k)
    Find(ContractAllocationFailed, function,
         "was refused its %s of %u bytes, its heap allocation number %ld%s (--fail-alloc)",
         function, (unsigned)size, number, Options.FailLaterToo ? ", and every one after it" : "");
  return true;
}

void Allocated(void *block, size_t size) {
  if (block != nullptr) NoteTaken(Heap, (uintptr_t)block, size, CurrentEntry);
}

// Returns true when block may be handed on to free: the driver got it, or
// it is a live block of heap (got before the watch began, or from inside
// the runtime). Else names the free: twice, or of a block not the
// driver's. heap NULL: the runtime's heap is not known: handed on.
bool MayFree(void *block, HANDLE heap, const char *function) {
  if (block == nullptr) return true;
  GiveBackOutcome outcome = NoteGivenBack(Heap, (uintptr_t)block);
  if (outcome == GaveBackHeld || heap == NULL || HeapValidate(heap, 0, block)) return true;
  if (outcome == GaveBackAgain)
    Find(ContractDoubleFree, function,
         "freed the heap block at 0x%08X a second time (%s): the second free was not handed on",
         (unsigned)(uintptr_t)block, function);
  else
    Find(ContractForeignFree, function,
         "freed 0x%08X (%s), which is no heap block it was given: the free was not handed on",
         (unsigned)(uintptr_t)block, function);
  return false;
}

decltype(&::HeapAlloc) RealHeapAlloc;
decltype(&::HeapReAlloc) RealHeapReAlloc;
decltype(&::HeapFree) RealHeapFree;
decltype(&::LocalAlloc) RealLocalAlloc;
decltype(&::LocalFree) RealLocalFree;
decltype(&::GlobalAlloc) RealGlobalAlloc;
decltype(&::GlobalFree) RealGlobalFree;

LPVOID WINAPI WatchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  Guard guard;
  if (RefuseAllocation("HeapAlloc", size)) return nullptr;
  void *block = RealHeapAlloc(heap, flags, size);
  Allocated(block, size);
  return block;
}

LPVOID WINAPI WatchedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  Guard guard;
  if (RefuseAllocation("HeapReAlloc", size)) return nullptr;
  if (!Holds(Heap, (uintptr_t)block) && !HeapValidate(heap, 0, block)) {
    MayFree(block, heap, "HeapReAlloc");
    return nullptr;
  }
  void *moved = RealHeapReAlloc(heap, flags, block, size);
  if (moved != nullptr) {
    NoteGivenBack(Heap, (uintptr_t)block);
    Allocated(moved, size);
  }
  return moved;
}

BOOL WINAPI WatchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  Guard guard;
  if (!MayFree(block, heap, "HeapFree")) return FALSE;
  return RealHeapFree(heap, flags, block);
}

// Local and global memory: fixed blocks are blocks of the process heap; a
// movable one is a handle, which is handed on when not known.
HLOCAL WINAPI WatchedLocalAlloc(UINT flags, SIZE_T size) {
  Guard guard;
  if (RefuseAllocation("LocalAlloc", size)) return NULL;
  HLOCAL block = RealLocalAlloc(flags, size);
  Allocated(block, size);
  return block;
}

HLOCAL WINAPI WatchedLocalFree(HLOCAL block) {
  Guard guard;
  HANDLE heap = (Holds(Heap, (uintptr_t)block) || GivenBack(Heap, (uintptr_t)block))
                    ? GetProcessHeap()
                    : NULL;
  if (!MayFree(block, heap, "LocalFree")) return block;
  return RealLocalFree(block);
}

HGLOBAL WINAPI WatchedGlobalAlloc(UINT flags, SIZE_T size) {
  Guard guard;
  if (RefuseAllocation("GlobalAlloc", size)) return NULL;
  HGLOBAL block = RealGlobalAlloc(flags, size);
  Allocated(block, size);
  return block;
}

HGLOBAL WINAPI WatchedGlobalFree(HGLOBAL block) {
  Guard guard;
  HANDLE heap = (Holds(Heap, (uintptr_t)block) || GivenBack(Heap, (uintptr_t)block))
                    ? GetProcessHeap()
                    : NULL;
  if (!MayFree(block, heap, "GlobalFree")) return block;
  return RealGlobalFree(block);
}

// The C runtimes the driver imports, each with its own heap: a wrapper
// per runtime, by its index.
enum { MaxRuntimes = 1 };  // the first the driver imports; another is not watched
struct Runtime {
  HANDLE Heap;  // _get_heap_handle's; NULL: not known
  void *(__cdecl *Malloc)(size_t);
  void *(__cdecl *Calloc)(size_t, size_t);
  void *(__cdecl *Realloc)(void *, size_t);
  void(__cdecl *Free)(void *);
  uintptr_t(__cdecl *BeginThreadEx)(void *, unsigned, unsigned(__stdcall *)(void *), void *,
                                    unsigned, unsigned *);
  void(__cdecl *Exit)(int);
  void(__cdecl *QuickExit)(int);  // _exit
};
Runtime Runtimes[MaxRuntimes];
int RuntimeCount;

template <int R>
void *__cdecl WatchedMalloc(size_t size) {
  Guard guard;
  if (RefuseAllocation("malloc", size)) return nullptr;
  void *block = Runtimes[R].Malloc(size);
  Allocated(block, size);
  return block;
}

template <int R>
void *__cdecl WatchedCalloc(size_t count, size_t size) {
  Guard guard;
  if (RefuseAllocation("calloc", count * size)) return nullptr;
  void *block = Runtimes[R].Calloc(count, size);
  Allocated(block, count * size);
  return block;
}

template <int R>
void *__cdecl WatchedRealloc(void *block, size_t size) {
  Guard guard;
  if (block != nullptr && size == 0) {  // a free
    if (MayFree(block, Runtimes[R].Heap, "realloc")) Runtimes[R].Realloc(block, 0);
    return nullptr;
  }
  if (RefuseAllocation("realloc", size)) return nullptr;
  if (block != nullptr && !Holds(Heap, (uintptr_t)block) && Runtimes[R].Heap != NULL &&
      !HeapValidate(Runtimes[R].Heap, 0, block)) {
    MayFree(block, Runtimes[R].Heap, "realloc");
    return nullptr;
  }
  void *moved = Runtimes[R].Realloc(block, size);
  if (moved != nullptr) {
    if (block != nullptr) NoteGivenBack(Heap, (uintptr_t)block);
    Allocated(moved, size);
  }
  return moved;
}

template <int R>
void __cdecl WatchedFree(void *block) {
  Guard guard;
  if (MayFree(block, Runtimes[R].Heap, "free")) Runtimes[R].Free(block);
}

// --- handles

bool HandleOpen(HANDLE handle) {
  DWORD flags;
  return GetHandleInformation(handle, &flags) != 0;
}

void Opened(HANDLE handle) {
  if (handle != NULL && handle != INVALID_HANDLE_VALUE)
    NoteTaken(Handles, (uintptr_t)handle, 1, CurrentEntry);
}

decltype(&::CloseHandle) RealCloseHandle;
decltype(&::CreateEventA) RealCreateEventA;
decltype(&::CreateEventW) RealCreateEventW;
decltype(&::CreateMutexA) RealCreateMutexA;
decltype(&::CreateMutexW) RealCreateMutexW;
decltype(&::CreateSemaphoreA) RealCreateSemaphoreA;
decltype(&::CreateSemaphoreW) RealCreateSemaphoreW;
decltype(&::CreateFileA) RealCreateFileA;
decltype(&::CreateFileW) RealCreateFileW;

// Returns true when handle may be closed: the driver opened it, or it is
// open and not one zelcheck held before the load. Else names the close:
// twice, or of a handle not the driver's.
bool MayClose(HANDLE handle) {
  GiveBackOutcome outcome = NoteGivenBack(Handles, (uintptr_t)handle);
  if (outcome == GaveBackHeld) return true;
  if (outcome == GaveBackAgain) {
    Find(ContractHandleClose, "CloseHandle",
         "closed the handle 0x%08X a second time (CloseHandle): the second close was not "
         "handed on",
         (unsigned)(uintptr_t)handle);
    return false;
  }
  if (std::binary_search(ZelcheckHandles.begin(), ZelcheckHandles.end(), (uintptr_t)handle) &&
      HandleOpen(handle)) {
    Find(ContractHandleClose, "CloseHandle",
         "closed the handle 0x%08X, which its caller opened before the library was loaded: "
         "the close was not handed on",
         (unsigned)(uintptr_t)handle);
    return false;
  }
  return true;
}

BOOL WINAPI WatchedCloseHandle(HANDLE handle) {
  Guard guard;
  if (!MayClose(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RealCloseHandle(handle);
}

HANDLE WINAPI WatchedCreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial,
                                  LPCSTR name) {
  Guard guard;
  HANDLE handle = RealCreateEventA(security, manual, initial, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial,
                                  LPCWSTR name) {
  Guard guard;
  HANDLE handle = RealCreateEventW(security, manual, initial, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL owner, LPCSTR name) {
  Guard guard;
  HANDLE handle = RealCreateMutexA(security, owner, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL owner, LPCWSTR name) {
  Guard guard;
  HANDLE handle = RealCreateMutexW(security, owner, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initial, LONG most,
                                      LPCSTR name) {
  Guard guard;
  HANDLE handle = RealCreateSemaphoreA(security, initial, most, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG most,
                                      LPCWSTR name) {
  Guard guard;
  HANDLE handle = RealCreateSemaphoreW(security, initial, most, name);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateFileA(LPCSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                 DWORD attributes, HANDLE model) {
  Guard guard;
  HANDLE handle =
      RealCreateFileA(name, access, share, security, disposition, attributes, model);
  Opened(handle);
  return handle;
}

HANDLE WINAPI WatchedCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                 DWORD attributes, HANDLE model) {
  Guard guard;
  HANDLE handle =
      RealCreateFileW(name, access, share, security, disposition, attributes, model);
  Opened(handle);
  return handle;
}

// --- threads

decltype(&::CreateThread) RealCreateThread;

void Started(DWORD id) {
  if (id != 0) NoteTaken(Threads, id, 1, CurrentEntry);
}

HANDLE WINAPI WatchedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                  LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                  LPDWORD id) {
  Guard guard;
  DWORD own = 0;
  HANDLE thread = RealCreateThread(security, stack, start, parameter, flags, id ? id : &own);
  if (thread != NULL) {
    Opened(thread);
    Started(id ? *id : own);
  }
  return thread;
}

template <int R>
uintptr_t __cdecl WatchedBeginThreadEx(void *security, unsigned stack,
                                       unsigned(__stdcall *start)(void *), void *parameter,
                                       unsigned flags, unsigned *id) {
  Guard guard;
  unsigned own = 0;
  uintptr_t thread =
      Runtimes[R].BeginThreadEx(security, stack, start, parameter, flags, id ? id : &own);
  if (thread != 0) {
    Opened((HANDLE)thread);
    Started(id ? *id : own);
  }
  return thread;
}

void RefuseEnding(const std::string &call);

template <int R>
void __cdecl WatchedExit(int code) {
  RefuseEnding("exit(" + std::to_string(code) + ")");
  Runtimes[R].Exit(code);
}

template <int R>
void __cdecl WatchedQuickExit(int code) {
  RefuseEnding("_exit(" + std::to_string(code) + ")");
  Runtimes[R].QuickExit(code);
}

typedef HANDLE(WINAPI OpenThreadProc)(DWORD access, BOOL inherit, DWORD id);
OpenThreadProc *OpenThreadById;  // kernel32's, looked up at run time

bool ThreadRuns(DWORD id) {
  if (OpenThreadById == nullptr) return true;
  HANDLE thread = OpenThreadById(SYNCHRONIZE, FALSE, id);
  if (thread == NULL) return false;
  bool runs = WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
  CloseHandle(thread);
  return runs;
}

// Gives back the threads that have ended.
void PruneThreads() {
  std::vector<uintptr_t> ended;
  for (const auto &thread : Threads.Held)
    if (!ThreadRuns((DWORD)thread.first)) ended.push_back(thread.first);
  for (uintptr_t id : ended) NoteGivenBack(Threads, id);
}

// --- critical sections

decltype(&::EnterCriticalSection) RealEnterCriticalSection;
decltype(&::TryEnterCriticalSection) RealTryEnterCriticalSection;
decltype(&::LeaveCriticalSection) RealLeaveCriticalSection;
decltype(&::DeleteCriticalSection) RealDeleteCriticalSection;

// The row of section, or with add a free row for it; nullptr: none.
LockHold *LockRow(uintptr_t section, bool add) {
  LockHold *free = nullptr;
  for (LockHold &hold : Locks) {
    if (hold.Section == section) return &hold;
    if (hold.Section == 0 && free == nullptr) free = &hold;
  }
  if (add && free != nullptr) free->Section = section;
  return add ? free : nullptr;
}

void Entered(LPCRITICAL_SECTION section) {
  Guard guard;
  LockHold *hold = LockRow((uintptr_t)section, true);
  if (hold == nullptr) return;
  DWORD me = GetCurrentThreadId();
  if (hold->Depth > 0 && hold->Owner == me) {
    ++hold->Depth;
    return;
  }
  hold->Owner = me;
  hold->Depth = 1;
  hold->Serial = me == RunThread ? CallSerial : 0;
}

void Forget(LockHold *hold) {
  if (hold != nullptr) *hold = LockHold();
}

void WINAPI WatchedEnterCriticalSection(LPCRITICAL_SECTION section) {
  RealEnterCriticalSection(section);
  Entered(section);
}

BOOL WINAPI WatchedTryEnterCriticalSection(LPCRITICAL_SECTION section) {
  BOOL entered = RealTryEnterCriticalSection(section);
  if (entered) Entered(section);
  return entered;
}

void WINAPI WatchedLeaveCriticalSection(LPCRITICAL_SECTION section) {
  {
    Guard guard;
    LockHold *hold = LockRow((uintptr_t)section, false);
    if (hold != nullptr && --hold->Depth <= 0) Forget(hold);
  }
  RealLeaveCriticalSection(section);
}

void WINAPI WatchedDeleteCriticalSection(LPCRITICAL_SECTION section) {
  {
    Guard guard;
    Forget(LockRow((uintptr_t)section, false));
  }
  RealDeleteCriticalSection(section);
}

// The critical sections that the call just ended entered on the run's
// thread and did not leave.
void FindLocksHeld() {
  for (LockHold &hold : Locks) {
    if (hold.Section == 0 || hold.Serial != CallSerial || hold.Owner != RunThread ||
        hold.Depth <= 0)
      continue;
    Find(ContractLockHeld, "critical section",
         "returned with the critical section at 0x%08X entered and not left "
         "(EnterCriticalSection without its LeaveCriticalSection)",
         (unsigned)hold.Section);
    hold.Serial = 0;
  }
}

// --- calls no driver may make in its caller's process

#define FindDangerous(function, ...)                 \
  do {                                               \
    Guard guard;                                     \
    Find(ContractDangerousCall, function, __VA_ARGS__); \
  } while (0)

// A call that would end the process (ExitProcess, exit, TerminateProcess
// of its own) goes ahead: the driver runs in zelcheck's worker, whose
// supervisor names the call in flight and the process's exit code.
void RefuseEnding(const std::string &) {}

decltype(&::ExitProcess) RealExitProcess;
decltype(&::TerminateProcess) RealTerminateProcess;
decltype(&::TerminateThread) RealTerminateThread;
decltype(&::SetUnhandledExceptionFilter) RealSetUnhandledExceptionFilter;
decltype(&::LoadLibraryA) RealLoadLibraryA;
decltype(&::LoadLibraryW) RealLoadLibraryW;
decltype(&::LoadLibraryExA) RealLoadLibraryExA;
decltype(&::LoadLibraryExW) RealLoadLibraryExW;
decltype(&::FreeLibrary) RealFreeLibrary;

void WINAPI WatchedExitProcess(UINT code) {
  RefuseEnding("ExitProcess(" + std::to_string(code) + ")");
  RealExitProcess(code);
}

BOOL WINAPI WatchedTerminateProcess(HANDLE process, UINT code) {
  if (process == GetCurrentProcess())
    RefuseEnding("TerminateProcess(its own process, " + std::to_string(code) + ")");
  return RealTerminateProcess(process, code);
}

// Ending a thread where it stands leaves what it holds held (a lock, the
// heap's lock): named; handed on only for a thread the driver started.
BOOL WINAPI WatchedTerminateThread(HANDLE thread, DWORD code) {
  bool own;
  {
    Guard guard;
    own = Holds(Handles, (uintptr_t)thread);
  }
  FindDangerous("TerminateThread",
                "called TerminateThread: the thread ends where it stands, holding what it "
                "holds%s",
                own ? "" : "; not a thread it started: not handed on");
  if (!own) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return RealTerminateThread(thread, code);
}

// The filter decides what every crash of the process does: not the
// driver's to take.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
WatchedSetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  FindDangerous("SetUnhandledExceptionFilter", "%s",
                "called SetUnhandledExceptionFilter: it would decide what every crash of its "
                "caller's process does; not handed on");
  (void)filter;
  return nullptr;
}

// Loading or releasing a library while DllMain runs holds the loader's
// lock: named, then handed on.
void FindInDllMain(const char *function, const std::string &library) {
  if (strcmp(CurrentEntry, "DllMain") != 0) return;
  FindDangerous(function, "called %s(%s) as the library was released: the loader's lock is held",
                function, library.c_str());
}

std::string Narrow(LPCWSTR text) {
  std::string narrow;
  for (; text != nullptr && *text; ++text) narrow += *text < 128 ? (char)*text : '?';
  return narrow;
}

HMODULE WINAPI WatchedLoadLibraryA(LPCSTR name) {
  FindInDllMain("LoadLibraryA", name ? name : "");
  return RealLoadLibraryA(name);
}

HMODULE WINAPI WatchedLoadLibraryW(LPCWSTR name) {
  FindInDllMain("LoadLibraryW", Narrow(name));
  return RealLoadLibraryW(name);
}

HMODULE WINAPI WatchedLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  FindInDllMain("LoadLibraryExA", name ? name : "");
  return RealLoadLibraryExA(name, file, flags);
}

HMODULE WINAPI WatchedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  FindInDllMain("LoadLibraryExW", Narrow(name));
  return RealLoadLibraryExW(name, file, flags);
}

BOOL WINAPI WatchedFreeLibrary(HMODULE library) {
  char name[MAX_PATH] = "";
  if (strcmp(CurrentEntry, "DllMain") == 0) GetModuleFileNameA(library, name, sizeof name);
  const char *file = strrchr(name, '\\');
  FindInDllMain("FreeLibrary", file ? file + 1 : name);
  return RealFreeLibrary(library);
}

// --- windows

// A message box waits for a user no test run has, and on a machine without
// a desktop fails unseen: named, never shown, and answered with the button
// that gives up (Cancel, No, Abort; OK where it is the only one).
struct Button {
  int Id;
  const char *Name;
};

Button GivingUpButton(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return {IDCANCEL, "IDCANCEL"};
    case MB_ABORTRETRYIGNORE: return {IDABORT, "IDABORT"};
    case MB_YESNO: return {IDNO, "IDNO"};
  }
  return {IDOK, "IDOK"};
}

int ShowNoBox(const char *function, const std::string &text, const std::string &caption,
              UINT type) {
  Button answer = GivingUpButton(type);
  FindDangerous(function,
                "showed a message box (%s, \"%s\": \"%s\"): a driver call must not wait for a "
                "user; zelcheck did not show it and answered %s",
                function, caption.c_str(), text.c_str(), answer.Name);
  return answer.Id;
}

decltype(&::MessageBoxA) RealMessageBoxA;  // never called: the box is not shown
decltype(&::MessageBoxW) RealMessageBoxW;

int WINAPI WatchedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  (void)owner;
  return ShowNoBox("MessageBoxA", text ? text : "", caption ? caption : "", type);
}

int WINAPI WatchedMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  (void)owner;
  return ShowNoBox("MessageBoxW", Narrow(text), Narrow(caption), type);
}

decltype(&::CreateWindowExA) RealCreateWindowExA;
decltype(&::CreateWindowExW) RealCreateWindowExW;

HWND WINAPI WatchedCreateWindowExA(DWORD style, LPCSTR className, LPCSTR name, DWORD flags,
                                   int x, int y, int width, int height, HWND parent, HMENU menu,
                                   HINSTANCE instance, LPVOID parameter) {
  FindDangerous("CreateWindowExA", "%s",
                "created a window (CreateWindowExA): a driver call must not need a desktop");
  return RealCreateWindowExA(style, className, name, flags, x, y, width, height, parent, menu,
                             instance, parameter);
}

HWND WINAPI WatchedCreateWindowExW(DWORD style, LPCWSTR className, LPCWSTR name, DWORD flags,
                                   int x, int y, int width, int height, HWND parent, HMENU menu,
                                   HINSTANCE instance, LPVOID parameter) {
  FindDangerous("CreateWindowExW", "%s",
                "created a window (CreateWindowExW): a driver call must not need a desktop");
  return RealCreateWindowExW(style, className, name, flags, x, y, width, height, parent, menu,
                             instance, parameter);
}

// --- looked up by the driver itself

decltype(&::GetProcAddress) RealGetProcAddress;
int WatchedNameIndex(const char *name);

FARPROC WINAPI WatchedGetProcAddress(HMODULE module, LPCSTR name) {
  int index = ((uintptr_t)name >> 16) != 0 ? WatchedNameIndex(name) : -1;
  if (index >= 0) {
    Guard guard;
    bool first = !LookedUp[index];
    LookedUp[index] = true;
    if (first)
      Find(ContractNotWatched, name,
           "looked up %s itself (GetProcAddress): its calls through what it got are not "
           "watched",
           name);
  }
  return RealGetProcAddress(module, name);
}

// --- the import table

struct WatchedFunction {
  const char *Name;
  void *Wrapper;
  void **Real;
  WatchGroup Group;
};

#define ZEL_WATCHED(name, group) {#name, (void *)&Watched##name, (void **)&Real##name, group}
const WatchedFunction SystemFunctions[] = {
    ZEL_WATCHED(HeapAlloc, GroupHeap),
    ZEL_WATCHED(HeapReAlloc, GroupHeap),
    ZEL_WATCHED(HeapFree, GroupHeap),
    ZEL_WATCHED(LocalAlloc, GroupHeap),
    ZEL_WATCHED(LocalFree, GroupHeap),
    ZEL_WATCHED(GlobalAlloc, GroupHeap),
    ZEL_WATCHED(GlobalFree, GroupHeap),
    ZEL_WATCHED(CloseHandle, GroupHandles),
    ZEL_WATCHED(CreateEventA, GroupHandles),
    ZEL_WATCHED(CreateEventW, GroupHandles),
    ZEL_WATCHED(CreateMutexA, GroupHandles),
    ZEL_WATCHED(CreateMutexW, GroupHandles),
    ZEL_WATCHED(CreateSemaphoreA, GroupHandles),
    ZEL_WATCHED(CreateSemaphoreW, GroupHandles),
    ZEL_WATCHED(CreateFileA, GroupHandles),
    ZEL_WATCHED(CreateFileW, GroupHandles),
    ZEL_WATCHED(CreateThread, GroupThreads),
    ZEL_WATCHED(EnterCriticalSection, GroupLocks),
    ZEL_WATCHED(TryEnterCriticalSection, GroupLocks),
    ZEL_WATCHED(LeaveCriticalSection, GroupLocks),
    ZEL_WATCHED(DeleteCriticalSection, GroupLocks),
    ZEL_WATCHED(ExitProcess, GroupDangerous),
    ZEL_WATCHED(TerminateProcess, GroupDangerous),
    ZEL_WATCHED(TerminateThread, GroupDangerous),
    ZEL_WATCHED(SetUnhandledExceptionFilter, GroupDangerous),
    ZEL_WATCHED(LoadLibraryA, GroupDangerous),
    ZEL_WATCHED(LoadLibraryW, GroupDangerous),
    ZEL_WATCHED(LoadLibraryExA, GroupDangerous),
    ZEL_WATCHED(LoadLibraryExW, GroupDangerous),
    ZEL_WATCHED(FreeLibrary, GroupDangerous),
    ZEL_WATCHED(MessageBoxA, GroupDangerous),
    ZEL_WATCHED(MessageBoxW, GroupDangerous),
    ZEL_WATCHED(CreateWindowExA, GroupDangerous),
    ZEL_WATCHED(CreateWindowExW, GroupDangerous),
    ZEL_WATCHED(GetProcAddress, GroupLookUp),
};
#undef ZEL_WATCHED

const char *const RuntimeFunctionNames[] = {"malloc", "calloc", "realloc", "free",
                                            "_beginthreadex", "exit", "_exit"};

// Returns the index of a watched name among the system's functions, then
// the runtimes'; -1 for another name.
int WatchedNameIndex(const char *name) {
  int index = 0;
  for (const WatchedFunction &function : SystemFunctions) {
    if (function.Group != GroupLookUp && strcmp(function.Name, name) == 0) return index;
    ++index;
  }
  for (const char *runtime : RuntimeFunctionNames) {
    if (strcmp(runtime, name) == 0) return index;
    ++index;
  }
  return -1;
}

static_assert(sizeof SystemFunctions / sizeof SystemFunctions[0] +
                      sizeof RuntimeFunctionNames / sizeof RuntimeFunctionNames[0] <=
                  sizeof LookedUp,
              "a flag for every watched name");

bool StartsWith(const char *text, const char *start) {
  return _strnicmp(text, start, strlen(start)) == 0;
}

bool IsSystemLibrary(const char *name) {
  return _stricmp(name, "kernel32.dll") == 0 || _stricmp(name, "user32.dll") == 0 ||
         StartsWith(name, "api-ms-win-core-");
}

bool IsRuntimeLibrary(const char *name) {
  return StartsWith(name, "msvcr") || StartsWith(name, "ucrtbase") ||
         StartsWith(name, "api-ms-win-crt-");
}

void Point(void **slot, void *wrapper) {
  DWORD was;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) return;
  *slot = wrapper;
  VirtualProtect(slot, sizeof *slot, was, &was);
}

// The runtime whose function the slot points to, by the module that holds
// it; a new one gets the next index. Returns -1 when there is no room.
int RuntimeOf(void *function) {
  MEMORY_BASIC_INFORMATION where;
  if (VirtualQuery(function, &where, sizeof where) == 0) return -1;
  HMODULE module = (HMODULE)where.AllocationBase;
  typedef HANDLE(__cdecl HeapHandleProc)(void);
  HeapHandleProc *heapHandle =
      (HeapHandleProc *)(void *)GetProcAddress(module, "_get_heap_handle");
  HANDLE heap = heapHandle != nullptr ? heapHandle() : NULL;
  for (int r = 0; r < RuntimeCount; ++r)
    if (Runtimes[r].Heap == heap && heap != NULL) return r;
  if (RuntimeCount == MaxRuntimes) return -1;
  Runtimes[RuntimeCount].Heap = heap;
  return RuntimeCount++;
}

template <int R>
void PointRuntimeSlot(void **slot, const char *name) {
  Runtime &runtime = Runtimes[R];
  if (strcmp(name, "malloc") == 0) {
    runtime.Malloc = (decltype(runtime.Malloc))*slot;
    Point(slot, (void *)&WatchedMalloc<R>);
  } else if (strcmp(name, "calloc") == 0) {
    runtime.Calloc = (decltype(runtime.Calloc))*slot;
    Point(slot, (void *)&WatchedCalloc<R>);
  } else if (strcmp(name, "realloc") == 0) {
    runtime.Realloc = (decltype(runtime.Realloc))*slot;
    Point(slot, (void *)&WatchedRealloc<R>);
  } else if (strcmp(name, "free") == 0) {
    runtime.Free = (decltype(runtime.Free))*slot;
    Point(slot, (void *)&WatchedFree<R>);
  } else if (strcmp(name, "exit") == 0 || strcmp(name, "_exit") == 0) {
    bool quick = name[0] == '_';
    (quick ? runtime.QuickExit : runtime.Exit) = (void(__cdecl *)(int)) * slot;
    Point(slot, quick ? (void *)&WatchedQuickExit<R> : (void *)&WatchedExit<R>);
    Watched[GroupDangerous] = true;
    return;
  } else if (strcmp(name, "_beginthreadex") == 0) {
    runtime.BeginThreadEx = (decltype(runtime.BeginThreadEx))*slot;
    Point(slot, (void *)&WatchedBeginThreadEx<R>);
    Watched[GroupThreads] = true;
    return;
  } else {
    return;
  }
  Watched[GroupHeap] = true;
}

void PointRuntimeSlotOf(int runtime, void **slot, const char *name) {
  switch (runtime) {
    case 0: return PointRuntimeSlot<0>(slot, name);
  }
}

void PointSystemSlot(void **slot, const char *name) {
  for (const WatchedFunction &function : SystemFunctions) {
    if (strcmp(function.Name, name) != 0) continue;
    if (*function.Real == nullptr) *function.Real = *slot;
    Point(slot, function.Wrapper);
    Watched[function.Group] = true;
    return;
  }
}

// Points the library's imports of the watched functions at the wrappers.
// Reads only the import directory the loader has just used.
void PointImports(HMODULE library) {
  const uint8_t *base = (const uint8_t *)library;
  const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
  const IMAGE_NT_HEADERS32 *nt = (const IMAGE_NT_HEADERS32 *)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return;
  for (const IMAGE_IMPORT_DESCRIPTOR *import =
           (const IMAGE_IMPORT_DESCRIPTOR *)(base + directory.VirtualAddress);
       import->Name != 0; ++import) {
    const char *library = (const char *)(base + import->Name);
    bool system = IsSystemLibrary(library), runtime = IsRuntimeLibrary(library);
    if ((!system && !runtime) || import->OriginalFirstThunk == 0) continue;
    const IMAGE_THUNK_DATA32 *names =
        (const IMAGE_THUNK_DATA32 *)(base + import->OriginalFirstThunk);
    void **slots = (void **)(base + import->FirstThunk);
    int runtimeIndex = -2;
    for (int i = 0; names[i].u1.AddressOfData != 0; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) continue;
      const char *name =
          (const char *)((const IMAGE_IMPORT_BY_NAME *)(base + names[i].u1.AddressOfData))->Name;
      if (system) {
        PointSystemSlot(&slots[i], name);
        continue;
      }
      bool wanted = false;
      for (const char *watched : RuntimeFunctionNames) wanted = wanted || strcmp(watched, name) == 0;
      if (!wanted) continue;
      if (runtimeIndex == -2) runtimeIndex = RuntimeOf(slots[i]);
      if (runtimeIndex >= 0) PointRuntimeSlotOf(runtimeIndex, &slots[i], name);
    }
  }
}

// The handle values open before the load: zelcheck's own, which the driver
// has no business closing. Handle values are multiples of 4; the search
// ends after this many free ones in a row.
enum { FreeHandleValuesAfterLast = 64, MostHandleValues = 1 << 16 };

void NoteZelcheckHandles() {
  int free = 0;
  for (uintptr_t value = 4; free < FreeHandleValuesAfterLast && value < 4u * MostHandleValues;
       value += 4) {
    bool open = HandleOpen((HANDLE)value);
    if (open) ZelcheckHandles.push_back(value);
    free = open ? 0 : free + 1;
  }
}

// The findings the wrappers kept, with place as given.
std::vector<ContractFault> TakePending() {
  Guard guard;
  std::vector<ContractFault> found;
  found.swap(Pending);
  return found;
}

// What the driver still holds after the release, one finding per entry
// point that got it: "2 handles, opened by Zel_Connect, still open after
// the release: the library did not close them".
struct HeldKind {
  ContractKind Kind;
  WatchLedger *Ledger;
  const char *Subject, *One, *Many, *Verb;
  bool Bytes;
  const char *Still, *ForOne, *ForMany;
};

const HeldKind HeldKinds[] = {
    {ContractHeapHeld, &Heap, "heap blocks", "heap block", "heap blocks", "allocated", true,
     "still held after the release: the library did not free", "it", "them"},
    {ContractHandlesHeld, &Handles, "handles", "handle", "handles", "opened", false,
     "still open after the release: the library did not close", "it", "them"},
    {ContractThreadsLeft, &Threads, "threads", "thread", "threads", "started", false,
     "still running after the release:", "it runs on where the library's code was",
     "they run on where the library's code was"}};

void FindHeld(const HeldKind &kind, std::vector<ContractFault> &found) {
  for (const HeldByEntry &held : HeldByEntryPoint(*kind.Ledger)) {
    ContractFault finding;
    finding.Kind = kind.Kind;
    finding.EntryPoint = held.Entry;
    finding.Subject = kind.Subject;
    finding.After = std::to_string(held.Count);
    finding.Message = HeldText({held}, kind.One, kind.Many, kind.Bytes, kind.Verb) + ", " +
                      kind.Still + " " + (held.Count == 1 ? kind.ForOne : kind.ForMany);
    found.push_back(finding);
  }
}

}  // namespace

void BeginLoadWatch() {
  InitializeCriticalSection(&Lock);
  LoadState = ReadProcessState(true, true);
  NoteZelcheckHandles();
}

std::vector<ContractFault> EndLoadWatch(HMODULE library, const DriverWatchOptions &options) {
  std::vector<ContractFault> found;
  if (library == NULL) return found;
  ProcessState after = StateAfterLibraryStep();
  found = StateChanges(LoadState, after, "DllMain");
  for (ContractFault &finding : found) finding.When = FoundAtLoad;
  RestoreProcessState(LoadState);
  if (!options.Imports) return found;
  Options = options;
  RunThread = GetCurrentThreadId();
  OpenThreadById =
      (OpenThreadProc *)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "OpenThread");
  // The ledgers' room taken before the runs, so that what they keep does
  // not move the process's memory from run to run.
  for (WatchLedger *ledger : {&Heap, &Handles, &Threads}) ReserveLedger(*ledger);
  Pending.reserve(64);
  PointImports(library);
  Active = true;
  return found;
}

void DriverCallStarting(int entry) {
  if (!Active) return;
  CallState = ReadProcessState(false, false);
  Guard guard;
  CurrentEntry = DriverEntryNames[entry];
  ++CallSerial;
  InCall = true;
}

void DriverCallEnded(const CallRecord &call) {
  if (!Active) return;
  {
    Guard guard;
    FindLocksHeld();
    CurrentEntry = "a thread of the driver's, between calls";
    InCall = false;
  }
  ProcessState after = ReadProcessState(false, false);
  std::vector<ContractFault> found = StateChanges(CallState, after, DriverEntryNames[call.Entry]);
  if (!found.empty()) RestoreProcessState(CallState);
  for (const ContractFault &finding : TakePending()) found.push_back(finding);
  for (ContractFault &finding : found) {
    finding.Run = call.Run;
    finding.Call = call.Number;
    finding.EntryPoint = DriverEntryNames[call.Entry];
    NoteContractFault(finding);
  }
}

void BeginReleaseWatch() {
  ReleaseState = ReadProcessState(true, true);
  if (!Active) return;
  Guard guard;
  CurrentEntry = "DllMain";
}

std::vector<ContractFault> EndReleaseWatch() {
  ProcessState after = StateAfterLibraryStep();
  std::vector<ContractFault> found = StateChanges(ReleaseState, after, "DllMain");
  RestoreProcessState(ReleaseState);
  if (Active) {
    for (const ContractFault &finding : TakePending()) found.push_back(finding);
    Guard guard;
    Active = false;
    PruneThreads();
    for (const HeldKind &kind : HeldKinds) FindHeld(kind, found);
  }
  for (ContractFault &finding : found) finding.When = FoundAtRelease;
  return found;
}

DriverHoldings DriverHoldingsNow() {
  DriverHoldings holdings;
  if (!Active) return holdings;
  Guard guard;
  PruneThreads();
  holdings.HeapWatched = Watched[GroupHeap];
  holdings.ThreadsWatched = Watched[GroupThreads] && OpenThreadById != nullptr;
  holdings.HeapBytes = (int64_t)Heap.HeldSize;
  holdings.Threads = (int64_t)Threads.Held.size();
  return holdings;
}

void AddDriverHoldings(ResourceReport &report, ResourceSample &sample,
                       const DriverHoldings &holdings) {
  const struct {
    int Kind;
    bool Watched;
    int64_t Value;
    const char *Source;
  } counts[] = {
      {ResourceDriverHeap, holdings.HeapWatched, holdings.HeapBytes,
       "the driver's heap functions, through its imports"},
      {ResourceDriverThreads, holdings.ThreadsWatched, holdings.Threads,
       "the driver's thread functions, through its imports"}};
  for (const auto &count : counts) {
    if (!count.Watched) continue;
    sample.Counted[count.Kind] = true;
    sample.Value[count.Kind] = count.Value;
    ResourceTrack &track = report.Tracks[count.Kind];
    if (!track.Counted) {
      track.Counted = true;
      track.Source = count.Source;
    }
  }
}

void NoteDriverHolders(ResourceReport &report) {
  // The watchdog asks this of a call that hung, perhaps in a wrapper that
  // holds the lock: then who holds what is not said.
  if (!Active || !TryEnterCriticalSection(&Lock)) return;
  report.Holders[ResourceDriverHeap] =
      HeldText(HeldByEntryPoint(Heap), "block", "blocks", true, "allocated");
  report.Holders[ResourceDriverThreads] =
      HeldText(HeldByEntryPoint(Threads), "thread", "threads", false, "started");
  LeaveCriticalSection(&Lock);
}
