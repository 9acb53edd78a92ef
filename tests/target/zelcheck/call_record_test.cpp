// The guard's call records (target only: a record holds the arguments as
// the 32-bit words the driver receives). What each pointer argument held on
// entry and on return, and the observers told in order.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "call_record.h"

namespace {

enum { ZelTxIndex = 1, ZelDLLDelayIndex = 10 };

uint32_t Word(const void *address) { return (uint32_t)(uintptr_t)address; }

std::vector<std::string> Heard;
void HearStart(const CallRecord &call) {
  Heard.push_back("start " + std::string(DriverEntryNames[call.Entry]) + " #" +
                  std::to_string(call.Number));
}
void HearEnd(const CallRecord &call) {
  Heard.push_back("end " + std::string(DriverEntryNames[call.Entry]) + " #" +
                  std::to_string(call.Number) + " -> " + std::to_string(call.Result));
}

TEST(CallRecord, KeepsWhatEachArgumentHeldOnEntryAndOnReturn) {
  AddCallObserver({HearStart, HearEnd});
  BeginRunCalls(2);
  int16_t unit = 3, status = 1, length = 11, handle = 7;
  char command[ZelTextBufferBytes];
  memset(command, 0, sizeof command);
  strcpy(command, "RE;SE;ST;TR");
  const uint32_t words[] = {Word(&unit), Word(command), Word(&status), Word(&length),
                            Word(&handle)};

  // The driver is handed copies; the record reads the program's own.
  int16_t statusCopy = -1;
  const uint32_t handed[] = {words[0], words[1], Word(&statusCopy), words[3], words[4]};

  int index = NoteCallStarting(ZelTxIndex, handed, words, 5);
  status = 0;        // what a driver writes back, as it reached the program
  command[11] = '!';
  const int written[] = {0, 12, 2, 0, 0};  // as guarded memory showed it
  NoteCallEnded(index, words, written, 0x10000, 0, 42);

  const uint32_t delay[] = {300};
  NoteCallEnded(NoteCallStarting(ZelDLLDelayIndex, delay, delay, 1), delay, nullptr, 0, 0, 7);

  ASSERT_EQ(RunCalls().size(), 2u);
  const CallRecord &tx = RunCalls()[0];
  EXPECT_EQ(tx.Run, 2);
  EXPECT_EQ(tx.Number, 1);
  EXPECT_TRUE(tx.Returned);
  EXPECT_EQ(tx.Result, 0x10000u);
  EXPECT_EQ(tx.Microseconds, 42);
  ASSERT_EQ(tx.Before[2].size(), 2u);
  EXPECT_EQ(tx.Before[2][0], 1);   // UnitStatus on entry
  EXPECT_EQ(tx.After[2][0], 0);    // and as the driver left it
  ASSERT_EQ(tx.Before[1].size(), (size_t)ZelTextBufferBytes);
  EXPECT_EQ(tx.Before[1][11], 0);
  EXPECT_EQ(tx.After[1][11], '!');
  EXPECT_EQ(tx.After[4][0], 7);    // the handle, unchanged
  EXPECT_EQ(tx.Words[2], Word(&statusCopy));  // the word the driver received
  EXPECT_EQ(tx.Written[1], 12);

  const CallRecord &pause = RunCalls()[1];
  EXPECT_EQ(pause.Number, 2);
  EXPECT_EQ(pause.Words[0], 300u);
  EXPECT_TRUE(pause.Before[0].empty());  // a value, not a pointer
  EXPECT_EQ(pause.Written[0], -1);       // not known without guarded memory

  const std::vector<std::string> expected = {"start Zel_Tx #1", "end Zel_Tx #1 -> 65536",
                                             "start Zel_DLLDelay #2", "end Zel_DLLDelay #2 -> 0"};
  EXPECT_EQ(Heard, expected);

  BeginRunCalls(3);
  EXPECT_TRUE(RunCalls().empty());
}

}  // namespace
