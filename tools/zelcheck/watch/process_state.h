// The process state a driver must leave as it found it, read around the
// load, every call and the release: the x87 control word, MXCSR, the
// current directory, the error mode and the number of threads. The
// comparison is portable; reading and restoring it is Windows only.
#ifndef ZELCHECK_PROCESS_STATE_H
#define ZELCHECK_PROCESS_STATE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "contract_faults.h"

struct ProcessState {
  bool FloatRead = false;   // ControlWord and Mxcsr read (the load and the release)
  uint16_t ControlWord = 0;
  bool HasMxcsr = false;    // the processor has SSE
  uint32_t Mxcsr = 0;
  std::string Directory;    // the current directory
  uint32_t ErrorMode = 0;   // SetErrorMode's flags
  int Threads = -1;         // the process's threads; -1: not counted
};

// Returns a finding for each part of the state that differs from before to
// after, each Message starting with actor ("Zel_Init", "DllMain") and saying
// that zelcheck set it back; When, EntryPoint, Run and Call are left for
// the caller. The thread count is a note.
std::vector<ContractFault> StateChanges(const ProcessState &before, const ProcessState &after,
                                        const std::string &actor);

// Returns the error mode's flags by name: "SEM_FAILCRITICALERRORS |
// SEM_NOGPFAULTERRORBOX", "0".
std::string ErrorModeText(uint32_t mode);

#if defined(_WIN32)
// Reads the state; withFloat: the x87 control word and MXCSR too,
// withThreads: the thread count too.
ProcessState ReadProcessState(bool withFloat, bool withThreads);

// Sets the parts of state that Read read back (the thread count aside).
void RestoreProcessState(const ProcessState &state);
#endif

#endif
