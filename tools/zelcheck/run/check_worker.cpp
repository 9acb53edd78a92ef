#include "check_worker.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "call_guard.h"
#include "call_record.h"
#include "check_run.h"
#include "contract_faults.h"
#include "driver/driver_table.h"
#include "driver_loader.h"
#include "driver_watch.h"
#include "entry_binding.h"
#include "exception_catch.h"
#include "resource_counts.h"
#include "run_heap.h"
#include "test/card_search.h"
#include "worker_events.h"
#include "worker_shared.h"

const char WorkerOption[] = "--zelcheck-worker";

namespace {

HANDLE Events = INVALID_HANDLE_VALUE;    // to the supervisor
HANDLE Commands = INVALID_HANDLE_VALUE;  // from it
std::string Pending;     // messages not yet sent; its room is kept between runs
size_t FindingsSent;     // of the current run's findings, those already told
HMODULE Library;
int ThreadsBeforeLoad;   // the process's threads before the driver came
CRITICAL_SECTION Writing;  // one message at a time on the pipe: a crash may come from any thread
DWORD MainThread;        // the thread that owns Pending
WorkerShared *Shared;    // what the supervisor may read; null when not had
bool Live;               // the current run's call starts are sent at once

// The supervisor gone, nothing is worth doing: the process ends as it is.
[[noreturn]] void EndWithoutSupervisor() { TerminateProcess(GetCurrentProcess(), 0); for (;;) Sleep(INFINITE); }

void WriteAll(const char *bytes, size_t size) {
  EnterCriticalSection(&Writing);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(Events, bytes, (DWORD)size, &written, NULL) || written == 0)
      EndWithoutSupervisor();
    bytes += written;
    size -= written;
  }
  LeaveCriticalSection(&Writing);
}

// Sends what is pending: at each reply, and before each step that may not
// come back when it is shown live. The shared copy is emptied before its
// base moves on, so a death between the two loses nothing and doubles
// nothing.
void Flush() {
  if (Pending.empty()) return;
  WriteAll(Pending.data(), Pending.size());
  if (Shared != nullptr) {
    uint32_t sent = Shared->Committed;
    Shared->Committed = 0;
    MemoryBarrier();
    Shared->Base = Shared->Base + sent;
  }
  Pending.clear();
}

// Keeps a message to send; the shared copy holds it too.
void Tell(int kind, const std::string &bytes) {
  size_t before = Pending.size();
  AppendEvent(Pending, kind, bytes);
  if (Shared == nullptr) return;
  size_t added = Pending.size() - before;
  if (Shared->Committed + added > SharedStreamBytes) {
    // No room: what is pending goes now (this message included).
    std::string message = Pending.substr(before);
    Pending.resize(before);
    Flush();
    Pending = message;
    if (added > SharedStreamBytes) return Flush();
  }
  memcpy(Shared->Bytes + Shared->Committed, Pending.data() + Pending.size() - added, added);
  MemoryBarrier();
  Shared->Committed = Shared->Committed + (uint32_t)added;
}

// The findings of the current run not yet told.
std::vector<ContractFault> NewFindings() {
  const std::vector<ContractFault> &all = RunContractFaults();
  std::vector<ContractFault> fresh;
  if (FindingsSent < all.size()) fresh.assign(all.begin() + FindingsSent, all.end());
  FindingsSent = all.size();
  return fresh;
}

// The run's observer: each call's start goes out before the driver is
// entered, so that a call that never comes back is known.
void TellCallStarting(const CallRecord &call) {
  Tell(EventCallStarted, PackCall(call, std::vector<ContractFault>()));
  if (Live || Shared == nullptr) Flush();
  if (Shared == nullptr) return;
  Shared->CallStartedAt = GetTickCount();
  MemoryBarrier();
  Shared->InCall = 1;
}

void TellCallReturning() {
  if (Shared != nullptr) Shared->InCall = 0;
}

void TellCallEnded(const CallRecord &call) { Tell(EventCallEnded, PackCall(call, NewFindings())); }

