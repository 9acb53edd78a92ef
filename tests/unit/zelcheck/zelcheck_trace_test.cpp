// Calls in words: arguments read by name, argument values, trace lines, the
// hung-call message with its card address, the duration table, and what a
// run's calls say about whether the driver test got through.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "call_trace.h"
#include "driver/driver_table.h"
#include "run_outcome.h"

namespace {

// Stores each value low byte first whatever the host's byte order, so -2 becomes FE FF. The cast
// to uint16_t before the shift keeps the sign from being carried into the high byte.
std::vector<uint8_t> Int16s(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    bytes.push_back((uint8_t)(v & 0xFF));
    bytes.push_back((uint8_t)((uint16_t)v >> 8));
  }
  return bytes;
}

// A text argument as its whole 80-byte buffer, zeros after the text. The text must be at most 80
// characters, since the copy does not check, and one of exactly 80 would have no terminating zero.
std::vector<uint8_t> Text(const std::string &text) {
  std::vector<uint8_t> bytes(80, 0);
  memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

// A completed call of run 1 whose arguments are all empty, which reads as null; each test then
// fills in just the arguments it needs.
CallRecord Call(int entry, int number) {
  CallRecord call;
  call.Run = 1;
  call.Number = number;
  call.Entry = entry;
  call.Returned = true;
  return call;
}

// The handle is -1 on entry, so a handle the driver wrote stands out from what was there before.
// Addresses above 0x7FFF need a cast: 0xC900 is passed as -14080 and keeps the same two bytes.
CallRecord Connect(int number, int16_t address, int16_t handle) {
  CallRecord call = Call(Zel_ConnectIndex, number);
  call.Before[0] = call.After[0] = Int16s({address});
  call.Before[1] = Int16s({-1});
  call.After[1] = Int16s({handle});
  return call;
}

// Unit address 3 and card handle 1 are fixed, and they appear in the expected texts below. Only
// the status differs between entry and return, starting from 0.
CallRecord StreamTest(int number, int16_t stream, int16_t status) {
  CallRecord call = Call(Zel_TestIndex, number);
  call.Before[0] = call.After[0] = Int16s({3});
  call.Before[1] = call.After[1] = Int16s({stream});
  call.Before[2] = Int16s({0});
  call.After[2] = Int16s({status});
  call.Before[3] = call.After[3] = Int16s({1});
  return call;
}

// Every name finds its own argument: no entry point has two of one name.
TEST(CallRecord, EachArgumentNameNamesItsOwnPlace) {
  // Looks each argument's Id up again and expects its own position back; with a shared Id, one
  // position would answer for both and the other would fail.
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    for (int i = 0; i < EntryArguments[entry].Count; ++i)
      EXPECT_EQ(i, ArgumentPosition(entry, EntryArguments[entry].Arguments[i].Id))
          << DriverEntryNames[entry] << " " << EntryArguments[entry].Arguments[i].Name;
}

TEST(CallRecord, ValuesReadByName) {
  CallRecord tx = Call(Zel_TxIndex, 1);
  tx.Before[0] = tx.After[0] = Int16s({3});
  tx.Before[2] = Int16s({1});
  tx.After[2] = Int16s({-2});
  tx.Before[3] = Int16s({11});
  tx.After[3] = {0x34, 0x12, 0x99};  // a stray third byte is not read
  CallRecord connect = Connect(2, (int16_t)0xC900, 7);
  connect.After[1].clear();  // as for a null pointer
  const struct {
    const CallRecord &Call;
    DriverArgumentName Name;
    int16_t Before, After;
    size_t BytesAfter;
    const char *Reason;
  } rows[] = {
      {tx, ZelArgUnitAddress, 3, 3, 2, "the first argument"},
      {tx, ZelArgUnitStatus, 1, -2, 2, "a value the driver wrote, negative"},
      {tx, ZelArgLength, 11, 0x1234, 3, "low byte first"},
      {tx, ZelArgCardHandle, 0, 0, 0, "never filled in: reads as null"},
      {tx, ZelArgCount, 0, 0, 0, "a name Zel_Tx does not have reads as null"},
      {connect, ZelArgCardAddress, (int16_t)0xC900, (int16_t)0xC900, 2, "above 0x7FFF"},
      {connect, ZelArgCardHandle, -1, 0, 0, "null on return"},
  };
  // The byte count tells a null argument (0 bytes) from a real value of 0, which ValueAfter alone
  // cannot do. The rows refer to tx and connect rather than copying them, so both must outlive the
  // table.
  for (const auto &row : rows) {
    EXPECT_EQ(row.Before, row.Call.ValueBefore(row.Name)) << row.Reason;
    EXPECT_EQ(row.After, row.Call.ValueAfter(row.Name)) << row.Reason;
    EXPECT_EQ(row.BytesAfter, row.Call.BytesAfter(row.Name).size()) << row.Reason;
  }
  // 03 00 gives 3, FF FF gives -1, and the 07 has no second byte to pair with.
  EXPECT_EQ((std::vector<int16_t>{3, -1}), Int16List({3, 0, 0xFF, 0xFF, 7}))
      << "an odd last byte is left out";
}

TEST(CallTrace, ArgumentsInWords) {
  CallRecord connect = Connect(1, (int16_t)0xC900, 1);
  connect.Microseconds = 12;
  // The address is shown in hex among the inputs, while the handle appears only as written,
  // without its -1 from entry.
  EXPECT_EQ("Zel_Connect(CardAddress=C900) wrote CardHandle=1; result 0; 12 us",
            TraceLine(connect));

  CallRecord init = Call(Zel_InitIndex, 2);
  init.Before[0] = Int16s({1, 1, 1, 1, 1});
  init.After[0] = Int16s({0, 0, 1, 1, 1});
  init.Before[1] = Int16s({0});
  init.After[1] = Int16s({0});
  init.Before[2] = init.After[2] = Int16s({1});
  // The last argument picks the bytes: false for those on entry, true for those on return.
  EXPECT_EQ("[1*5]", ArgumentText(init, 0, false)) << "three or more alike are counted";
  EXPECT_EQ("[0 0 1*3]", ArgumentText(init, 0, true)) << "two alike are written out";
  // Cuts the text at its first "Init", so the status must come last for this to match.
  EXPECT_EQ("InitStatus=0", WrittenArgumentsText(init).substr(WrittenArgumentsText(init).find("Init")))
      << "a status the driver is to write is shown even when unchanged";

  CallRecord version = Call(Zel_DLLVersionIndex, 3);
  std::vector<uint8_t> bytes = Text("V\"1\x01");
  version.Before[0] = Text("");
  version.After[0] = bytes;
  // The quote and the control byte both come out as hex escapes, and the text ends at the first
  // zero of the buffer.
  EXPECT_EQ("\"V\\x221\\x01\"", ArgumentText(version, 0, true));
  version.After[0] = std::vector<uint8_t>(80, 'A');
  EXPECT_EQ("\"" + std::string(80, 'A') + "\" (no zero in 80 bytes)", ArgumentText(version, 0, true));

  CallRecord delay = Call(Zel_DLLDelayIndex, 4);
  // The delay is passed by value, so it is read from the argument word and not from Before or
  // After.
  delay.Words[0] = 300;
  EXPECT_EQ("Zel_DLLDelay(Delay=300) wrote nothing; result 0; 0 us", TraceLine(delay));
  delay.Returned = false;
  EXPECT_EQ("Zel_DLLDelay(Delay=300) has not returned", TraceLine(delay));
  CallRecord null = Call(Zel_DisconnectIndex, 5);
  EXPECT_EQ("null", ArgumentText(null, 0, false)) << "a null pointer";
}

TEST(CallTrace, HungCallNamesTheCardAddressOfPerCardCalls) {
  // Both connects gave handle 1, so the handle cannot tell the cards apart; the latest connect
  // decides, hence C900 and not C800.
  std::vector<CallRecord> calls = {Connect(1, (int16_t)0xC800, 1), Connect(2, (int16_t)0xC900, 1)};
  CallRecord test = StreamTest(3, 0, 0);
  test.Returned = false;
  EXPECT_EQ("Zel_Test(UnitAddress=3 Stream=0 CardHandle=1) at C900 has not returned after 30 s",
            HungCallMessage(calls, test, 30000));
  // This record still has Returned set, yet the message calls it hung: the wording does not depend
  // on that flag.
  CallRecord connect = Connect(3, (int16_t)0xCA00, 0);
  EXPECT_EQ("Zel_Connect(CardAddress=CA00) at CA00 has not returned after 5 s",
            HungCallMessage(calls, connect, 5000))
      << "a connect is made for its own address";
  EXPECT_EQ("Zel_CardInUse() has not returned after 0.5 s",
            HungCallMessage(calls, Call(Zel_CardInUseIndex, 3), 500))
      << "no card address for a call that takes none; half a second";
  EXPECT_EQ("Zel_Test(UnitAddress=3 Stream=0 CardHandle=1) has not returned after 1.25 s",
            HungCallMessage({}, test, 1250)) << "no connect made yet";
}

TEST(CallTrace, DurationRowsPerEntryPoint) {
  DurationHistogram durations[ZelEntryPointCount];
  // Added out of order on purpose to the check: sorted they are 10, 20, 40, 50, so the lower
  // middle is 20. The 95th percentile falls at rank 3.8 of 4 and is taken as the fourth value, 50,
  // not interpolated.
  for (int64_t us : {50, 10, 40, 20}) AddDuration(durations[Zel_TxIndex], us);
  AddDuration(durations[Zel_PowerOffIndex], 7);
  std::vector<DurationRow> rows = DurationRows(durations, ZelEntryPointCount);
  ASSERT_EQ(2u, rows.size()) << "entry points never called are left out";
  EXPECT_EQ(Zel_TxIndex, rows[0].Entry);
  EXPECT_EQ(4u, rows[0].Calls);
  EXPECT_EQ(10, rows[0].Minimum);
  EXPECT_EQ(20, rows[0].Median) << "an even count: the lower middle value";
  EXPECT_EQ(50, rows[0].Percentile95);
  EXPECT_EQ(50, rows[0].Percentile99);
  EXPECT_EQ(50, rows[0].Maximum);
  EXPECT_EQ(Zel_PowerOffIndex, rows[1].Entry);
  EXPECT_EQ(7, rows[1].Median);
}

TEST(CallTrace, SlowCallNamesRunCallArgumentsAndMilliseconds) {
  CallRecord test = StreamTest(5, 3, 1);
  test.Run = 2;
  test.Microseconds = 300423;
  // Microseconds are shown as milliseconds without trailing zeros: 300423 gives 300.423, and
  // 2000000 below gives 2000.
  EXPECT_EQ("run 2, call 5, Zel_Test(UnitAddress=3 Stream=3 CardHandle=1) took 300.423 ms",
            SlowCallText(test));
  CallRecord inUse = Call(Zel_CardInUseIndex, 1);
  // Run 0 stands for the time after the runs; the text then leaves out the run and call numbers.
  inUse.Run = 0;
  inUse.Microseconds = 2000000;
  EXPECT_EQ("at the end, Zel_CardInUse() took 2000 ms", SlowCallText(inUse))
      << "the shutdown question, after every run";
}

TEST(RunOutcome, FailuresAndRemarks) {
  RunRecord run;
  run.Lines = {"Searching for ZEL Adaptor Card, Please Wait...",
               "ERROR - Could Not Locate ZEL Adaptor Card", "DLL Version = 1"};
  // Only the error line counts, and a run without any Zel_Tx call gets no failure about sending.
  EXPECT_EQ(std::vector<std::string>{"the report says \"ERROR - Could Not Locate ZEL Adaptor Card\""},
            TestFailures(run));

  RunRecord sent;
  CallRecord tx = Call(Zel_TxIndex, 1);
  tx.After[2] = Int16s({5});
  sent.Calls = {tx};
  EXPECT_EQ(std::vector<std::string>{"Zel_Tx gave status 5, not 0: the command was not sent"},
            TestFailures(sent));
  sent.Calls[0].After[2] = Int16s({0});
  EXPECT_TRUE(TestFailures(sent).empty()) << "status 0: sent";

  RunRecord odd;
  CallRecord numeric = Call(Zel_NumericIndex, 3);
  // Twenty signals, of which only the first, 200, is remarked on; index 0 is reported as channel
  // 1, and the zeros pass as valid like the -1.
  std::vector<uint8_t> signals = Int16s({200, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, -1});
  numeric.After[5] = signals;
  // Stream 3 draws a remark for status 0, while stream 0 with status 1 draws none.
  odd.Calls = {StreamTest(1, 3, 0), StreamTest(2, 0, 1), numeric};
  EXPECT_EQ((std::vector<std::string>{"stream 3 gave status 0, not 1: it was not read",
                                      "channel 1 is marked not valid (signal 200)"}),
            RunRemarks(odd))
      << "signal -1 counts as valid";
  EXPECT_TRUE(TestFailures(odd).empty()) << "remarks leave the code alone";
}

}  // namespace
