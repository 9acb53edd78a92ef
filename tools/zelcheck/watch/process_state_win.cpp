// Reading and restoring the process state (process_state.h) on Windows.
#include <windows.h>
#include <tlhelp32.h>

#include <cpuid.h>

#include "process_state.h"

namespace {

// The CPUID feature bit of SSE (leaf 1, edx bit 25), which MXCSR needs.
bool HasSse() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 25)) != 0;
}

std::string CurrentDirectory() {
  char path[MAX_PATH * 2];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// The error mode without changing it: SetErrorMode answers the mode it
// replaces (GetErrorMode is newer than Windows 2000).
UINT CurrentErrorMode() {
  UINT mode = SetErrorMode(0);
  SetErrorMode(mode);
  return mode;
}

int CountThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  DWORD process = GetCurrentProcessId();
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == process;
  CloseHandle(snapshot);
  return count;
}

}  // namespace

ProcessState ReadProcessState(bool withFloat, bool withThreads) {
  ProcessState state;
  if (withFloat) {
    state.FloatRead = true;
    __asm__ volatile("fnstcw %0" : "=m"(state.ControlWord));
    state.HasMxcsr = HasSse();
    if (state.HasMxcsr) __asm__ volatile("stmxcsr %0" : "=m"(state.Mxcsr));
  }
  state.Directory = CurrentDirectory();
  state.ErrorMode = CurrentErrorMode();
  if (withThreads) state.Threads = CountThreads();
  return state;
}

void RestoreProcessState(const ProcessState &state) {
  if (state.FloatRead) {
    uint16_t controlWord = state.ControlWord;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
    if (state.HasMxcsr) {
      uint32_t mxcsr = state.Mxcsr;
      __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
    }
  }
  if (!state.Directory.empty() && CurrentDirectory() != state.Directory)
    SetCurrentDirectoryA(state.Directory.c_str());
  SetErrorMode(state.ErrorMode);
}