void TellLine(const std::string &line) { Tell(EventLine, line); }

const RunObserver Told = {TellCallStarting, TellCallReturning, TellCallEnded, TellLine};

// --- what reaches the last line: told in a message built without the heap

DriverException CrashRecord;  // its texts' room made at the start
char CrashMessage[2048];

void TellCrash(const CaughtException &caught) {
  CrashRecord.Happened = true;
  CrashRecord.Abort = caught.Abort;
  CrashRecord.Code = caught.Code;
  CrashRecord.Address = (uint32_t)caught.Address;
  CrashRecord.Module.assign(caught.Module, strnlen(caught.Module, CrashRecord.Module.capacity()));
  CrashRecord.Offset =
      caught.ModuleBase != 0 ? (uint32_t)(caught.Address - caught.ModuleBase) : 0;
  if (caught.Code == EXCEPTION_ACCESS_VIOLATION && caught.ParameterCount >= 2) {
    CrashRecord.Access = (int)caught.Parameters[0];
    CrashRecord.AccessAddress = (uint32_t)caught.Parameters[1];
  }
  size_t size = PackEventInto(EventCrashed, CrashRecord, CrashMessage, sizeof CrashMessage);
  // What the main thread has pending was made before its own crash, and is
  // told before it; another thread's crash leaves the main thread's alone.
  if (GetCurrentThreadId() == MainThread && !Pending.empty())
    WriteAll(Pending.data(), Pending.size());
  if (size > 0) WriteAll(CrashMessage, size);
}

// --- the commands

int ProcessThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == self) ++count;
  CloseHandle(snapshot);
  return count;
}

void Bind(const BindCommand &command) {
  StartAddress = command.StartAddress;
  ThreadsBeforeLoad = ProcessThreads();
  Tell(EventLoadStarted, "");
  Flush();
  CheckOptions options;
  options.DriverPath = command.DriverPath;
  BoundEvent bound;
  DriverWatchOptions watch;
  watch.Imports = command.WatchImports;
  watch.FailAllocation = command.FailAllocation;
  watch.FailLaterToo = command.FailLaterToo;
  int64_t started = MicrosecondsNow();
  BeginLoadWatch();
  Library = LoadDriverLibrary(options, bound.Binding, bound.Raised);
  bound.Findings = EndLoadWatch(Library, watch);
  NoteDriverModule(Library);
  if (Library != NULL) LookUpEntryPoints(Library, bound.Binding, DriverTable);
  bound.Microseconds = MicrosecondsNow() - started;
  if (Library != NULL) {
    bound.Guarded = InstallCallGuards(DriverTable, command.CheckContract, command.Seed);
    bound.PatternSeed = command.Seed;
    DriverBound = bound.Guarded && BindingComplete(bound.Binding) ? 1 : 0;
  }
  Tell(EventBound, PackBound(bound));
  Flush();
}

void StartCounting() {
  ResourceReport report;
  StartResourceCounting(report);
  Tell(EventCountingStarted, PackResources(report));
  Flush();
}

void MakeRun(const RunCommand &command) {
  RequestedUnit = (int16_t)command.Unit;
  Live = command.Live;
  UnitAddress = 0;  // so that a run that finds no card tests none
  RunEndEvent end;
  ResourceReport driverCounts;  // the watches' own counts, said in the samples
  DriverHoldings held = command.Counting ? DriverHoldingsNow() : DriverHoldings();
  if (command.Counting) end.Before = CountBeforeRun();
  if (command.Counting) AddDriverHoldings(driverCounts, end.Before, held);
  if (command.Counting) BeginRunAllocations();
  FindingsSent = 0;
  int64_t started = MicrosecondsNow();
  RunRecord record = RunOnce(command.Run, &Told);
  end.Microseconds = MicrosecondsNow() - started;
  end.Faulted = record.Faulted;
  end.Raised = record.Exception;
  end.Findings = NewFindings();
  end.UnitAddress = UnitAddress;
  if (command.Counting) {
    EndRunAllocations();
    end.After = CountAfterRun();
    AddDriverHoldings(driverCounts, end.After, DriverHoldingsNow());
    NoteDriverHolders(driverCounts);
    for (int kind = 0; kind < AllResourceKinds; ++kind) end.Holders[kind] = driverCounts.Holders[kind];
  }
  Tell(EventRunEnded, PackRunEnd(end));
  Flush();
}

