// The contract checks after a call, from what the guard saw: which changes
// of the machine state are faults, and what each argument may and may not
// become. Calls are made up here; the target test has the sim commit them.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "contract_checks.h"
#include "fill_pattern.h"
#include "float_control.h"

namespace {

// Flattens faults to strings in the order the check reported them, so a table row pins wording,
// order and count in one vector comparison. A fault whose kind is a note gets the prefix "note: ",
// which lets the same comparison tell a note from a hard fault. Run and Call are dropped here and
// have to be checked on the faults themselves.
std::vector<std::string> Findings(const std::vector<ContractFault> &faults) {
  std::vector<std::string> messages;
  for (const ContractFault &fault : faults)
    messages.push_back(std::string(IsContractNote(fault.Kind) ? "note: " : "") + fault.Message);
  return messages;
}

// The state of a call that kept everything. A test then alters After alone, so a finding can come
// from nothing but the row's own change.
ZelGuardedState CleanState() {
  ZelGuardedState state = {};
  // The values are positional: the expected messages rely on 0x10 landing in Ebx, 0x20 in Esi,
  // 0x40 in Ebp, 0x027F in ControlWord and 0x1F80 in Mxcsr. Reordering the struct's fields would
  // shift them without a compile error. 0x202 has the direction flag (0x400) clear, and the tag
  // word 0xFFFF marks all eight x87 registers empty.
  state.Before = {0x10, 0x20, 0x30, 0x40, 0x202, 0x027F, 0xFFFF, 0x1F80};
  state.After = state.Before;
  return state;
}

// The pattern's bytes: none a text, a count or a common fill holds.
TEST(FillPattern, BytesNoDriverCommonlyWrites) {
  int count = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // The total of 122 agrees with the spot checks below: 0x80..0xFC is 125 values, less 0xCC, 0xCD
  // and 0xDD.
  for (int byte = 0; byte < 256; ++byte) count += IsPatternByte((uint8_t)byte) ? 1 : 0;
  EXPECT_EQ(122, count);
  // Several of these sit right at a border: 0x7F is just below the first pattern byte and 0xFD
  // just above the last. The cast in the message prints a number where a uint8_t would stream as a
  // character.
  for (uint8_t byte : {0x00, 0x20, 0x41, 0x7F, 0xCC, 0xCD, 0xDD, 0xFD, 0xFE, 0xFF})
    EXPECT_FALSE(IsPatternByte(byte)) << (int)byte;
  // The accepted side of the same borders: 0x80 and 0xFC are the ends of the range, 0xCB and 0xCE
  // the neighbours of the excluded pair 0xCC and 0xCD.
  for (uint8_t byte : {0x80, 0xA5, 0xCB, 0xCE, 0xFC}) EXPECT_TRUE(IsPatternByte(byte)) << (int)byte;
}

// The pattern: pattern bytes only, no two equal neighbours, another for
// each seed, and the seeds of successive calls all different.
TEST(FillPattern, NoZeroNoEqualNeighboursAndNewEachCall) {
  uint32_t state = 0;  // the worst start: a zero seed
  std::vector<std::vector<uint8_t>> seen;
  for (int call = 0; call < 64; ++call) {
    // Starts as zeros, and zero is not a pattern byte, so a byte that FillPattern failed to write
    // is caught by the check below.
    std::vector<uint8_t> bytes(112, 0);
    // Call 0 hands FillPattern the seed 0 directly. The later calls take theirs from
    // NextPatternSeed, whose state also starts at 0, so both functions are tried on a zero input.
    FillPattern(bytes.data(), (int)bytes.size(), call == 0 ? 0 : NextPatternSeed(state));
    for (size_t i = 0; i < bytes.size(); ++i) {
      // ASSERT ends the test at the first bad byte. With EXPECT, a broken pattern could print
      // thousands of failures, 64 calls of 112 bytes.
      ASSERT_TRUE(IsPatternByte(bytes[i])) << "call " << call << ", byte " << i;
      if (i > 0) {
        ASSERT_NE(bytes[i - 1], bytes[i]) << "call " << call << ", byte " << i;
      }
    }
    // Compares whole buffers, so two patterns may share single bytes but not all 112. This has to
    // come before the push_back, or the buffer would be compared with itself and fail.
    for (const std::vector<uint8_t> &earlier : seen) ASSERT_NE(earlier, bytes) << "call " << call;
    seen.push_back(bytes);
  }
}

// Placed is the memory as handed out, Now the same memory after the call. Both need the same
// length, since the test passes just Placed's size along with the two pointers.
struct ExtentCase {
  std::vector<uint8_t> Placed, Now;
  // Expected is in bytes, not elements, rounded up to the end of the last changed element.
  int ElementBytes, Expected;
  const char *Reason;
};

TEST(FillPattern, WrittenExtentReachesTheLastChangedElement) {
  // Traced: in the 16-bit row byte 3 changed, which lies in element 1 (bytes 2..3), so the extent
  // is 4. In the 4-byte row byte 2 changed, which lies in element 0 (bytes 0..3), so the extent is
  // 4 again although byte 3 kept its value.
  const ExtentCase cases[] = {
      {{9, 8, 7, 6}, {9, 8, 7, 6}, 1, 0, "nothing written"},
      {{9, 8, 7, 6}, {0, 8, 7, 6}, 1, 1, "a zero over the first byte"},
      {{9, 8, 7, 6}, {1, 8, 2, 6}, 1, 3, "a byte left in between counts as written"},
      {{9, 8, 7, 6}, {9, 8, 7, 0}, 1, 4, "the last byte"},
      {{9, 8, 7, 6}, {9, 8, 7, 0}, 2, 4, "by 16-bit elements"},
      {{9, 8, 7, 6, 5, 4, 3, 2}, {9, 8, 0, 6, 5, 4, 3, 2}, 4, 4, "a reading's third byte"},
  };
  for (const ExtentCase &c : cases)
    EXPECT_EQ(c.Expected, WrittenExtent(c.Placed.data(), c.Now.data(), (int)c.Placed.size(),
                                        c.ElementBytes))
        << c.Reason;
}

// Serves both float control tests. The values are 32 bits wide for MXCSR, and the control word
// test narrows them to 16. An empty Expected means there is nothing to report.
struct ControlCase {
  uint32_t Before, After;
  const char *Expected;
  const char *Reason;
};

// Each field of the x87 control word: masks 0..5, precision 8..9,
// rounding 10..11, infinity control 12; bit 6 reads back as 1.
TEST(FloatControl, ControlWordFieldByField) {
  // Traced: 0x037F to 0x0F7F turns bits 10..11 from 00 to 11, toward zero; to 0x027F turns bits
  // 8..9 from 11 to 10, 53-bit. In 0x1372 the low six bits go from 0x3F to 0x32, clearing masks 0,
  // 2 and 3, and bit 12 is set. The order of the parts is pinned too: rounding stands before
  // masks, masks before infinity control, and reserved bits come last.
  const ControlCase cases[] = {
      {0x037F, 0x037F, "", "unchanged"},
      {0x037F, 0x0F7F, "rounding to nearest, now toward zero", "the issue's example"},
      {0x037F, 0x027F, "precision 64-bit, now 53-bit", "double precision, as some runtimes set it"},
      {0x037F, 0x007F, "precision 64-bit, now 24-bit", "single precision"},
      {0x037F, 0x1372,
       "unmasked: invalid operation, zero divide, overflow; infinity control set",
       "a runtime's unmasked exceptions (numeric_x87_control=1332)"},
      {0x0340, 0x037F,
       "masked: invalid operation, denormal operand, zero divide, overflow, underflow, precision",
       "all six masked again"},
      {0x037F, 0x077E, "rounding to nearest, now down; unmasked: invalid operation",
       "two fields, precision first"},
      {0x037F, 0x033F, "reserved bits only", "bit 6 alone"},
      {0x037F, 0x833F, "reserved bits only", "bits 6 and 15"},
      {0x037F, 0x8B7F, "rounding to nearest, now up; reserved bits too", "a field and a reserved bit"},
  };
  for (const ControlCase &c : cases)
    EXPECT_EQ(c.Expected, DescribeControlWordChange((uint16_t)c.Before, (uint16_t)c.After))
        << c.Reason;
}

// MXCSR: denormals-are-zero 6, masks 7..12, rounding 13..14, flush-to-zero
// 15; the exception flags 0..5 are not the callee's to keep.
TEST(FloatControl, MxcsrFieldByField) {
  // 0x1F80 is all six masks set, rounding to nearest and both speed flags clear. Traced: 0x0F00
  // keeps bits 8..11 and so loses masks 7 and 12; 0x9FC0 adds bits 15 and 6; 0x1FBF adds 0x3F,
  // exception flags alone, and gives an empty text. Reserved control word bits, by contrast, are
  // reported.
  const ControlCase cases[] = {
      {0x1F80, 0x1F80, "", "unchanged"},
      {0x1F80, 0x7F80, "rounding to nearest, now toward zero", "the sim's flip of 0x6000"},
      {0x1F80, 0x1FBF, "", "only the exception flags differ"},
      {0x1F80, 0x0F00, "unmasked: invalid operation, precision", "masks 7 and 12 cleared"},
      {0x1F80, 0x9FC0, "flush-to-zero set; denormals-are-zero set", "the two speed flags"},
      {0x9FC0, 0x1F80, "flush-to-zero cleared; denormals-are-zero cleared", "and cleared"},
      {0x0000, 0x1F80,
       "masked: invalid operation, denormal operand, zero divide, overflow, underflow, precision",
       "all masked"},
  };
  for (const ControlCase &c : cases)
    EXPECT_EQ(c.Expected, DescribeMxcsrChange(c.Before, c.After)) << c.Reason;
}

// Change gets After while it still equals Before, so a row names just what the call altered. The
// lambda with an empty body is the case where all is kept.
struct StateCase {
  std::function<void(ZelMachineState &)> Change;  // on After
  std::vector<std::string> Expected;
  const char *Reason;
};

TEST(ContractChecks, MachineStateAfterTheCall) {
  // Traced: flags 0x2C3 against 0x202 adds bits 0, 6 and 7 (carry, zero, sign), which a callee may
  // change, while 0x400 is the direction flag. The tag word holds two bits per x87 register, 11
  // meaning empty, so 0x3FFF has one pair that is not 11 and counts as one value left.
  const StateCase cases[] = {
      {[](ZelMachineState &) {}, {}, "all kept"},
      {[](ZelMachineState &s) { s.Ebx = 0x5A5A5A5A; },
       {"Zel_Numeric changed EBX: before 0x00000010, after 0x5A5A5A5A"}, "EBX"},
      {[](ZelMachineState &s) { s.Esi = 0; s.Ebp = 0x41; },
       {"Zel_Numeric changed ESI: before 0x00000020, after 0x00000000",
        "Zel_Numeric changed EBP: before 0x00000040, after 0x00000041"}, "two registers, in order"},
      {[](ZelMachineState &s) { s.Flags |= 0x400; }, {"Zel_Numeric left the direction flag set"},
       "direction flag"},
      {[](ZelMachineState &s) { s.Flags = 0x2C3; }, {}, "carry, zero and sign flags are free"},
      {[](ZelMachineState &s) { s.ControlWord = 0x0E7F; },
       {"Zel_Numeric changed the x87 control word: before 0x027F, after 0x0E7F (rounding to "
        "nearest, now toward zero)"}, "rounding"},
      {[](ZelMachineState &s) { s.ControlWord = 0xFFFF027F; }, {},
       "only the control word's 16 bits count"},
      {[](ZelMachineState &s) { s.Mxcsr = 0x1F80 | 0x2000; },
       {"Zel_Numeric changed the MXCSR: before 0x1F80, after 0x3F80 (rounding to nearest, now "
        "down)"}, "SSE rounding"},
      {[](ZelMachineState &s) { s.Mxcsr = 0x1F80 | 0x0020; }, {},
       "MXCSR's exception flags are the callee's to set (inexact)"},
      {[](ZelMachineState &s) { s.TagWord = 0x3FFF; },
       {"Zel_Numeric left 1 value on the x87 register stack (0 before the call; tag word "
        "0x3FFF)"}, "one value"},
      {[](ZelMachineState &s) { s.TagWord = 0xF0FF; },
       {"Zel_Numeric left 2 values on the x87 register stack (0 before the call; tag word "
        "0xF0FF)"}, "two values, tagged zero and special"},
  };
  for (const StateCase &c : cases) {
    CallRecord call;
    call.Run = 1;
    // Differs from Run so that a swap of the two in a fault would show in the checks below.
    call.Number = 8;
    // The entry index supplies the name Zel_Numeric that the expected messages start with.
    call.Entry = Zel_NumericIndex;
    // Built anew for each row, so one row's change can't leak into the next.
    ZelGuardedState state = CleanState();
    c.Change(state.After);
    std::vector<ContractFault> faults = CheckMachineState(call, state);
    EXPECT_EQ(c.Expected, Findings(faults)) << c.Reason;
    // Findings() drops these two fields, so they are checked here. Rows that expect no fault pass
    // through without a turn of the loop.
    for (const ContractFault &fault : faults) {
      EXPECT_EQ(1, fault.Run) << c.Reason;
      EXPECT_EQ(8, fault.Call) << c.Reason;
    }
  }
}

// The two bytes of a 16-bit argument, low byte first, as x86 memory holds them. -5 gives FB FF and
// 0xC800 gives 00 C8. Taking an int lets a row write a card address above 0x7FFF as well as a
// negative length.
std::vector<uint8_t> Int16(int value) {
  return {(uint8_t)(value & 0xFF), (uint8_t)((value >> 8) & 0xFF)};
}

// A text buffer with every byte past the text set to fill. The terminating zero comes from the
// fill, not from the copy, so Text("", 'v') is a buffer with no zero at all. The text must fit in
// ZelTextBufferBytes, as the copy does not check.
std::vector<uint8_t> Text(const char *text, uint8_t fill = 0) {
  std::vector<uint8_t> bytes(ZelTextBufferBytes, fill);
  memcpy(bytes.data(), text, strlen(text));
  return bytes;
}

// Two pattern bytes, as guarded memory hands a status or handle the driver
// only writes.
const uint8_t PatternPair[] = {0x9A, 0xB3};

// A call of entry with every pointer argument zeroed, then set by the row;
// a status or handle it only writes handed as pattern and written (1).
CallRecord MakeCall(int entry) {
  CallRecord call;
  call.Run = 1;
  call.Number = 3;
  call.Entry = entry;
  // The argument table sets the slots, so the indexes the rows use, such as Before[3], are
  // argument positions of that entry.
  for (int i = 0; i < EntryArguments[entry].Count; ++i) {
    const EntryArgument &argument = EntryArguments[entry].Arguments[i];
    int bytes = ArgumentPointeeBytes(argument.Kind);
    // Before and After start equal, so an argument a row does not mention counts as unchanged.
    call.Before[i].assign(bytes, 0);
    call.After[i].assign(bytes, 0);
    // Equal bytes here would draw the "left its ... unwritten" note in rows that are about
    // something else. So Before gets the pattern and After the value 1, low byte first. A row that
    // wants the note copies Before back over After.
    if (argument.Kind == KindInt16 && argument.Access == AccessOut) {
      call.Before[i].assign(PatternPair, PatternPair + 2);
      call.After[i] = {1, 0};
    }
  }
  return call;
}

// The pattern guarded memory holds where the program set nothing, with
// text written over its start.
std::vector<uint8_t> Patterned(const char *text = "", bool zero = false) {
  std::vector<uint8_t> bytes(ZelTextBufferBytes);
  // The seed is fixed so that two separate calls return the same bytes. Before and After can then
  // be built independently and differ just where text was written.
  FillPattern(bytes.data(), (int)bytes.size(), 0x1234);
  // With zero set, one byte more is copied, the text's own terminator. Without it the byte after
  // the text stays a pattern byte, which is never 0, so the text is unterminated.
  memcpy(bytes.data(), text, strlen(text) + (zero ? 1 : 0));
  return bytes;
}

// Patterned() with text and its zero written at offset, as an append
// after offset stale bytes leaves it.
std::vector<uint8_t> AppendedAt(int offset, const char *text) {
  // The bytes before offset stay equal to those of a plain Patterned(), which is how they read as
  // untouched. AppendedAt(3, "ABC") changes bytes 3..6. Offset, text and zero together must fit in
  // the buffer.
  std::vector<uint8_t> bytes = Patterned();
  memcpy(bytes.data() + offset, text, strlen(text) + 1);
  return bytes;
}

// One call in up to two views: Set describes guarded memory, where the pattern shows what was not
// written, and SetSeen the program's own buffers, where those bytes can be plain zeros. A
// terminator missing in the first view may be present in the second.
struct ArgumentCase {
  int Entry;
  std::function<void(CallRecord &)> Set;  // the call as handed and left in guarded memory
  std::vector<std::string> Expected;
  const char *Reason;
  // The call as the program sees it; null: the same.
  std::function<void(CallRecord &)> SetSeen = nullptr;
};

TEST(ContractChecks, WhatEachArgumentMayBecome) {
  // Traced for the count of 5: readings are 4 bytes each, so bytes 20..79 are entries 5..19.
  // Signal codes are 2 bytes, so byte 8 is in entry 4 and allowed, while byte 11 is the high half
  // of entry 5 and enough to report it. For the strncpy row, the zeros differ from the pattern up
  // to byte 79, and those from 13 on are beyond the length given.
  const ArgumentCase cases[] = {
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.After[2] = Text("ABC");
       }, {}, "a healthy text within the 13 given"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.After[2] = Text("ABC");
         c.After[2][13] = 'x';
       }, {"Zel_String was given 13 and changed byte 13 of its 80-byte buffer"},
       "the first byte past the length"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(-5);
         c.After[2][0] = 0;
         c.After[2][79] = 'x';
       }, {"Zel_String was given -5 and changed byte 79 of its 80-byte buffer"},
       "a negative length gives nothing; an unchanged byte is no write"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.After[2] = Text("ABCDEFGHIJKLM");
       }, {"note: Zel_String left its 80-byte buffer without a terminating zero in the 13 "
           "bytes it was given"}, "no zero within the length given"},
      {Zel_NumericIndex, [](CallRecord &c) {
         c.Before[2] = c.After[2] = Int16(5);
         for (int i = 5 * 4; i < 20 * 4; ++i) c.After[4][i] = 1;
         c.After[5][4 * 2] = 7;
         c.After[5][5 * 2 + 1] = 7;
       }, {"Zel_Numeric was given 5 and changed entries 5..19 of its 20 readings",
           "Zel_Numeric was given 5 and changed entry 5 of its 20 signal codes"},
       "the count bounds both tables: entries 0..4 are the driver's, 5 on are not"},
      {Zel_ConnectIndex, [](CallRecord &c) {
         c.Before[0] = Int16(0xC800);
         c.After[0] = Int16(0xD400);
         c.After[1] = Int16(1);
       }, {"Zel_Connect changed CardAddress, which it only reads: before C800, after D400"},
       "the card address, in hex; the handle it writes is free"},
      {Zel_TxIndex, [](CallRecord &c) {
         c.Before[0] = Int16(3);
         c.After[0] = Int16(-3);
         c.Before[1] = c.After[1] = Text("RE;SE;ST;TR");
         c.Before[3] = Int16(11);
         c.After[3] = Int16(80);
         c.Before[4] = c.After[4] = Int16(1);
       }, {"Zel_Tx changed UnitAddress, which it only reads: before 3, after -3"},
       "the unit address; the length is the driver's to write back"},
      {Zel_TxIndex, [](CallRecord &c) {
         c.Before[1] = Text("RE;SE;ST;TR");
         c.After[1] = Text("RE;SE;ST;TR;XX");
       }, {"note: Zel_Tx lengthened the command from 11 to 14 characters"}, "lengthened"},
      {Zel_TxIndex, [](CallRecord &c) {
         c.Before[1] = Text("RE;SE;ST;TR");
         c.After[1] = Text("RE");
       }, {}, "shortened: nothing to note"},
      {Zel_DLLVersionIndex, [](CallRecord &c) { c.After[0] = Text("", 'v'); },
       {"Zel_DLLVersion left its 80-byte buffer without a terminating zero: a program that "
        "does not clear the buffer first reads past it"},
       "80 bytes, no zero: a fault for the version"},
      {Zel_DLLVersionIndex, [](CallRecord &c) {
         c.Before[0] = Patterned();
         c.After[0] = Patterned("ZEL 1.0");
       }, {"Zel_DLLVersion left its 80-byte buffer without a terminating zero: a program that "
           "does not clear the buffer first reads past it"},
       "a short version without its zero: the pattern after it shows it",
       [](CallRecord &c) { c.After[0] = Text("ZEL 1.0"); }},
      {Zel_DLLVersionIndex, [](CallRecord &c) {
         c.Before[0] = Patterned();
         c.After[0] = Patterned("ZEL 1.0", true);
       }, {}, "a version with its zero"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.Before[2] = Patterned();
         c.After[2] = Text("ABC");
       }, {"Zel_String was given 13 and changed bytes 13..79 of its 80-byte buffer"},
       "strncpy(buffer, text, 80) into the 13 given: zeros over the pattern"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.Before[2] = Patterned();
         c.After[2] = Patterned("ABC");
       }, {"note: Zel_String left its 80-byte buffer without a terminating zero in the 13 bytes "
           "it was given"}, "a stream text without its zero stays a note"},
      {Zel_TxIndex, [](CallRecord &c) {
         c.Before[1] = Patterned("RE;SE;ST;TR", true);
         c.After[1] = Patterned("RE;SE;ST;TR;XX");
       }, {"note: Zel_Tx left its 80-byte buffer without a terminating zero",
           "note: Zel_Tx lengthened the command from 11 to 14 characters"},
       "the command made longer without its zero: as long as the program sees it",
       [](CallRecord &c) {
         c.Before[1] = Text("RE;SE;ST;TR");
         c.After[1] = Text("RE;SE;ST;TR;XX");
       }},
      {Zel_InitIndex, [](CallRecord &c) {
         c.Before[2] = Int16(1);
         c.After[2] = Int16(2);
         c.After[0][99] = 1;
         c.After[1] = Int16(5);
       }, {"Zel_Init changed CardHandle, which it only reads: before 1, after 2"},
       "the handle of a per-card call; the table and status are written"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.Before[2] = Patterned();
         c.After[2] = Patterned("ABC", true);
         c.After[4] = c.Before[4];
       }, {"note: Zel_String left its UnitStatus unwritten: the caller reads whatever it held "
           "before the call"}, "the status left as handed: the pattern still there"},
      {Zel_ConnectIndex, [](CallRecord &c) {
         c.Before[0] = c.After[0] = Int16(0xC800);
         c.After[1] = c.Before[1];
       }, {"note: Zel_Connect left its CardHandle unwritten: the caller reads whatever it held "
           "before the call"}, "the handle Zel_Connect writes, left"},
      {Zel_StringIndex, [](CallRecord &c) {
         c.Before[3] = c.After[3] = Int16(13);
         c.Before[2] = Patterned();
         c.After[2] = AppendedAt(3, "ABC");
       }, {"Zel_String wrote its text after 3 bytes of its 80-byte buffer it left as they were "
           "(bytes 0..2): it appends to what the buffer held (strcat for strcpy), so the "
           "caller's text begins with stale bytes"}, "strcat after 3 stale bytes"},
      {Zel_DLLVersionIndex, [](CallRecord &c) {
         c.Before[0] = Patterned();
         c.After[0] = AppendedAt(1, "ZEL 1.0");
       }, {}, "one byte left: it may be the driver's own that matched the pattern"},
      {Zel_DLLVersionIndex, [](CallRecord &c) {
         c.Before[0] = Patterned();
         c.After[0] = Patterned();
         c.After[0][40] = 'x';
       }, {"Zel_DLLVersion left its 80-byte buffer without a terminating zero: a program that "
           "does not clear the buffer first reads past it"},
       "bytes written mid-buffer with no zero after them: no append, an unterminated text"},
  };
  for (const ArgumentCase &c : cases) {
    // Starts from a call that wrote its status and handle, so a row sets just what it is about.
    CallRecord call = MakeCall(c.Entry);
    c.Set(call);
    // Copied after Set has run, so that without a SetSeen both views are the same, and with one
    // the row overrides just the buffers that differ.
    CallRecord seen = call;
    // The test for null is needed because calling an empty std::function throws.
    if (c.SetSeen) c.SetSeen(seen);
    EXPECT_EQ(c.Expected, Findings(CheckArgumentValues(call, seen))) << c.Reason;
  }
}

}  // namespace
