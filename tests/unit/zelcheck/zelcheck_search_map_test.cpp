// The search recorders over the scripted driver: every address tried with
// its handle and init status, and the unit table Zel_Init left; the calls
// themselves reach the driver unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "fake_driver.h"
#include "search_map.h"
#include "test/card_search.h"
#include "test/test_run.h"
#include "text_report.h"

namespace {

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
  const char *Reason;
};

TEST(SearchMap, RecordsEveryAddressHandleAndStatus) {
  const SearchCase cases[] = {
      {0xC800, 0xC800, 1, true, "C800:1/0 ", true, "3-50", "found at once"},
      {0xC800, 0xCA00, 7, true, "C800:7/1 C900:7/1 CA00:7/0 ", true, "3-50",
       "two misses first, the driver's handle"},
      {0xC800, 0xC800, -1, true, "C800:-1 ", false, "none", "no connection: no Zel_Init"},
      {0xDF00, -1, 1, true, "DF00:1/1 ", true, "1-50",
       "last address, no card: the table as the failed Zel_Init left it"},
      {0xC850, 0xCA50, 1, false, "C850:1/1 C950:1/1 CA50:1/0 ", true, "1-50",
       "start off the page; a driver that leaves the table alone"},
  };
  for (const SearchCase &c : cases) {
    FakeScript script;
    script.CardAt = c.CardAt;
    script.ConnectHandle = c.Handle;
    script.TouchOnlineTable = c.TouchTable;
    InstallFakeDriver(script);
    InstallSearchRecorders(DriverTable);
    ClearSearchRecord();
    StartAddress = c.Start;
    RunDriverSequence(ReportDevice());
    const SearchRecord &record = CurrentSearchRecord();
    EXPECT_EQ(c.Attempts, ShowAttempts(record)) << c.Reason;
    EXPECT_EQ(c.TableSeen, record.TableSeen) << c.Reason;
    EXPECT_EQ(c.Online, UnitRanges(OnlineUnits(record))) << c.Reason;
  }
  StartAddress = 0xC800;
}

TEST(SearchMap, CallsReachTheDriverAsWithoutTheRecorders) {
  FakeScript script;
  script.CardAt = 0xC900;
  InstallFakeDriver(script);
  RunDriverSequence(ReportDevice());
  std::vector<std::string> plainCalls = FakeCalls, plainLines = ReportedLines;

  InstallFakeDriver(script);
  InstallSearchRecorders(DriverTable);
  ClearSearchRecord();
  RunDriverSequence(ReportDevice());
  EXPECT_EQ(plainCalls, FakeCalls) << ShowSequences(plainCalls, FakeCalls);
  EXPECT_EQ(plainLines, ReportedLines) << ShowSequences(plainLines, ReportedLines);
  EXPECT_EQ(11u, ReportedLines.size());
}

}  // namespace
