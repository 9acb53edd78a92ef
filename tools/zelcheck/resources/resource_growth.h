// The leak check across runs: what the process holds (its handles, its
// private memory, its GDI and USER objects) counted right before and right
// after each run, and the rule that tells a steady growth per run, a
// contract fault of its own kind, from noise.
#ifndef ZELCHECK_RESOURCE_GROWTH_H
#define ZELCHECK_RESOURCE_GROWTH_H

#include <stdint.h>

#include <string>
#include <vector>

#include "contract_faults.h"

enum ResourceKind {
  ResourceHandles,
  ResourcePrivateBytes,
  ResourceGdiObjects,
  ResourceUserObjects,
  ResourceKindCount,
  // What the driver itself holds, as the watch of its imports sees it:
  // judged as the process's counts are, never shown among them.
  ResourceDriverHeap = ResourceKindCount,  // bytes of its heap blocks
  ResourceDriverThreads,                   // threads it started that still run
  AllResourceKinds
};

struct ResourceSample {
  bool Counted[AllResourceKinds] = {};
  int64_t Value[AllResourceKinds] = {};
};

// One count over the runs. Only what changes within a run is judged: what
// zelcheck itself keeps between runs never counts.
struct ResourceTrack {
  bool Counted = false;   // this system keeps the count
  std::string Source;     // how it is counted, or why it is not
  int Runs = 0;           // runs counted before and after
  int FirstRun = 0, LastRun = 0;
  int64_t BeforeFirst = 0, AfterFirst = 0, AfterLast = 0;
  // The runs after the first counted one (which may set things up for
  // good): how many, how many ended higher than they began, and what they
  // gained within themselves, net.
  int LaterRuns = 0;
  int GrewRuns = 0;
  int64_t Growth = 0;
  int LastGrew = 0;  // the last run that grew
};

struct ResourceReport {
  bool Taken = false;  // counted around every run
  ResourceTrack Tracks[AllResourceKinds];
  // Who got what the driver holds at the end ("allocated by Zel_Connect
  // (39 blocks)"), for the driver's own counts; empty: not known.
  std::string Holders[AllResourceKinds];
};

// Returns true when the count of kind is judged for growth: the process's
// private memory is not while the driver's heap is watched, since the
// driver's own blocks are counted exactly there and the process's pages
// move with what the system does for it (a thread's stack, a page of a
// heap); it is then judged only for growth in most runs.
bool PrivateMemoryJudgedLoosely(const ResourceReport &report);

// Returns true when the count of kind grew as the rule names: steadily
// (GrewSteadily), and for private memory judged loosely in most runs and
// not explained by the driver's heap or its threads (their stacks).
bool GrowthFound(const ResourceReport &report, int kind);

// Returns the count's name: "handles", "private memory", "GDI objects",
// "USER objects", "the driver's heap blocks", "threads the driver started".
const char *ResourceName(int kind);

// Returns value with a comma between each three digits, and for private
// memory " bytes" after it: "9,609,216 bytes", "28".
std::string ResourceAmount(int kind, int64_t value);
std::string GroupedDigits(int64_t value);

// Adds a run's counts before and after it to report's tracks.
void NoteRunResources(ResourceReport &report, int run, const ResourceSample &before,
                      const ResourceSample &after);

// Returns true when track grew steadily per run. The rule, over the runs
// after the first (run 1 may set things up once for good), at least two of
// them: the count grew within at least two of them and within at least one
// in eight; within at least one of their last quarter (growth that stops
// is setting up, not leaking); and it gained more within them than it
// lost. Under Wine, a driver that leaks nothing moves no count within a
// run from run 2 on but for one page (4 KiB) of private memory in a few
// thousand runs.
bool GrewSteadily(const ResourceTrack &track);

// Returns a ContractResourceGrowth fault for each count that grew steadily:
// "handles grew within 39 of the 39 runs after run 1, by 78 in all, 2 a
// run: 28 after run 1, 106 after run 40".
std::vector<ContractFault> ResourceFindings(const ResourceReport &report);

#endif
