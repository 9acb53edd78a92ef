#include "worker_link.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "check_worker.h"
#include "worker_shared.h"
#include "driver_loader.h"

namespace {

PROCESS_INFORMATION Worker;     // hProcess NULL until started
HANDLE CommandPipe = INVALID_HANDLE_VALUE;
HANDLE EventPipe = INVALID_HANDLE_VALUE;
std::string Received;           // bytes read and not yet taken
bool StreamClosed;              // the pipe ended: the worker is gone
bool HeaderRead;
size_t TakenUpTo;               // of Received, the bytes taken
uint64_t ReceivedBytes;         // all the pipe carried, the header included
WorkerShared *Shared;           // the block the worker fills; null when not had
bool SharedTaken;               // its remainder taken in, the worker gone
DWORD CallTimeout;              // --timeout, for a call the block says is in flight

// The clock's watch: the reading thread says until when it waits, and the
// watching thread ends the worker once that time has passed, which ends
// the read. Plain words, read and written without the system's help, so
// that the calls cost nothing more than the messages they make.
volatile LONG Waiting;          // a read with a deadline is in progress
volatile DWORD Deadline;        // GetTickCount's
volatile LONG TimedOut;         // the watch ended the worker
volatile LONG StopWatching;     // the supervisor is ending: the watch ends too
HANDLE Watch;                   // the watching thread
enum { WatchMilliseconds = 20 };

// The deadline of the read in progress: its own, or that of the call the
// shared block says is in flight, whichever comes first.
DWORD CurrentDeadline() {
  DWORD deadline = Deadline;
  if (Shared != nullptr && Shared->InCall && CallTimeout > 0) {
    DWORD call = Shared->CallStartedAt + CallTimeout;
    if ((int32_t)(call - deadline) < 0) deadline = call;
  }
  return deadline;
}

DWORD WINAPI WatchDeadlines(void *) {
  for (;;) {
    Sleep(WatchMilliseconds);
    if (StopWatching) return 0;
    if (Waiting && (int32_t)(GetTickCount() - CurrentDeadline()) >= 0 &&
        InterlockedExchange(&TimedOut, 1) == 0) {
      TerminateProcess(Worker.hProcess, ExitCallHung);
      return 0;
    }
  }
}

// A pipe whose one end the worker inherits, the other the supervisor keeps.
bool MakePipe(HANDLE &read, HANDLE &write, bool workerReads) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return false;
  return SetHandleInformation(workerReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
}

std::string OwnPath() {
  char path[MAX_PATH * 2];
  DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

// Takes the next message from Received.
StreamStatus TakeMessage(WorkerEvent &event, std::string &why) {
  if (!HeaderRead) {
    StreamStatus header = ReadStreamHeader(Received, TakenUpTo, why);
    if (header != StreamEvent) return header;
    HeaderRead = true;
  }
  StreamStatus status = NextEvent(Received, TakenUpTo, event, why);
  if (TakenUpTo > (1u << 16)) {  // what was taken goes, so memory stays flat
    Received.erase(0, TakenUpTo);
    TakenUpTo = 0;
  }
  return status;
}

// Reads what the worker has sent, waiting for it; false once the pipe ended.
bool ReadMore() {
  char bytes[65536];
  DWORD read = 0;
  if (!ReadFile(EventPipe, bytes, sizeof bytes, &read, NULL) || read == 0) return false;
  Received.append(bytes, read);
  ReceivedBytes += read;
  return true;
}

// The worker gone: what it told and the pipe never carried, from the block.
void TakeSharedRemainder() {
  SharedTaken = true;
  uint64_t header = strlen(WorkerStreamHeader);
  if (Shared == nullptr || ReceivedBytes < header) return;
  uint64_t received = ReceivedBytes - header, base = Shared->Base;
  uint32_t committed = Shared->Committed;
  if (committed > SharedStreamBytes || received < base || received >= base + committed) return;
  Received.append(Shared->Bytes + (received - base), (size_t)(base + committed - received));
}

// A block of memory the worker inherits; null when it cannot be had (the
// worker then sends each call's start as it comes).
HANDLE MakeShared() {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                      sizeof(WorkerShared), NULL);
  if (mapping == NULL) return NULL;
  Shared = static_cast<WorkerShared *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  if (Shared == nullptr) {
    CloseHandle(mapping);
    return NULL;
  }
  return mapping;
}

}  // namespace

