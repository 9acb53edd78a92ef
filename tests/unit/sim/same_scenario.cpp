/*
 * Decides whether two scripted cards are equal by walking both side by side, without changing
 * either. SameScenario compares plain fields with == and hands maps, lists, crashes and floats to
 * the helpers, and it calls itself for the cards of later runs. The helpers check sizes before
 * they walk a container, so the second one is never read past its end. Each field is named by
 * hand: one added to the scenario types but not here would let two different cards pass as equal.
 */
#include "same_scenario.h"

#include <cstring>

namespace {

bool SameOnline(const SimOnlineAction &a, const SimOnlineAction &b) {
  return a.Mode == b.Mode && a.Units == b.Units && a.Table == b.Table;
}

bool SameAddresses(const std::map<uint16_t, SimAddressAnswer> &a,
                   const std::map<uint16_t, SimAddressAnswer> &b) {
  if (a.size() != b.size()) return false;
  // A std::map iterates in key order, so equal maps meet the same address at each step, whatever
  // order the answers were added in.
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    // Presence of Online is compared before its content. Once both sides agree, testing x alone is
    // enough to dereference both, and two absent answers count as equal.
    if (x->first != y->first || x->second.Handle != y->second.Handle ||
        x->second.InitStatus != y->second.InitStatus ||
        x->second.Online.has_value() != y->second.Online.has_value() ||
        (x->second.Online && !SameOnline(*x->second.Online, *y->second.Online)))
      return false;
  }
  return true;
}

// Order counts: the same sets in another sequence are different.
bool SameSets(const std::vector<SimNumericSet> &x, const std::vector<SimNumericSet> &y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].ValueBits != y[i].ValueBits || x[i].Signals != y[i].Signals) return false;
  return true;
}

// Serves both the fault writes and the fault reads, which share one element type. The lists must
// agree in order as well as content.
bool SamePlaces(const std::vector<SimFaultWrite> &a, const std::vector<SimFaultWrite> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Entry != b[i].Entry || a[i].Argument != b[i].Argument ||
        a[i].Offset != b[i].Offset)
      return false;
  return true;
}

bool SameFaults(const SimScenario &a, const SimScenario &b) {
  if (!SamePlaces(a.FaultWrites, b.FaultWrites) || !SamePlaces(a.FaultReads, b.FaultReads) ||
      a.StateFaults.size() != b.StateFaults.size())
    return false;
  // Runs only after the sizes were found equal above, so b's list can be indexed with a's count.
  for (size_t i = 0; i < a.StateFaults.size(); ++i)
    if (a.StateFaults[i].Entry != b.StateFaults[i].Entry ||
        a.StateFaults[i].Breaks != b.StateFaults[i].Breaks)
      return false;
  return true;
}

bool SameCrash(const SimCrash &a, const SimCrash &b) {
  return a.Kind == b.Kind && a.Code == b.Code && a.Entry == b.Entry && a.Call == b.Call;
}

// Floats compared by their bits, so -0 and 0 differ and a NaN is itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool SameScenario(const SimScenario &a, const SimScenario &b) {
  // The numbers say which runs have a card and the cards are matched by position, so both must
  // agree. The size check also makes b.RunCards[i] valid in the loop.
  bool sameRuns = a.RunNumbers == b.RunNumbers && a.RunCards.size() == b.RunCards.size();
  // Stops at the first run that differs. Each run card is compared as a whole scenario, its own
  // run cards included; the recursion ends at a card that has none.
  for (size_t i = 0; sameRuns && i < a.RunCards.size(); ++i)
    sameRuns = SameScenario(a.RunCards[i], b.RunCards[i]);
  return a.CardAddress == b.CardAddress && a.InitStatus == b.InitStatus &&
         a.InitStatusElsewhere == b.InitStatusElsewhere &&
         a.ConnectFailsEverywhere == b.ConnectFailsEverywhere &&
         a.ConnectFailAddresses == b.ConnectFailAddresses &&
         a.Handle == b.Handle && a.FailedHandle == b.FailedHandle &&
         a.OnlineMode == b.OnlineMode && a.OnlineUnits == b.OnlineUnits &&
         a.OnlineTable == b.OnlineTable && SameAddresses(a.Addresses, b.Addresses) &&
         a.TxStatus == b.TxStatus && a.TxCommand == b.TxCommand &&
         a.TxLength == b.TxLength && a.Stream3Status == b.Stream3Status &&
         a.Stream0Status == b.Stream0Status &&
         a.OtherStreamStatus == b.OtherStreamStatus &&
         a.StringBytes == b.StringBytes && a.StringStatus == b.StringStatus &&
         a.NumericStatus == b.NumericStatus && SameSets(a.NumericSets, b.NumericSets) &&
         a.NumericX87Control == b.NumericX87Control &&
         a.VersionBytes == b.VersionBytes && a.CardInUse == b.CardInUse &&
         a.DelayMs == b.DelayMs && a.StopAfter == b.StopAfter &&
         a.DeadStatus == b.DeadStatus && a.EntryDelayMs == b.EntryDelayMs && sameRuns &&
         SameFaults(a, b) && a.HangEntry == b.HangEntry && a.HangCall == b.HangCall &&
         a.WritePastBytes == b.WritePastBytes && SameBits(a.ValuesPerRun, b.ValuesPerRun) &&
         SameBits(a.ValuesPerUnit, b.ValuesPerUnit) && a.LeakHandles == b.LeakHandles &&
         a.LeakMemoryBytes == b.LeakMemoryBytes && SameCrash(a.Crash, b.Crash) &&
         SameCrash(a.CrashAttach, b.CrashAttach) && SameCrash(a.CrashDetach, b.CrashDetach) &&
         a.AttachFails == b.AttachFails && a.LeakThreads == b.LeakThreads &&
         a.JoinedThreads == b.JoinedThreads && a.AttachX87Control == b.AttachX87Control &&
         a.AttachMxcsr == b.AttachMxcsr && a.ChangeDirectoryEntry == b.ChangeDirectoryEntry &&
         a.SetsErrorModeEntry == b.SetsErrorModeEntry &&
         a.DoubleFreeEntry == b.DoubleFreeEntry && a.CloseTwiceEntry == b.CloseTwiceEntry &&
         a.HoldLockEntry == b.HoldLockEntry && a.ExitsProcessEntry == b.ExitsProcessEntry &&
         a.MessageBoxEntry == b.MessageBoxEntry;
}
