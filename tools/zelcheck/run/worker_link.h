// The supervisor's end of the worker: the process started, its commands
// sent, its messages read as they come, and its end: the exit code, or its
// ending by the supervisor. A thread of the supervisor's watches the
// deadline of every read and ends the worker when it passes, which ends
// the read: the clock costs no call of the system per message.
#ifndef ZELCHECK_WORKER_LINK_H
#define ZELCHECK_WORKER_LINK_H

#include <stdint.h>

#include <string>

#include "worker_events.h"

// Starts zelcheck's own program as the worker; a driver call may take
// timeoutMilliseconds (0: for ever). Returns false, with the system's
// reason in why, when it cannot be started.
bool StartWorker(int timeoutMilliseconds, std::string &why);

// Sends a command; a worker that is gone is found by the next read.
void SendCommand(int kind, const std::string &bytes);

enum LinkResult {
  LinkEvent,      // event is the next message
  LinkTimedOut,   // nothing came before the deadline
  LinkEnded,      // the stream ended (why says so when in a message)
  LinkMalformed   // what came is no message of the stream (why)
};

// Waits for the next message until deadline (GetTickCount's; with
// forever, without one).
LinkResult NextWorkerMessage(WorkerEvent &event, uint32_t deadline, bool forever,
                             std::string &why);

// Waits a moment for the worker's end and returns true with its exit code
// when it has ended; false when it is still running (it is then ended).
bool WorkerExitCode(uint32_t &code);

// Ends the worker at once (a hang, a stream that makes no sense, or the
// supervisor's own end) and waits for it to be gone.
void EndWorker();

// Ends the thread that watches the deadlines and waits for it: before the
// supervisor's own end, which under Wine may otherwise kill the process
// outright (its exit code lost) while another of its threads is still up.
void StopWatch();

#endif
