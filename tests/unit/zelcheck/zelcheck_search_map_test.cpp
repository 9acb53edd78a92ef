// The search map worked out from a run's call records, over the scripted
// driver: every address tried with its handle and init status, and the
// unit table Zel_Init left; a call that did not return, or that stopped the
// run, counts for nothing.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "call_record.h"
#include "driver/driver_table.h"
#include "fake_driver.h"
#include "search_map.h"
#include "test/card_search.h"
#include "test/test_run.h"
#include "text_report.h"

namespace {

// The run's calls as the guard records them on the target: what each
// pointer argument pointed to on entry and on return (on the host the
// argument words cannot hold the pointers, so they stay 0).
std::vector<CallRecord> Calls;

template <class Argument>
const void *PointerOf(Argument argument) {
  if constexpr (std::is_pointer<Argument>::value) return argument;
  return nullptr;
}

std::vector<uint8_t> BytesAt(const void *address, int entry, int argument) {
  int bytes = ArgumentPointeeBytes(EntryArguments[entry].Arguments[argument].Kind);
  if (address == nullptr || bytes == 0) return {};
  std::vector<uint8_t> copy(bytes);
  memcpy(copy.data(), address, bytes);
  return copy;
}

template <int Index, class Shape>
struct Recorder;

template <int Index, class Result, class... Arguments>
struct Recorder<Index, Result(Arguments...)> {
  static inline Result(ZELAPI *Next)(Arguments...) = nullptr;
  static Result ZELAPI Call(Arguments... arguments) {
    const void *pointers[] = {PointerOf(arguments)..., nullptr};
    CallRecord call;
    call.Run = 1;
    call.Number = (int)Calls.size() + 1;
    call.Entry = Index;
    for (size_t i = 0; i < sizeof...(Arguments); ++i)
      call.Before[i] = BytesAt(pointers[i], Index, (int)i);
    Result result = Next(arguments...);
    for (size_t i = 0; i < sizeof...(Arguments); ++i)
      call.After[i] = BytesAt(pointers[i], Index, (int)i);
    call.Returned = true;
    call.Result = (uint32_t)result;
    Calls.push_back(call);
    return result;
  }
};

// Puts a recorder in front of every entry point of the fake driver.
void RecordEveryCall() {
#define ZEL_RECORD(name, result, parameters)                       \
  Recorder<name##Index, name##Shape>::Next = DriverTable.name; \
  DriverTable.name = &Recorder<name##Index, name##Shape>::Call;
  ZEL_ENTRY_POINTS(ZEL_RECORD)
#undef ZEL_RECORD
  Calls.clear();
}

// Runs the program's sequence over the fake driver with script, from
// start, and returns its calls.
std::vector<CallRecord> RecordedRun(const FakeScript &script, uint16_t start) {
  InstallFakeDriver(script);
  RecordEveryCall();
  StartAddress = start;
  RunDriverSequence(ReportDevice());
  StartAddress = 0xC800;
  return Calls;
}

std::string ShowAttempts(const SearchRecord &record) {
  std::string text;
  for (const SearchAttempt &a : record.Attempts)
    text += Hex4(a.Address) + ":" + std::to_string(a.Handle) +
            (a.Initialised ? "/" + std::to_string(a.InitStatus) : "") + " ";
  return text;
}

struct SearchCase {
  uint16_t Start;
  int CardAt;
  int16_t Handle;
  bool TouchTable;
  const char *Attempts;  // address:handle/init status
  bool TableSeen;
  const char *Online;
  bool Found;  // the card was found: a Zel_Init gave status 0
  const char *Reason;
};

TEST(SearchMap, EveryAddressHandleAndStatusFromTheCalls) {
  const SearchCase cases[] = {
      {0xC800, 0xC800, 1, true, "C800:1/0 ", true, "3-50", true, "found at once"},
      {0xC800, 0xCA00, 7, true, "C800:7/1 C900:7/1 CA00:7/0 ", true, "3-50", true,
       "two misses first, the driver's handle"},
      {0xC800, 0xC800, -1, true, "C800:-1 ", false, "none", false, "no connection: no Zel_Init"},
      {0xDF00, -1, 1, true, "DF00:1/1 ", true, "1-50", false,
       "last address, no card: the table as the failed Zel_Init left it"},
      {0xC850, 0xCA50, 1, false, "C850:1/1 C950:1/1 CA50:1/0 ", true, "1-50", true,
       "start off the page; a driver that leaves the table alone"},
  };
  for (const SearchCase &c : cases) {
    FakeScript script;
    script.CardAt = c.CardAt;
    script.ConnectHandle = c.Handle;
    script.TouchOnlineTable = c.TouchTable;
    SearchRecord record = SearchFromCalls(RecordedRun(script, c.Start), false);
    EXPECT_EQ(c.Attempts, ShowAttempts(record)) << c.Reason;
    EXPECT_EQ(c.TableSeen, record.TableSeen) << c.Reason;
    // A whole run: a Zel_Init was called exactly when one left the table.
    EXPECT_EQ(c.TableSeen, record.InitEntered) << c.Reason;
    EXPECT_EQ(c.Online, UnitRanges(OnlineUnits(record))) << c.Reason;
    EXPECT_EQ(c.Found, CardFound(record)) << c.Reason;
  }
}

struct CutCase {
  size_t Calls;       // the run's first calls kept
  bool LastReturned;  // false: the last one kept is still in the driver
  bool LastStopped;   // a contract fault ended the run in the last one
  const char *Attempts;
  bool TableSeen;
  bool InitEntered;   // a Zel_Init was called, whether or not it completed
  const char *Online;
  bool Found;
  const char *Reason;
};

// The card at C900: Zel_Connect C800, Zel_Init (status 1), Zel_Disconnect,
// Zel_Connect C900, Zel_Init (status 0, units 1 and 2 cleared), Zel_Tx, ...
TEST(SearchMap, ACallThatDidNotReturnOrStoppedTheRunCountsForNothing) {
  FakeScript script;
  script.CardAt = 0xC900;
  const std::vector<CallRecord> run = RecordedRun(script, 0xC800);
  ASSERT_GE(run.size(), 6u);
  ASSERT_EQ(Zel_InitIndex, run[4].Entry);
  const CutCase cases[] = {
      {run.size(), true, false, "C800:1/1 C900:1/0 ", true, true, "3-50", true, "the whole run"},
      {6, true, true, "C800:1/1 C900:1/0 ", true, true, "3-50", true,
       "a fault stopped the run in Zel_Tx, after the search"},
      {5, true, true, "C800:1/1 C900:1 ", true, true, "1-50", false,
       "a fault stopped the run in the Zel_Init that found the card"},
      {5, false, false, "C800:1/1 C900:1 ", true, true, "1-50", false,
       "the Zel_Init that would find the card has not returned"},
      {4, false, false, "C800:1/1 ", true, true, "1-50", false, "Zel_Connect has not returned"},
      {1, true, true, "", false, false, "none", false, "the first Zel_Connect stopped the run"},
      {0, true, false, "", false, false, "none", false, "no call at all"},
  };
  for (const CutCase &c : cases) {
    std::vector<CallRecord> calls(run.begin(), run.begin() + c.Calls);
    if (!c.LastReturned) {
      calls.back().Returned = false;
      for (std::vector<uint8_t> &after : calls.back().After) after.clear();
    }
    SearchRecord record = SearchFromCalls(calls, c.LastStopped);
    EXPECT_EQ(c.Attempts, ShowAttempts(record)) << c.Reason;
    EXPECT_EQ(c.TableSeen, record.TableSeen) << c.Reason;
    EXPECT_EQ(c.InitEntered, record.InitEntered) << c.Reason;
    EXPECT_EQ(c.Online, UnitRanges(OnlineUnits(record))) << c.Reason;
    EXPECT_EQ(c.Found, CardFound(record)) << c.Reason;
  }
}

}  // namespace
