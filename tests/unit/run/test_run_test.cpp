// The driver sequence of one test run: its lines and its driver calls, for
// each way a driver can answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "fake_driver.h"
#include "test/card_search.h"
#include "test/test_run.h"

namespace {

// Each row scripts how the fake driver answers, runs the whole sequence once and compares two
// records, the lines reported and the driver calls made. Both are compared as complete ordered
// lists, so an extra, missing or swapped entry fails the row. A row's function changes only what
// differs from a default FakeScript, and the script must be installed before the run. Expected
// calls of shorter runs are mostly cut from the full list or shared between rows.
typedef std::vector<std::string> Lines;

// This line opens each run, even one that finds no card; the version line closes it, because the
// version is asked for after the disconnect.
const char Search[] = "Searching for ZEL Adaptor Card, Please Wait...";
const char Version[] = "DLL Version = ZEL Fake Driver 1.0";

// The calls of a run that reaches the readings, with the default script.
const Lines FullCalls = {
    "Zel_Connect C800",
    "Zel_Init handle=1 status=0 table=all1",
    "Zel_Tx unit=3 command=RE;SE;ST;TR length=11 handle=1",
    "Zel_DLLDelay 300",
    "Zel_Test unit=3 stream=3 handle=1",
    "Zel_String unit=3 stream=3 length=13 handle=1",
    "Zel_Test unit=3 stream=0 handle=1",
    "Zel_Numeric unit=3 stream=0 count=20 handle=1",
    "Zel_PowerOff handle=1",
    "Zel_Disconnect handle=1",
    "Zel_DLLVersion",
};

// Drops each call that starts with prefix and keeps the order of the rest. The match is on the
// start only, so "Zel_Test" would remove both stream tests, while "Zel_String" removes a single
// call.
Lines Without(Lines calls, const std::string &prefix) {
  Lines kept;
  for (const std::string &call : calls)
    if (call.compare(0, prefix.size(), prefix) != 0) kept.push_back(call);
  return kept;
}

// A nonzero Zel_Tx status skips the delay, both stream tests and the readings. The power-off, the
// disconnect and the version query still follow, as the card was connected.
const Lines AfterTxCalls = {
    "Zel_Connect C800",
    "Zel_Init handle=1 status=0 table=all1",
    "Zel_Tx unit=3 command=RE;SE;ST;TR length=11 handle=1",
    "Zel_PowerOff handle=1",
    "Zel_Disconnect handle=1",
    "Zel_DLLVersion",
};

// The script function receives a default FakeScript and edits it in place, so an empty function
// stands for the full run.
struct RunCase {
  const char *why;
  std::function<void(FakeScript &)> script;
  Lines lines;
  Lines calls;
};

// Used for texts whose length matters. A line holds at most 79 characters, and "DLL Version = "
// takes 14 of them, which leaves 65 for the version: 65 characters fit whole and 80 are cut to 65.
std::string Repeat(char c, int n) { return std::string(n, c); }

// The table is built on the first call, from inside a test, when the call lists its rows copy
// already exist. The row with an embedded zero passes its length of 20 explicitly, because a
// string built from the bare literal would end at that zero.
const std::vector<RunCase> &RunCases() {
  static const std::vector<RunCase> cases = {
      {"the eleven-line run: unit 3, ABC and nine zeros, channel 20 invalid",
       [](FakeScript &) {},
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=ABC         ,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
        "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,", Version},
       FullCalls},
      {"card not found: three lines, no power-off or disconnect",
       [](FakeScript &s) { s.ConnectHandle = -1; },
       {Search, "ERROR - Could Not Locate ZEL Adaptor Card", Version},
       {"Zel_Connect C800", "Zel_DLLVersion"}},
      {"no unit online: power-off and disconnect still follow",
       [](FakeScript &s) { s.Online = std::vector<int16_t>(50, 0); },
       {Search, "Found ZEL Adaptor Card @C800", "ERROR - No ZELs Online", Version},
       {"Zel_Connect C800", "Zel_Init handle=1 status=0 table=all1",
        "Zel_PowerOff handle=1", "Zel_Disconnect handle=1", "Zel_DLLVersion"}},
      {"Zel_Tx status 5: straight to power-off",
       [](FakeScript &s) { s.TxStatus = 5; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=5,", Version},
       AfterTxCalls},
      {"Zel_Tx status -1 is not 0 either",
       [](FakeScript &s) { s.TxStatus = -1; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=-1,", Version},
       AfterTxCalls},
      {"stream 3 status 0, stream 0 status 1: readings without the string",
       [](FakeScript &s) { s.Stream3Status = 0; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=0,", "ZELTEST Stream 0 Return Stat=1,",
        "ZELNUMERIC Stat=1,", "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,", Version},
       Without(FullCalls, "Zel_String")},
      {"stream 3 status 2 is not 1; stream 0 status 0: no readings",
       [](FakeScript &s) { s.Stream3Status = 2; s.Stream0Status = 0; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=2,", "ZELTEST Stream 0 Return Stat=0,", Version},
       Without(Without(FullCalls, "Zel_String"), "Zel_Numeric")},
      {"Zel_String's and Zel_Numeric's statuses are shown, the lines still follow",
       [](FakeScript &s) { s.StringStatus = -7; s.NumericStatus = 0; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=-7, Str=ABC         ,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=0,",
        "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,", Version},
       FullCalls},
      {"signal codes -1 and 127 are valid, 128 and -32768 compared signed",
       [](FakeScript &s) {
         // Index 0 is channel 1 and index 19 is channel 20. Read as unsigned, -1 would be 65535
         // and far above 128, so showing the value 1.5 pins a signed comparison. Channel 20 needs
         // a value of its own here, because its code 127 makes the value visible instead of ERROR.
         s.Signals[0] = -1; s.Signals[19] = 127; s.Values[19] = -2.5f;
       },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=ABC         ,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
        "Chan1=1.5, Sig=-1,", "Chan20=-2.5, Sig=127,", Version},
       FullCalls},
      {"signal 128 on channel 1, -32768 on channel 20",
       [](FakeScript &s) {
         // 128 is the code that turns a value into ERROR, one above the 127 that still shows it.
         // Channel 20 is valid despite its extreme code, and 10000000 is the smallest value
         // printed in exponent form, so the line also shows that form inside a report.
         s.Signals[0] = 128; s.Signals[19] = -32768; s.Values[19] = 10000000.0f;
       },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=ABC         ,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
        "Chan1=ERROR, Sig=128,", "Chan20=1.e+007, Sig=-32768,", Version},
       FullCalls},
      {"stream text: embedded zero shows as a space, past 12 characters cut",
       [](FakeScript &s) { s.StringBytes = std::string("AB\0DEFGHIJKLMNOPQRST", 20); },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=AB DEFGHIJKL,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
        "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,", Version},
       FullCalls},
      {"short stream text without padding by the driver is padded to 12",
       [](FakeScript &s) { s.StringBytes = "HELLO"; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
        "ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=HELLO       ,",
        "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
        "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,", Version},
       FullCalls},
      {"a version text of 65 characters fits whole",
       [](FakeScript &s) { s.ConnectHandle = -1; s.Version = Repeat('V', 65); },
       {Search, "ERROR - Could Not Locate ZEL Adaptor Card",
        "DLL Version = " + Repeat('V', 65)},
       {"Zel_Connect C800", "Zel_DLLVersion"}},
      {"an unterminated 80-byte version text is cut to the line",
       [](FakeScript &s) { s.ConnectHandle = -1; s.Version = Repeat('W', 80); },
       {Search, "ERROR - Could Not Locate ZEL Adaptor Card",
        "DLL Version = " + Repeat('W', 65)},
       {"Zel_Connect C800", "Zel_DLLVersion"}},
      {"a lengthened, unterminated command keeps its length and status on the line",
       [](FakeScript &s) { s.TxCommand = Repeat('X', 80); s.TxLength = 80; s.TxStatus = 3; },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=" + Repeat('X', 79 - 19 - 17) + ", Len=80, Stat=3,", Version},
       AfterTxCalls},
      {"the longest numbers still leave the whole tail",
       [](FakeScript &s) {
         // -32768 is the widest 16-bit number in text, six characters each for the length and the
         // status. The fixed start takes 19 characters and the tail 26, so 79 - 19 - 26 = 34 of
         // the 60 Ys remain. This command does have its terminating zero, so the cut comes from
         // the line's limit alone.
         s.TxCommand = Repeat('Y', 60) + std::string(1, '\0'); s.TxLength = -32768;
         s.TxStatus = -32768;
       },
       {Search, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
        "ZELTX Sent Command=" + Repeat('Y', 79 - 19 - 26) + ", Len=-32768, Stat=-32768,",
        Version},
       AfterTxCalls},
  };
  return cases;
}

