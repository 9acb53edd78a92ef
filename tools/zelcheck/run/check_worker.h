// zelcheck's worker: the process that loads the driver and makes its
// calls, so that whatever the driver does to a process (ends it, hangs in
// DllMain, damages the heap, leaves a thread running) it does to this one,
// never to the zelcheck that reports on it. It does what the supervisor's
// commands say and tells each step as it happens (worker_events.h).
#ifndef ZELCHECK_CHECK_WORKER_H
#define ZELCHECK_CHECK_WORKER_H

// The option that starts zelcheck as a worker, followed by the handles of
// the two pipes (events out, commands in) and of the shared block
// (worker_shared.h) as hexadecimal numbers.
extern const char WorkerOption[];  // "--zelcheck-worker"

// Runs the worker over the two pipes until the supervisor says quit or is
// gone. Returns the process's exit code.
int RunWorker(const char *eventsHandle, const char *commandsHandle, const char *sharedHandle);

#endif
