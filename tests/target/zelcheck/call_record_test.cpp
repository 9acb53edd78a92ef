// The guard's call records (target only: a record holds the arguments as
// the 32-bit words the driver receives). What each pointer argument held on
// entry and on return, read by name, and the run's observer told in order.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "call_record.h"

namespace {

uint32_t Word(const void *address) { return (uint32_t)(uintptr_t)address; }

std::vector<std::string> Heard;
void HearStart(const CallRecord &call) {
  Heard.push_back("start " + std::string(DriverEntryNames[call.Entry]) + " #" +
                  std::to_string(call.Number));
}
void HearReturning() { Heard.push_back("returning"); }
void HearEnd(const CallRecord &call) {
  Heard.push_back("end " + std::string(DriverEntryNames[call.Entry]) + " #" +
                  std::to_string(call.Number) + " -> " + std::to_string(call.Result));
}
const RunObserver Observer = {HearStart, HearReturning, HearEnd, nullptr};

TEST(CallRecord, KeepsWhatEachArgumentHeldOnEntryAndOnReturn) {
  Heard.clear();
  BeginRunCalls(2, &Observer);
  int16_t unit = 3, status = 1, length = 11, handle = 7;
  char command[ZelTextBufferBytes];
  memset(command, 0, sizeof command);
  strcpy(command, "RE;SE;ST;TR");
  const uint32_t words[] = {Word(&unit), Word(command), Word(&status), Word(&length),
                            Word(&handle)};

  // The driver is handed copies; the record reads the program's own.
  int16_t statusCopy = -1;
  const uint32_t handed[] = {words[0], words[1], Word(&statusCopy), words[3], words[4]};

  int index = NoteCallStarting(Zel_TxIndex, handed, words, 5);
  PassCallReturnGate();
  status = 0;        // what a driver writes back, as it reached the program
  command[11] = '!';
  const int written[] = {0, 12, 2, 0, 0};  // as guarded memory showed it
  NoteCallEnded(index, words, written, 0x10000, 0, 42);

  const uint32_t delay[] = {300};
  int delayCall = NoteCallStarting(Zel_DLLDelayIndex, delay, delay, 1);
  PassCallReturnGate();
  NoteCallEnded(delayCall, delay, nullptr, 0, 0, 7);

  ASSERT_EQ(RunCalls().size(), 2u);
  const CallRecord &tx = RunCalls()[0];
  EXPECT_EQ(tx.Run, 2);
  EXPECT_EQ(tx.Number, 1);
  EXPECT_TRUE(tx.Returned);
  EXPECT_EQ(tx.Result, 0x10000u);
  EXPECT_EQ(tx.Microseconds, 42);
  EXPECT_EQ(tx.ValueBefore(ZelArgUnitStatus), 1);  // on entry
  EXPECT_EQ(tx.ValueAfter(ZelArgUnitStatus), 0);   // and as the driver left it
  ASSERT_EQ(tx.BytesBefore(ZelArgCommand).size(), (size_t)ZelTextBufferBytes);
  EXPECT_EQ(tx.BytesBefore(ZelArgCommand)[11], 0);
  EXPECT_EQ(tx.BytesAfter(ZelArgCommand)[11], '!');
  EXPECT_EQ(tx.ValueAfter(ZelArgCardHandle), 7);   // unchanged
  EXPECT_EQ(tx.ValueAfter(ZelArgLength), 11);
  EXPECT_EQ(tx.Words[2], Word(&statusCopy));   // the word the driver received
  EXPECT_EQ(tx.BytesWritten(ZelArgCommand), 12);

  const CallRecord &pause = RunCalls()[1];
  EXPECT_EQ(pause.Number, 2);
  EXPECT_EQ(pause.Words[0], 300u);
  EXPECT_TRUE(pause.BytesBefore(ZelArgDelay).empty());  // a value, not a pointer
  EXPECT_EQ(pause.BytesWritten(ZelArgDelay), -1);       // not known without guarded memory

  const std::vector<std::string> expected = {
      "start Zel_Tx #1",       "returning", "end Zel_Tx #1 -> 65536",
      "start Zel_DLLDelay #2", "returning", "end Zel_DLLDelay #2 -> 0"};
  EXPECT_EQ(Heard, expected);

  BeginRunCalls(3, nullptr);
  EXPECT_TRUE(RunCalls().empty());
  int alone = NoteCallStarting(Zel_DLLDelayIndex, delay, delay, 1);
  PassCallReturnGate();
  NoteCallEnded(alone, delay, nullptr, 0, 0, 7);
  EXPECT_EQ(Heard, expected) << "a run without an observer tells no one";
}

}  // namespace