TEST(RunDriverSequence, LinesAndCallsForEachAnswer) {
  for (const RunCase &row : RunCases()) {
    // A fresh script per row keeps one row's changes out of the next.
    FakeScript script;
    row.script(script);
    InstallFakeDriver(script);
    // The address is set again because the expected lines and calls name C800.
    StartAddress = 0xC800;

    RunDriverSequence(nullptr);

    // Lines and calls are checked separately without stopping, so a row that goes wrong shows both
    // sequences.
    EXPECT_EQ(row.lines, ReportedLines)
        << row.why << "\n" << ShowSequences(row.lines, ReportedLines);
    EXPECT_EQ(row.calls, FakeCalls)
        << row.why << "\n" << ShowSequences(row.calls, FakeCalls);
    // This holds the limit on its own, so a row whose expected text was itself written too long
    // would fail too.
    for (const std::string &line : ReportedLines)
      EXPECT_LE(line.size(), 79u) << row.why << ": " << line;
  }
}

TEST(RunDriverSequence, StartsEverySearchWithAllUnitsMarkedOnline) {
  FakeScript script;
  // With no unit online, the first run leaves zeros in the table. If the sequence did not mark the
  // units again, the second Zel_Init would not be recorded with table=all1.
  script.Online = std::vector<int16_t>(50, 0);
  InstallFakeDriver(script);
  RunDriverSequence(nullptr);
  // Installing the driver again starts a new record, so FakeCalls[1] below is the Zel_Init of the
  // second run, right after its connect.
  InstallFakeDriver(script);
  RunDriverSequence(nullptr);  // the table holds zeros from the first run
  // ASSERT stops the test here if the record is too short, before index 1 is read.
  ASSERT_GE(FakeCalls.size(), 2u);
  EXPECT_EQ("Zel_Init handle=1 status=0 table=all1", FakeCalls[1]);
}

}  // namespace