bool StartWorker(int timeoutMilliseconds, std::string &why) {
  CallTimeout = timeoutMilliseconds > 0 ? (DWORD)timeoutMilliseconds : 0;
  HANDLE shared = MakeShared();
  HANDLE commandsRead, eventsWrite;
  if (!MakePipe(commandsRead, CommandPipe, true) ||
      !MakePipe(EventPipe, eventsWrite, false)) {
    why = SystemErrorText(GetLastError(), "");
    return false;
  }
  std::string path = OwnPath();
  char handles[80];
  snprintf(handles, sizeof handles, " %s %lx %lx %lx", WorkerOption,
           (unsigned long)(uintptr_t)eventsWrite, (unsigned long)(uintptr_t)commandsRead,
           (unsigned long)(uintptr_t)shared);
  std::string line = "\"" + path + "\"" + handles;
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  BOOL started = CreateProcessA(path.c_str(), &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                                &Worker);
  DWORD error = GetLastError();
  CloseHandle(commandsRead);  // the worker's ends: the pipes end with it
  CloseHandle(eventsWrite);
  if (!started) {
    Worker.hProcess = NULL;
    why = SystemErrorText(error, path);
    return false;
  }
  CloseHandle(Worker.hThread);
  Watch = CreateThread(NULL, 0, WatchDeadlines, NULL, 0, NULL);
  if (Watch == NULL) {
    why = SystemErrorText(GetLastError(), "");
    EndWorker();
    return false;
  }
  return true;
}

void SendCommand(int kind, const std::string &bytes) {
  std::string message;
  AppendEvent(message, kind, bytes);
  DWORD written = 0;
  WriteFile(CommandPipe, message.data(), (DWORD)message.size(), &written, NULL);
}

LinkResult NextWorkerMessage(WorkerEvent &event, uint32_t deadline, bool forever,
                             std::string &why) {
  for (;;) {
    StreamStatus status = TakeMessage(event, why);
    if (status == StreamEvent) return LinkEvent;
    if (status == StreamMalformed) return LinkMalformed;
    if (StreamClosed && !SharedTaken) {
      TakeSharedRemainder();
      continue;
    }
    if (TimedOut) return LinkTimedOut;
    if (StreamClosed) {
      why = TakenUpTo < Received.size() ? "its stream of events was cut in the middle of a message"
            : HeaderRead                ? ""
                                        : "it ended before its stream of events began";
      return LinkEnded;
    }
    Deadline = deadline;
    Waiting = forever ? 0 : 1;
    if (!forever && (int32_t)(GetTickCount() - CurrentDeadline()) >= 0 &&
        InterlockedExchange(&TimedOut, 1) == 0) {
      TerminateProcess(Worker.hProcess, ExitCallHung);
    }
    bool more = ReadMore();
    Waiting = 0;
    if (!more) StreamClosed = true;
  }
}

bool WorkerExitCode(uint32_t &code) {
  if (Worker.hProcess == NULL) return false;
  if (WaitForSingleObject(Worker.hProcess, 5000) != WAIT_OBJECT_0) {
    EndWorker();
    return false;
  }
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(Worker.hProcess, &exitCode)) return false;
  code = exitCode;
  return true;
}

void EndWorker() {
  if (Worker.hProcess == NULL) return;
  TerminateProcess(Worker.hProcess, ExitCallHung);
  WaitForSingleObject(Worker.hProcess, 5000);
}

void StopWatch() {
  if (Watch == NULL) return;
  InterlockedExchange(&StopWatching, 1);
  WaitForSingleObject(Watch, 5000);
  CloseHandle(Watch);
  Watch = NULL;
}
