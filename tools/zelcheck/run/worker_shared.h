// A block of memory the worker and the supervisor share: what the worker
// has told but not yet sent over the pipe (a run that is not shown live is
// sent whole at its end), and whether a driver call is in flight since
// when. The supervisor reads it only to time a call and, once the worker
// is gone, to take in what the pipe never carried, so a death or a hang is
// named at its call without a write to the pipe per call.
#ifndef ZELCHECK_WORKER_SHARED_H
#define ZELCHECK_WORKER_SHARED_H

#include <stdint.h>

enum { SharedStreamBytes = 4 << 20 };

struct WorkerShared {
  volatile int32_t InCall;          // 1 while a driver call is in flight
  volatile uint32_t CallStartedAt;  // its start, GetTickCount's
  // Bytes holds the stream's bytes from offset Base (past the header) to
  // Base + Committed: those told since the last send, and perhaps some sent.
  volatile uint32_t Committed;
  volatile uint64_t Base;
  char Bytes[SharedStreamBytes];
};

#endif
