// What the import watch saw the driver take and give back: heap blocks,
// handles, threads, each with the entry point that got it, and the last
// values it gave back, so that a second free or close is told from a
// first. Portable: the Windows wrappers fill it, the tests drive it.
#ifndef ZELCHECK_WATCH_LEDGER_H
#define ZELCHECK_WATCH_LEDGER_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// The values given back that are remembered: enough to tell a second free
// or close soon after the first, in room taken once (a ring, searched only
// for a value the ledger does not hold), so that the ledger allocates
// nothing that stays from run to run.
enum { MaxGivenBack = 1024 };

struct HeldItem {
  uint64_t Size = 0;   // bytes of a block; 1 for a handle or a thread
  const char *Entry = "";  // the entry point whose call got it (a static name)
};

struct WatchLedger {
  std::map<uintptr_t, HeldItem> Held;
  uint64_t HeldSize = 0;                 // the sum of Held's sizes
  // The last values given back (0: none), MaxGivenBack of them once the
  // first is given back; ReserveLedger takes the room before the runs.
  std::vector<uintptr_t> Given;
  size_t NextGiven = 0;
};

enum GiveBackOutcome {
  GaveBackHeld,     // it held the value: now given back
  GaveBackAgain,    // it gave the value back before and the watch did not see
                    // it get the value again
  GaveBackUnknown   // the watch never saw it get the value
};

// Takes the ledger's room for what it gives back, once.
void ReserveLedger(WatchLedger &ledger);

// Notes that entry's call got value, size bytes (1 for a handle).
void NoteTaken(WatchLedger &ledger, uintptr_t value, uint64_t size, const char *entry);

// Notes value given back; returns what the ledger knew of it.
GiveBackOutcome NoteGivenBack(WatchLedger &ledger, uintptr_t value);

// Returns true when the ledger holds value; GivenBack: when value is among
// the last given back.
bool Holds(const WatchLedger &ledger, uintptr_t value);
bool GivenBack(const WatchLedger &ledger, uintptr_t value);

// What is held, per entry point that got it, in the order of the names.
struct HeldByEntry {
  std::string Entry;
  int Count = 0;
  uint64_t Size = 0;
};
std::vector<HeldByEntry> HeldByEntryPoint(const WatchLedger &ledger);

// Returns "2 blocks, 4,096 bytes, allocated by Zel_Connect; 1 block, 16
// bytes, by Zel_Init" (bytes false: "3 handles, opened by Zel_Connect").
// verb: "allocated", "opened", "started".
std::string HeldText(const std::vector<HeldByEntry> &held, const char *one, const char *many,
                     bool bytes, const char *verb);

#endif
