/*
 * Keeps the account of what was taken and not yet given back. A take enters the value in Held, a
 * give-back moves it to the ring Given, and the report functions sum up what remains by entry
 * point. HeldSize changes in step with Held.
 */
#include "watch_ledger.h"

#include <stdio.h>

#include "resource_growth.h"

void NoteTaken(WatchLedger &ledger, uintptr_t value, uint64_t size, const char *entry) {
  HeldItem &item = ledger.Held[value];
  // Must come before item.Size is overwritten. A new item has size 0; for 100 retaken as 40 the
  // unsigned difference wraps, yet the sum still drops by 60.
  ledger.HeldSize += size - item.Size;  // a value got twice is held once
  item.Size = size;
  item.Entry = entry;
}

GiveBackOutcome NoteGivenBack(WatchLedger &ledger, uintptr_t value) {
  auto held = ledger.Held.find(value);
  // Held is asked first, so a value taken anew counts as held even while the ring still has it.
  if (held == ledger.Held.end()) return GivenBack(ledger, value) ? GaveBackAgain : GaveBackUnknown;
  ledger.HeldSize -= held->second.Size;
  ledger.Held.erase(held);
  ReserveLedger(ledger);
  ledger.Given[ledger.NextGiven] = value;
  // Once the ring is full, the oldest value is overwritten.
  ledger.NextGiven = (ledger.NextGiven + 1) % MaxGivenBack;
  return GaveBackHeld;
}

void ReserveLedger(WatchLedger &ledger) {
  if (ledger.Given.empty()) ledger.Given.assign(MaxGivenBack, 0);
}

bool Holds(const WatchLedger &ledger, uintptr_t value) { return ledger.Held.count(value) != 0; }

bool GivenBack(const WatchLedger &ledger, uintptr_t value) {
  // 0 marks an unused slot and would otherwise match.
  if (value == 0) return false;
  for (uintptr_t given : ledger.Given)
    if (given == value) return true;
  return false;
}

std::vector<HeldByEntry> HeldByEntryPoint(const WatchLedger &ledger) {
  std::vector<HeldByEntry> held;
  for (const auto &item : ledger.Held) {
    // Kept in the order of the names: the place of this one, or where it goes.
    size_t at = 0;
    while (at < held.size() && held[at].Entry < item.second.Entry) ++at;
    if (at == held.size() || held[at].Entry != item.second.Entry) {
      held.insert(held.begin() + at, HeldByEntry());
      held[at].Entry = item.second.Entry;
    }
    ++held[at].Count;
    held[at].Size += item.second.Size;
  }
  return held;
}

std::string HeldText(const std::vector<HeldByEntry> &held, const char *one, const char *many,
                     bool bytes, const char *verb) {
  std::string text;
  for (size_t i = 0; i < held.size(); ++i) {
    const HeldByEntry &entry = held[i];
    std::string size = bytes ? ", " + GroupedDigits((int64_t)entry.Size) +
                                   (entry.Size == 1 ? " byte" : " bytes")
                             : "";
    char part[200];
    // Only the first part carries the verb: "2 handles, opened by A; 1 handle, by B".
    snprintf(part, sizeof part, "%s%d %s%s, %s%s %s", i > 0 ? "; " : "", entry.Count,
             entry.Count == 1 ? one : many, size.c_str(), i == 0 ? verb : "",
             i == 0 ? " by" : "by", entry.Entry.c_str());
    text += part;
  }
  return text;
}
