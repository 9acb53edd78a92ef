// Card search and unit discovery against the scripted driver.
#include <gtest/gtest.h>

#include <stdio.h>

#include "driver/driver_table.h"
#include "fake_driver.h"
#include "test/card_search.h"

namespace {

// The search and the choice of a unit work on globals: a test sets StartAddress, OnlineTable or
// RequestedUnit, calls the function, then reads CardAddress or UnitAddress. The globals outlive a
// test, so a test fills in the ones it depends on. Tests that reach the driver install a
// FakeScript first and compare the calls recorded in FakeCalls; most tests of the unit choice just
// fill the table and need no driver.
struct SearchCase {
  const char *why;
  uint16_t start;
  int cardAt;             // -1: Zel_Init never reports 0
  int16_t connectHandle;  // negative: no connection at all
  int found;
  int attempts;           // addresses tried
  unsigned lastTried;
};

// The attempts follow from steps of 0x100: C800 to DF00 is DF - C8 + 1 = 24 in hex page numbers,
// and D400 is the 13th. The start is tried before any limit applies, so E000 gets one attempt.
// FF00 steps to 0000, below the limit again, and so adds the 224 addresses up to DF00.
const SearchCase SearchCases[] = {
    {"card at the default start", 0xC800, 0xC800, 1, 1, 1, 0xC800},
    {"negative handle at the first address", 0xC800, 0xC800, -1, 0, 1, 0xC800},
    {"handle 0 is a connection", 0xC800, 0xC800, 0, 1, 1, 0xC800},
    {"card only at D400: twelve failures first", 0xC800, 0xD400, 1, 1, 13, 0xD400},
    {"no card from the default start: 24 addresses", 0xC800, -1, 1, 0, 24, 0xDF00},
    {"last address reached", 0xC800, 0xDF00, 1, 1, 24, 0xDF00},
    {"start DF00: one attempt", 0xDF00, -1, 1, 0, 1, 0xDF00},
    {"start E000: one attempt at the start itself", 0xE000, 0xE000, 1, 1, 1, 0xE000},
    {"start E000 without card: one attempt", 0xE000, -1, 1, 0, 1, 0xE000},
    {"start FEFF: one attempt", 0xFEFF, -1, 1, 0, 1, 0xFEFF},
    {"start FF00 wraps to 0000 and goes on", 0xFF00, -1, 1, 0, 1 + 224, 0xDF00},
    {"start FF00 finds a card after the wrap", 0xFF00, 0x0300, 1, 1, 5, 0x0300},
    {"start FFFF wraps to 00FF", 0xFFFF, -1, 1, 0, 1 + 223, 0xDEFF},
    {"start C850 keeps its offset", 0xC850, -1, 1, 0, 24, 0xDF50},
    {"start DEE0 reaches DFE0, the last address allowed", 0xDEE0, -1, 1, 0, 2, 0xDFE0},
    {"start 0000", 0x0000, -1, 1, 0, 224, 0xDF00},
};

TEST(FindAdaptorCard, TriesAddressesUpwardsFromTheStart) {
  for (const SearchCase &row : SearchCases) {
    FakeScript script;
    script.CardAt = row.cardAt;
    script.ConnectHandle = row.connectHandle;
    InstallFakeDriver(script);
    StartAddress = row.start;
    // The expected Zel_Init entries say table=all1, so the table must be filled again for each
    // row.
    for (int i = 0; i < ZelUnitCount; ++i) OnlineTable[i] = 1;

    int found = FindAdaptorCard();

    // Every address but the last is connected, initialised and disconnected;
    // the last is connected and, with a handle, initialised.
    std::vector<std::string> expected;
    uint16_t address = row.start;
    // The cast to 16 bits makes the expected address wrap just as the rows say, FF00 + 100 giving
    // 0000.
    for (int i = 0; i < row.attempts; ++i, address = (uint16_t)(address + 0x100)) {
      char connect[32];
      snprintf(connect, sizeof connect, "Zel_Connect %04X", address);
      expected.push_back(connect);
      // A negative handle ends the whole search at the connect, with no Zel_Init and nothing to
      // disconnect.
      if (row.connectHandle < 0) break;
      std::string handle = std::to_string(row.connectHandle);
      // The init status is set to 0 once per search, not per address.
      std::string status = i == 0 ? "0" : "1";
      expected.push_back("Zel_Init handle=" + handle + " status=" + status + " table=all1");
      // A found card stays connected for the caller, so only failed attempts are followed by a
      // disconnect.
      if (i + 1 < row.attempts || !row.found)
        expected.push_back("Zel_Disconnect handle=" + handle);
    }
    EXPECT_EQ(row.found, found) << row.why;
    EXPECT_EQ(expected, FakeCalls) << row.why << "\n" << ShowSequences(expected, FakeCalls);
    if (row.found) {
      EXPECT_EQ(row.lastTried, CardAddress) << row.why;
    }
    char last[32];
    snprintf(last, sizeof last, "Zel_Connect %04X", row.lastTried);
    // The last connect is counted from the end of the record: it is the final entry without a
    // handle, second to last when Zel_Init found the card, and third to last when a disconnect
    // followed.
    size_t lastConnect = FakeCalls.size() - (row.connectHandle < 0 ? 1 : row.found ? 2 : 3);
    EXPECT_EQ(std::string(last), FakeCalls[lastConnect]) << row.why;
  }
}

TEST(FindAdaptorCard, InitStatusStartsAtZeroEachSearch) {
  FakeScript script;
  script.CardAt = -1;
  // The first search leaves 7 behind as the status, so a second search that did not reset it would
  // show status=7. Starting at DF00 keeps each search to one attempt.
  script.InitStatusElsewhere = 7;
  InstallFakeDriver(script);
  StartAddress = 0xDF00;
  for (int i = 0; i < ZelUnitCount; ++i) OnlineTable[i] = 1;
  FindAdaptorCard();
  FakeCalls.clear();
  EXPECT_EQ(0, FindAdaptorCard());
  ASSERT_GE(FakeCalls.size(), 2u);
  EXPECT_NE(std::string::npos, FakeCalls[1].find("status=0")) << FakeCalls[1];
}

TEST(FindAdaptorCard, EndsEvenWhenTheDriverRewritesTheAddress) {
  FakeScript script;
  script.CardAt = -1;
  // The address never advances here, so a search that stops only at an address limit would loop
  // forever. The 225 attempts allowed are those of the longest real search, 1 + 224 from FF00.
  script.ConnectWritesAddress = 0xC800;  // back to the start on every connect
  InstallFakeDriver(script);
  StartAddress = 0xC800;
  EXPECT_EQ(0, FindAdaptorCard());
  size_t connects = 0;
  // rfind with position 0 matches only at the start of the entry, and the comparison adds 1 or 0.
  for (const std::string &call : FakeCalls) connects += call.rfind("Zel_Connect", 0) == 0;
  EXPECT_EQ(225u, connects) << "no more attempts than any start address can give";
}

struct UnitCase {
  const char *why;
  std::vector<int16_t> table;  // the first entries; the rest are 0
  int found;
  int16_t unit;
};

TEST(FindFirstOnlineUnit, TakesTheLowestOnlineAddress) {
  const UnitCase cases[] = {
      {"all zero: no unit", {}, 0, 0},
      {"entry 0 online: unit 1", {1}, 1, 1},
      {"entries 0 and 1 zero: unit 3", {0, 0, 1, 1}, 1, 3},
      {"any nonzero value counts, negative too", {0, -1}, 1, 2},
      {"last entry: unit 50", std::vector<int16_t>(49, 0), 1, 50},
  };
  for (const UnitCase &row : cases) {
    for (int i = 0; i < ZelUnitCount; ++i) OnlineTable[i] = 0;
    for (size_t i = 0; i < row.table.size(); ++i) OnlineTable[i] = row.table[i];
    // The row's table holds only the 49 zeros before it, so the last entry is set here.
    if (row.unit == 50) OnlineTable[49] = 5;
    // 99 is no valid unit, so the rows expecting 0 prove that a failed search writes UnitAddress
    // too.
    UnitAddress = 99;
    EXPECT_EQ(row.found, FindFirstOnlineUnit()) << row.why;
    EXPECT_EQ(row.unit, UnitAddress) << row.why;
  }
}

// When the driver leaves the table alone, the ones set beforehand remain, and the lowest entry
// wins.
TEST(FindFirstOnlineUnit, UntouchedTableGivesUnitOne) {
  FakeScript script;
  script.TouchOnlineTable = false;
  InstallFakeDriver(script);
  StartAddress = 0xC800;
  for (int i = 0; i < ZelUnitCount; ++i) OnlineTable[i] = 1;
  ASSERT_EQ(1, FindAdaptorCard());
  EXPECT_EQ(1, FindFirstOnlineUnit());
  EXPECT_EQ(1, UnitAddress);
}

struct RequestedUnitCase {
  const char *why;
  int16_t requested;
  std::vector<int> online;  // units marked online; the rest 0
  int found;
  int16_t unit;
};

// Only a request of 0 falls back to the first online unit; an offline request gives no unit even
// if others are online. 51 and -1 have no entry in the table and must be refused as well.
TEST(FindUnitToTest, TakesTheRequestedUnitOnlyWhenOnline) {
  const RequestedUnitCase cases[] = {
      {"0: the first online, as zeltest", 0, {3, 7}, 1, 3},
      {"0 with none online: no unit", 0, {}, 0, 0},
      {"a later online unit", 7, {3, 7}, 1, 7},
      {"the first online, asked by number", 3, {3, 7}, 1, 3},
      {"offline although a lower one is online", 5, {3, 7}, 0, 0},
      {"unit 1", 1, {1}, 1, 1},
      {"unit 50, the last entry", 50, {3, 50}, 1, 50},
      {"50 offline", 50, {3}, 0, 0},
      {"past the table", 51, {3}, 0, 0},
      {"negative", -1, {3}, 0, 0},
  };
  for (const RequestedUnitCase &row : cases) {
    for (int i = 0; i < ZelUnitCount; ++i) OnlineTable[i] = 0;
    for (int unit : row.online) OnlineTable[unit - 1] = 1;
    RequestedUnit = row.requested;
    UnitAddress = 99;
    EXPECT_EQ(row.found, FindUnitToTest()) << row.why;
    EXPECT_EQ(row.unit, UnitAddress) << row.why;
  }
  // The request is global, so it goes back to 0 for tests that expect the first online unit.
  RequestedUnit = 0;
}

}  // namespace
