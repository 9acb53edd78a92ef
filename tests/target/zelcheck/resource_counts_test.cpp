// The leak check's counts in process: the handle count is the number of
// handles open, checked against a count of our own (every value tried, far
// past any the process uses) with holes of every size among handles we
// opened, in the middle, at the bottom and at the top of the table, and as
// the table grows and shrinks; the count after a run stands for the next
// run's before.
#include <gtest/gtest.h>

#include <stdint.h>
#include <windows.h>

#include <vector>

#include "resource_counts.h"

namespace {

// Every value tried up to this, far above what these tests open.
enum { ValuesTried = 4 * 16384 };

int64_t HandlesByEveryValue() {
  int64_t open = 0;
  for (uintptr_t value = 4; value < ValuesTried; value += 4) {
    DWORD flags;
    open += GetHandleInformation((HANDLE)value, &flags) != 0;
  }
  return open;
}

int64_t CountedHandles() {
  ResourceSample sample = CountAfterRun();
  EXPECT_TRUE(sample.Counted[ResourceHandles]);
  return sample.Value[ResourceHandles];
}

std::vector<HANDLE> OpenEvents(int count) {
  std::vector<HANDLE> events;
  for (int i = 0; i < count; ++i) events.push_back(CreateEventA(NULL, FALSE, FALSE, NULL));
  return events;
}

void CloseEvents(std::vector<HANDLE> &events, size_t from, size_t to) {
  for (size_t i = from; i < to && i < events.size(); ++i)
    if (events[i] != NULL) {
      CloseHandle(events[i]);
      events[i] = NULL;
    }
}

class ResourceCounts : public testing::Test {
 protected:
  void SetUp() override { StartResourceCounting(Report); }
  ResourceReport Report;
};

TEST_F(ResourceCounts, CountsHandlesAndMemory) {
  EXPECT_TRUE(Report.Taken);
  EXPECT_TRUE(Report.Tracks[ResourceHandles].Counted);
  EXPECT_TRUE(Report.Tracks[ResourcePrivateBytes].Counted);
  EXPECT_EQ(CountedHandles(), HandlesByEveryValue());
}

struct Holes {
  const char *Name;
  int Opened;              // events opened
  size_t CloseFrom, CloseTo;  // then these closed (by their order of opening)
};

// Holes among 1,100 handles at most: one value, beyond the 16 the count
// once stopped at, wider than the handle table was, the bottom and the top.
const Holes HoleCases[] = {
    {"no hole", 91, 0, 0},
    {"a hole of one", 91, 40, 41},
    {"a hole of 20", 91, 40, 60},
    {"a hole of 200", 400, 100, 300},
    {"a hole of 1,000", 1100, 50, 1050},
    {"the first 90 closed", 91, 0, 90},
    {"the last 60 closed", 91, 31, 91},
};

TEST_F(ResourceCounts, CountsEveryOpenHandleAcrossHolesOfAnySize) {
  for (const Holes &holes : HoleCases) {
    SCOPED_TRACE(holes.Name);
    int64_t before = CountedHandles();
    std::vector<HANDLE> events = OpenEvents(holes.Opened);
    EXPECT_EQ(CountedHandles(), before + holes.Opened);
    CloseEvents(events, holes.CloseFrom, holes.CloseTo);
    int64_t left = holes.Opened - (int64_t)(holes.CloseTo - holes.CloseFrom);
    EXPECT_EQ(CountedHandles(), before + left);
    EXPECT_EQ(CountedHandles(), HandlesByEveryValue());
    CloseEvents(events, 0, events.size());
    EXPECT_EQ(CountedHandles(), before);
  }
}

// Handles closed and opened where the lowest free value stays: one above
// the last count's highest open, one among the values above it.
TEST_F(ResourceCounts, SeesChangesAboveTheLowestFreeValue) {
  int64_t before = CountedHandles();
  std::vector<HANDLE> events = OpenEvents(50);
  CloseEvents(events, 10, 30);
  EXPECT_EQ(CountedHandles(), before + 30);
  CloseEvents(events, 49, 50);  // the highest
  EXPECT_EQ(CountedHandles(), before + 29);
  CloseEvents(events, 35, 36);  // one in the middle above the hole
  EXPECT_EQ(CountedHandles(), before + 28);
  EXPECT_EQ(CountedHandles(), HandlesByEveryValue());
  CloseEvents(events, 0, events.size());
}

TEST_F(ResourceCounts, TheCountAfterARunIsTheNextRunsBefore) {
  ResourceSample after = CountAfterRun();
  ResourceSample before = CountBeforeRun();
  for (int kind : {ResourceHandles, ResourceGdiObjects, ResourceUserObjects}) {
    EXPECT_EQ(before.Counted[kind], after.Counted[kind]);
    EXPECT_EQ(before.Value[kind], after.Value[kind]);
  }
  EXPECT_TRUE(before.Counted[ResourcePrivateBytes]);  // counted again
}

}  // namespace
