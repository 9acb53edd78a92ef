// The watches' portable pieces: the ledger that tells a second free or
// close from a first and says who holds what, the process state compared
// around a load or a call, and the leak rule once the driver's own heap
// and threads are counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_state.h"
#include "resource_growth.h"
#include "watch_ledger.h"

namespace {

// Walks one value through its life: held, given back once, given back twice, then taken again. The
// steps depend on one another, so their order must stay.
TEST(WatchLedger, TellsASecondGiveBackFromAFirstAndFromOneNeverSeen) {
  WatchLedger ledger;
  NoteTaken(ledger, 0x1000, 64, "Zel_Connect");
  EXPECT_TRUE(Holds(ledger, 0x1000));
  EXPECT_EQ(64u, ledger.HeldSize);
  EXPECT_EQ(GaveBackHeld, NoteGivenBack(ledger, 0x1000));
  EXPECT_EQ(GaveBackAgain, NoteGivenBack(ledger, 0x1000));
  // A value the ledger never saw may have been taken earlier by rightful means, so it must be told
  // apart from a second give-back.
  EXPECT_EQ(GaveBackUnknown, NoteGivenBack(ledger, 0x2000)) << "got before the watch began";
  // Checked after all three calls: neither the repeated nor the unknown give-back may subtract
  // from the size, which would wrap below zero or go wrong.
  EXPECT_EQ(0u, ledger.HeldSize);
  // Got again at the same address: given back once more is a first time.
  NoteTaken(ledger, 0x1000, 16, "Zel_Init");
  // Taking the value again must clear its given-back mark. If the mark stayed, an address the heap
  // reuses would be told as a double free.
  EXPECT_EQ(GaveBackHeld, NoteGivenBack(ledger, 0x1000));
}

// The memory of given-back values is bounded, so a long soak cannot make it grow. The price is
// that a very late second give-back reads as unknown.
TEST(WatchLedger, RemembersTheLastGivenBackOnly) {
  WatchLedger ledger;
  // Makes one give-back more than the ledger keeps, so the first value, 8, falls out and 16
  // becomes the oldest one remembered. Counting from 1 keeps the value 0 out of it.
  for (uintptr_t value = 1; value <= MaxGivenBack + 1; ++value) {
    NoteTaken(ledger, value * 8, 1, "Zel_Tx");
    NoteGivenBack(ledger, value * 8);
  }
  EXPECT_EQ(GaveBackUnknown, NoteGivenBack(ledger, 8)) << "the oldest is forgotten";
  // This also shows that the unknown give-back just before took no place in the memory: had 8 been
  // recorded again, 16 would have been pushed out.
  EXPECT_EQ(GaveBackAgain, NoteGivenBack(ledger, 16));
  EXPECT_EQ(GaveBackAgain, NoteGivenBack(ledger, (MaxGivenBack + 1) * 8));
}

// The holdings are grouped by the entry point that took them. One grouped list then serves both
// wordings below, blocks with sizes and handles without.
TEST(WatchLedger, SaysWhoHoldsWhatPerEntryPoint) {
  WatchLedger ledger;
  NoteTaken(ledger, 0x10, 2048, "Zel_Connect");
  NoteTaken(ledger, 0x20, 2048, "Zel_Connect");
  NoteTaken(ledger, 0x30, 16, "Zel_Init");
  NoteTaken(ledger, 0x30, 24, "Zel_Init");  // the same value got twice is held once
  // The second take of 0x30 replaces its 16 bytes by 24 and does not add to them: 2048 + 2048 +
  // 24. Adding would give 4,136.
  EXPECT_EQ(4096u + 24u, ledger.HeldSize);
  std::vector<HeldByEntry> held = HeldByEntryPoint(ledger);
  ASSERT_EQ(2u, held.size());
  EXPECT_EQ("2 blocks, 4,096 bytes, allocated by Zel_Connect; 1 block, 24 bytes, by Zel_Init",
            HeldText(held, "block", "blocks", true, "allocated"));
  // The fourth argument drops the byte counts, which mean nothing for handles. The verb stands in
  // the first part alone and is understood in the next.
  EXPECT_EQ("2 handles, opened by Zel_Connect; 1 handle, by Zel_Init",
            HeldText(held, "handle", "handles", false, "opened"));
  // No holdings give an empty text, not "0 blocks", so a caller can append it without a special
  // case.
  EXPECT_EQ("", HeldText({}, "block", "blocks", true, "allocated"));
}

// The baseline that both sides of a comparison start from. 0x027F masks every x87 exception at
// 53-bit precision; 0x1F80 masks every SSE exception with no flag raised.
ProcessState State() {
  ProcessState state;
  state.FloatRead = true;
  state.ControlWord = 0x027F;
  state.HasMxcsr = true;
  state.Mxcsr = 0x1F80;
  state.Directory = "C:\\work";
  state.ErrorMode = 0;
  state.Threads = 3;
  return state;
}

// Change is a plain function pointer, which the rows' lambdas convert to because they capture
// nothing. It edits the after state in place.
struct StateCase {
  const char *Reason;
  void (*Change)(ProcessState &after);
  ContractKind Kind;  // ContractConvention: no finding
  const char *Message;
};

// The control word row, traced: in 0x1372 bits 0, 2 and 3 are clear, which unmasks invalid
// operation, zero divide and overflow; bits 8 and 9 are both set, for 64-bit precision; bit 12 is
// infinity control. The MXCSR row adds bit 15 (flush-to-zero) and bit 6 (denormals-are-zero) to
// 0x1F80.
TEST(ProcessStateChanges, NamesEachPartThatChangedAndNothingElse) {
  const StateCase cases[] = {
      {"nothing changed", [](ProcessState &) {}, ContractConvention, ""},
      {"exceptions unmasked", [](ProcessState &s) { s.ControlWord = 0x1372; },
       ContractControlWord,
       "DllMain changed the x87 control word from 0x027F to 0x1372 (precision 53-bit, now "
       "64-bit; unmasked: invalid operation, zero divide, overflow; infinity control set); "
       "zelcheck set it back"},
      {"flush-to-zero and denormals-are-zero", [](ProcessState &s) { s.Mxcsr = 0x9FC0; },
       ContractMxcsr,
       "DllMain changed MXCSR from 0x1F80 to 0x9FC0 (flush-to-zero set; denormals-are-zero "
       "set); zelcheck set it back"},
      {"only MXCSR's exception flags: any floating-point work sets them",
       [](ProcessState &s) { s.Mxcsr = 0x1F81; }, ContractConvention, ""},
      {"the driver's folder made current", [](ProcessState &s) { s.Directory = "C:\\drv"; },
       ContractCurrentDirectory,
       "DllMain changed the current directory from C:\\work to C:\\drv: the caller's relative "
       "paths would now lead there; zelcheck set it back"},
      {"error boxes hidden", [](ProcessState &s) { s.ErrorMode = 0x8003; }, ContractErrorMode,
       "DllMain changed the process's error mode from 0 to SEM_FAILCRITICALERRORS | "
       "SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX: it decides what the user is shown of "
       "every error; zelcheck set it back"},
      {"a thread started", [](ProcessState &s) { s.Threads = 4; }, ContractLoadThreads,
       "DllMain left 1 thread more running (3 before, 4 after)"},
      {"two threads ended", [](ProcessState &s) { s.Threads = 1; }, ContractLoadThreads,
       "DllMain ended 2 threads (3 before, 1 after)"},
  };
  for (const StateCase &c : cases) {
    // A new baseline for each row, so one row's change cannot leak into the next.
    ProcessState after = State();
    c.Change(after);
    std::vector<ContractFault> found = StateChanges(State(), after, "DllMain");
    if (c.Kind == ContractConvention) {
      // front() would be undefined on an empty vector, but the streamed text is evaluated only
      // when the expectation fails, and then there is an element.
      EXPECT_TRUE(found.empty()) << c.Reason << ": " << found.front().Message;
      continue;
    }
    // ASSERT and not EXPECT, since the next lines index found[0]. Exactly one finding also means
    // that no untouched part was named.
    ASSERT_EQ(1u, found.size()) << c.Reason;
    EXPECT_EQ(c.Kind, found[0].Kind) << c.Reason;
    EXPECT_EQ(c.Message, found[0].Message) << c.Reason;
  }
}

// The control word really differs here, 0x027F against 0x1372, and must still be passed over. A
// thread count of -1 likewise means unknown: taken as a number it would read as 4 threads ended.
TEST(ProcessStateChanges, LeavesFloatingPointAloneWhereItWasNotRead) {
  ProcessState before = State(), after = State();
  before.FloatRead = after.FloatRead = false;  // a call: the guard checks these
  after.ControlWord = 0x1372;
  after.Threads = -1;  // not counted
  EXPECT_TRUE(StateChanges(before, after, "Zel_Init").empty());
}

// 0x12 is 0x02, which has a name, plus 0x10, which has none. The bits left over are printed as one
// hex number, so nothing set goes untold.
TEST(ProcessStateChanges, NamesAnUnknownErrorModeBitInHex) {
  EXPECT_EQ("0", ErrorModeText(0));
  EXPECT_EQ("SEM_NOGPFAULTERRORBOX | 0x0010", ErrorModeText(0x12));
}

// The leak rule with the driver's own counts: runs counts of private
// memory (a page in the runs that grow) and of the driver's heap bytes.
ResourceReport Report(int runs, int memoryEvery, int64_t heapPerRun, bool heapWatched) {
  ResourceReport report;
  report.Taken = true;
  // Both counts run on across the loop: what one run ends with is what the next begins with, so
  // the growth falls inside the runs and none between them.
  int64_t memory = 1 << 20, heap = 0;
  for (int run = 1; run <= runs; ++run) {
    ResourceSample before, after;
    before.Counted[ResourcePrivateBytes] = after.Counted[ResourcePrivateBytes] = true;
    before.Counted[ResourceDriverHeap] = after.Counted[ResourceDriverHeap] = heapWatched;
    // The before values are read ahead of the growth below and the after values behind it. Moving
    // either pair would hide the growth from the rule.
    before.Value[ResourcePrivateBytes] = memory;
    before.Value[ResourceDriverHeap] = heap;
    // The test for above zero comes first because it also guards the modulo: memoryEvery 0 means
    // memory that stays flat.
    if (memoryEvery > 0 && run % memoryEvery == 0) memory += 4096;
    heap += heapPerRun;
    after.Value[ResourcePrivateBytes] = memory;
    after.Value[ResourceDriverHeap] = heap;
    NoteRunResources(report, run, before, after);
  }
  // The tracks have flags of their own beside those of the samples, and the two are kept in step
  // for the heap through heapWatched.
  report.Tracks[ResourcePrivateBytes].Counted = true;
  report.Tracks[ResourceDriverHeap].Counted = heapWatched;
  return report;
}

// The same page growth gets a different verdict depending on the heap. With 500 runs and a page in
// every sixth, 83 runs grow: a leak if nothing more is known, but not once the heap is seen to be
// still. In the last row two runs of 2,048 bytes fill one 4,096-byte page, so the pages follow
// from the heap and are not named again.
TEST(DriverLeakRule, JudgesTheDriversHeapAndLeavesThePagesOfTheSystemAlone) {
  struct Case {
    const char *Reason;
    ResourceReport Report;
    bool Memory, Heap;
  } cases[] = {
      {"pages in one run of six, heap not watched: memory named as before",
       Report(500, 6, 0, false), true, false},
      {"pages in one run of six, heap watched and still: a thread's stack, not a leak",
       Report(500, 6, 0, true), false, false},
      {"pages in every run, heap watched and still: memory outside the heap",
       Report(100, 1, 0, true), true, false},
      {"2 KB of heap a run: the heap named, not the pages it takes",
       Report(100, 2, 2048, true), false, true},
  };
  for (const Case &c : cases) {
    // Both verdicts are checked in every row, so a leak put down to the wrong resource fails as
    // surely as a missed one.
    EXPECT_EQ(c.Memory, GrowthFound(c.Report, ResourcePrivateBytes)) << c.Reason;
    EXPECT_EQ(c.Heap, GrowthFound(c.Report, ResourceDriverHeap)) << c.Reason;
  }
}

// Run 1 is the starting point and not counted as growth. 40 runs of 2,048 bytes hold 81,920 at the
// end; less the 2,048 after run 1 that leaves 79,872, over 39 runs.
TEST(DriverLeakRule, NamesTheHeapInBytesWithWhoHoldsIt) {
  ResourceReport report = Report(40, 0, 2048, true);
  // The holders' text is given ready-made and must come out unchanged at the end of the message.
  report.Holders[ResourceDriverHeap] = "40 blocks, 81,920 bytes, allocated by Zel_Connect";
  std::vector<ContractFault> found = ResourceFindings(report);
  // Private memory is flat in this report, so the heap must be the sole finding. The index below
  // depends on it.
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ("the driver's heap blocks", found[0].Subject);
  EXPECT_EQ(
      "the driver's heap blocks grew within 39 of the 39 runs after run 1, by 79,872 bytes in "
      "all, 2,048 a run: 2,048 bytes after run 1, 81,920 after run 40; 40 blocks, 81,920 bytes, "
      "allocated by Zel_Connect",
      found[0].Message);
}

}  // namespace
