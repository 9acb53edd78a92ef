// The watches on what the driver does to zelcheck's process, each on its
// own and each reporting through findings (contract_faults.h): the process
// state around the load, every call and the release (process_state.h),
// and the driver's own system calls, seen through its import table, which
// is pointed at zelcheck's wrappers once it has loaded: its heap blocks,
// handles, critical sections and threads (import_watch.cpp). The run calls
// the hooks below; nothing here prints.
#ifndef ZELCHECK_DRIVER_WATCH_H
#define ZELCHECK_DRIVER_WATCH_H

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "call_record.h"
#include "contract_faults.h"
#include "resource_growth.h"

struct DriverWatchOptions {
  bool Imports = true;        // point the driver's imports at the wrappers
  long FailAllocation = 0;    // --fail-alloc: the K-th heap allocation fails; 0: none
  bool FailLaterToo = false;  // and every one after it
};

// Before the library is loaded: the state it is loaded in.
void BeginLoadWatch();

// After the load: returns what the load (DllMain at attach) changed, set
// back, and with options.Imports the driver's imports pointed at the
// wrappers (library NULL: nothing to watch).
std::vector<ContractFault> EndLoadWatch(HMODULE library, const DriverWatchOptions &options);

// Around each guarded call of entry point entry: what the call changed of
// the process state (set back), critical sections it returned holding and
// what the wrappers saw during it go to NoteContractFault, at call.
void DriverCallStarting(int entry);
void DriverCallEnded(const CallRecord &call);

// The exception a wrapper raises to end a driver call that would end the
// process (ExitProcess, exit, TerminateProcess): the finding is noted at
// the call's end; the guard then stops the run.
enum : uint32_t { RefusedEndingCode = 0xE05A4501 };

// Around the release: what it changed, and what the driver still holds
// after it (heap blocks, handles, running threads), with the entry points
// that got them.
void BeginReleaseWatch();
std::vector<ContractFault> EndReleaseWatch();

// What the driver holds right now, for the leak check: bytes of heap
// blocks, threads it started that still run, and per count whether it is
// watched at all (its imports hold the functions).
struct DriverHoldings {
  bool HeapWatched = false, ThreadsWatched = false;
  int64_t HeapBytes = 0, Threads = 0;
};
DriverHoldings DriverHoldingsNow();

// Sets in sample the driver's own counts of holdings, and marks those
// counts counted in report (the first time).
void AddDriverHoldings(ResourceReport &report, ResourceSample &sample,
                       const DriverHoldings &holdings);

// Sets report's Holders: who got what the driver holds now ("39 blocks,
// 79,872 bytes, allocated by Zel_Connect").
void NoteDriverHolders(ResourceReport &report);

#endif
