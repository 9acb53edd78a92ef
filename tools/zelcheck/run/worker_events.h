// The stream between zelcheck and its worker process: the worker loads the
// driver and makes the calls, and tells each step as it happens; zelcheck
// (the supervisor) sends the commands and rebuilds its report from what it
// hears. A stream of zelcheck's own: a header line with its version, then
// messages of one kind byte, a 32-bit length (low byte first) and that
// many bytes of fields. Every length is bounded and checked as it is read:
// a message that does not parse is the worker's end, never zelcheck's.
#ifndef ZELCHECK_WORKER_EVENTS_H
#define ZELCHECK_WORKER_EVENTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "check_report.h"

// The header the worker writes first.
extern const char WorkerStreamHeader[];  // "zelcheck worker events 2\n"

// The most bytes one message may hold.
enum { MaxEventBytes = 4 << 20 };

enum EventKind {
  // Worker to supervisor.
  EventLoadStarted = 1,   // the library is about to be loaded (DllMain at attach)
  EventBound,             // BoundEvent: the library and its entry points
  EventCountingStarted,   // ResourceReport: how each count is taken
  EventCallStarted,       // CallRecord, as entered
  EventCallEnded,         // CallRecord, complete; then the findings made since the last
  EventLine,              // a report line
  EventRunEnded,          // RunEndEvent
  EventAnswered,          // AnswerEvent: the shutdown question
  EventReleaseStarted,    // FreeLibrary is about to be called (DllMain at detach)
  EventReleased,          // ReleasedEvent
  EventCrashed,           // DriverException, Place ExceptionInCall or after the release
  EventGoodbye,           // the worker is about to end of itself
  EventLibraryFreed,      // FreeLibrary has returned: what crashes now crashes after it
  // Supervisor to worker.
  CommandBind = 64,       // BindCommand
  CommandCount,           // start the leak check's counting
  CommandRun,             // RunCommand
  CommandAsk,             // ask the shutdown question
  CommandRelease,         // release the library
  CommandQuit             // end the worker
};

struct BoundEvent {
  BindingReport Binding;
  DriverException Raised;        // by DllMain at load
  int64_t Microseconds = 0;      // the load and the look-up
  bool Guarded = false;          // the guards installed (guarded memory had)
  uint32_t PatternSeed = 0;      // the fill patterns' seed, when guarded
  std::vector<ContractFault> Findings;  // what the load did to the process
};

// The release: an exception DllMain raised at detach, and what the release
// did to the process or left behind.
struct ReleasedEvent {
  DriverException Raised;
  std::vector<ContractFault> Findings;
};

struct BindCommand {
  std::string DriverPath;        // --dll; empty: by name
  bool CheckContract = true;
  uint16_t StartAddress = 0;
  uint32_t Seed = 0;             // the fill patterns' seed
  bool WatchImports = true;      // the driver's imports pointed at the watches
  long FailAllocation = 0;       // --fail-alloc K; 0: none
  bool FailLaterToo = false;     // K+
};

struct RunCommand {
  int Run = 0;
  int Unit = 0;                  // RequestedUnit
  bool Counting = false;         // count the resources around it
  bool Live = false;             // shown as it goes: each call's start sent at once
};

struct RunEndEvent {
  bool Faulted = false;
  DriverException Raised;
  std::vector<ContractFault> Findings;  // since the last call's end
  int64_t Microseconds = 0;
  int UnitAddress = 0;
  ResourceSample Before, After;  // with Counting
  std::string Holders[AllResourceKinds];  // who got what the driver holds, with Counting
};

struct AnswerEvent {
  bool Answered = false;
  int16_t InUse = 0;
  std::vector<ContractFault> Findings;
  DriverException Raised;
};

// One message: its kind and its fields, still packed.
struct WorkerEvent {
  int Kind = 0;
  std::string Bytes;
};

// Appends a message of kind with fields bytes to stream.
void AppendEvent(std::string &stream, int kind, const std::string &bytes);

// The fields of each kind of message, packed and unpacked. Unpacking
// returns false for fields that are cut, too long or left over.
std::string PackBound(const BoundEvent &event);
bool UnpackBound(const std::string &bytes, BoundEvent &event);
std::string PackCall(const CallRecord &call, const std::vector<ContractFault> &findings);
bool UnpackCall(const std::string &bytes, CallRecord &call, std::vector<ContractFault> &findings);
std::string PackRunEnd(const RunEndEvent &event);
bool UnpackRunEnd(const std::string &bytes, RunEndEvent &event);
std::string PackAnswer(const AnswerEvent &event);
bool UnpackAnswer(const std::string &bytes, AnswerEvent &event);
std::string PackReleased(const ReleasedEvent &event);
bool UnpackReleased(const std::string &bytes, ReleasedEvent &event);
std::string PackException(const DriverException &raised);
bool UnpackException(const std::string &bytes, DriverException &raised);
// The whole message of kind with raised's fields, put into buffer without
// allocating; returns its length, 0 when it does not fit.
size_t PackEventInto(int kind, const DriverException &raised, char *buffer, size_t size);
std::string PackResources(const ResourceReport &report);
bool UnpackResources(const std::string &bytes, ResourceReport &report);
std::string PackBind(const BindCommand &command);
bool UnpackBind(const std::string &bytes, BindCommand &command);
std::string PackRun(const RunCommand &command);
bool UnpackRun(const std::string &bytes, RunCommand &command);

enum StreamStatus { StreamEvent, StreamNeedMore, StreamMalformed };

// Reads the next message of stream from at (past the header, which
// ReadStreamHeader checks): StreamEvent with at moved past it, StreamNeedMore
// when it is not yet whole, StreamMalformed with why when it cannot be one.
StreamStatus NextEvent(const std::string &stream, size_t &at, WorkerEvent &event,
                       std::string &why);

// Checks the header at the start of stream: StreamEvent with at past it.
StreamStatus ReadStreamHeader(const std::string &stream, size_t &at, std::string &why);

#endif