void AskShutdownQuestion() {
  Live = true;
  AnswerEvent answer;
  FindingsSent = 0;
  answer.Answered = AskCardInUse(answer.InUse, answer.Findings, answer.Raised, &Told);
  answer.Findings = NewFindings();
  Tell(EventAnswered, PackAnswer(answer));
  Flush();
}

// A thread the driver started and left running outside its library has
// little time left once the library is gone: it is given a moment to show
// itself (a crash there reaches the last line) before the worker ends.
void WaitForLeftThreads() {
  for (int waited = 0; waited < 500 && ProcessThreads() > ThreadsBeforeLoad; waited += 10)
    Sleep(10);
}

void Release() {
  Tell(EventReleaseStarted, "");
  Flush();
  ReleasedEvent released;
  BeginReleaseWatch();
  released.Raised = ReleaseDriverLibrary(Library);
  // Said at once: a thread the driver left running may crash in the
  // library's unmapped code while the release's findings are gathered.
  Tell(EventLibraryFreed, "");
  Flush();
  released.Findings = EndReleaseWatch();
  Tell(EventReleased, PackReleased(released));
  Flush();
  WaitForLeftThreads();
}

// Reads the next command; the supervisor gone, the worker ends.
WorkerEvent NextCommand() {
  static std::string received;
  static size_t at;
  for (;;) {
    WorkerEvent command;
    std::string why;
    StreamStatus status = NextEvent(received, at, command, why);
    if (status == StreamMalformed) EndWithoutSupervisor();
    if (status == StreamEvent) {
      received.erase(0, at);
      at = 0;
      return command;
    }
    char bytes[4096];
    DWORD read = 0;
    if (!ReadFile(Commands, bytes, sizeof bytes, &read, NULL) || read == 0) EndWithoutSupervisor();
    received.append(bytes, read);
  }
}

HANDLE HandleOf(const char *text) { return (HANDLE)(uintptr_t)strtoul(text, nullptr, 16); }

// The block the supervisor made, by the handle it passed; null without it.
WorkerShared *MapShared(const char *handle) {
  if (handle == nullptr) return nullptr;
  void *view = MapViewOfFile(HandleOf(handle), FILE_MAP_WRITE, 0, 0, sizeof(WorkerShared));
  return static_cast<WorkerShared *>(view);
}

}  // namespace

int RunWorker(const char *eventsHandle, const char *commandsHandle, const char *sharedHandle) {
  InitializeCriticalSection(&Writing);
  MainThread = GetCurrentThreadId();
  Events = HandleOf(eventsHandle);
  Commands = HandleOf(commandsHandle);
  Shared = MapShared(sharedHandle);
  Pending.reserve(1 << 20);
  CrashRecord.Module.reserve(300);
  SetLastLineReporter(TellCrash);
  // The header goes before the shared copy begins: Base counts from past it.
  std::string header = WorkerStreamHeader;
  WriteAll(header.data(), header.size());
  for (;;) {
    WorkerEvent command = NextCommand();
    BindCommand bind;
    RunCommand run;
    switch (command.Kind) {
      case CommandBind:
        if (UnpackBind(command.Bytes, bind)) Bind(bind);
        break;
      case CommandCount: StartCounting(); break;
      case CommandRun:
        if (UnpackRun(command.Bytes, run)) MakeRun(run);
        break;
      case CommandAsk: AskShutdownQuestion(); break;
      case CommandRelease: Release(); break;
      case CommandQuit:
        Tell(EventGoodbye, "");
        Flush();
        return 0;
      default: EndWithoutSupervisor();
    }
  }
}
