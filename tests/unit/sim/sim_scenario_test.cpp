// The sim's scenario reader: every value form, the refusals with their
// file, line and key, and the sample scenarios meaning what their names say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "driver/driver_arguments.h"
#include "same_scenario.h"
#include "scenario.h"

namespace {

// The bad crash rows end their expected message with this text, so the wording of the kinds is
// kept in one place. It works by joining adjacent string literals: write it straight after a
// literal, with no comma or plus between.
#define CRASH_KINDS                                                                        \
  "read, write, divide, illegal, stack_overflow, breakpoint, throw, cxx, 0x and an exception " \
  "code of 1 to 8 hex digits, exit_N, hang, sleep_N (milliseconds), heap_overrun or "         \
  "left_thread"

// Digits come out in upper case with no 0x and no padding: 0xD400 gives "D400" and 0 gives "0".
// Taking an unsigned matters for bytes, since a uint8_t streamed directly would print as a
// character.
std::string Hex(unsigned value) {
  std::ostringstream text;
  text << std::hex << std::uppercase << value;
  return text.str();
}

// Copies the bits instead of converting the number, so 1.5f gives 0x3FC00000 and -0 stays distinct
// from 0. Going through memcpy avoids reading a float through a pointer of another type, which the
// language does not define.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The way back from FloatBits: 0x3F800000 becomes 1.0f. It lets a row state a step such as the
// smallest subnormal exactly, without relying on how a decimal literal is rounded.
float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The length comes first so that no bytes at all still show, as "[0]". The text "AB" with its
// terminating zero prints as "[3] 41 42 0".
std::string BytesText(const std::vector<uint8_t> &bytes) {
  std::string text = "[" + std::to_string(bytes.size()) + "]";
  for (uint8_t b : bytes) text += " " + Hex(b);
  return text;
}

// Every field, one per line, so a mismatch shows what differs.
std::string Describe(const SimScenario &s) {
  // This text goes into failure messages only. Whether two cards are equal is decided by
  // SameScenario, so the layout here can change without changing what passes.
  std::ostringstream d;
  d << "CardAddress=" << Hex(s.CardAddress) << "\nInitStatus=" << s.InitStatus
    << "\nInitStatusElsewhere=" << s.InitStatusElsewhere
    << "\nConnectFailsEverywhere=" << s.ConnectFailsEverywhere << "\nConnectFailAddresses=";
  // Printed in hex because that is how a scenario file spells card addresses; 0xC800 reads as
  // C800, not 51200.
  for (uint16_t a : s.ConnectFailAddresses) d << Hex(a) << ",";
  d << "\nHandle=" << s.Handle << "\nFailedHandle=" << s.FailedHandle
    << "\nOnlineMode=" << s.OnlineMode << "\nOnlineUnits=";
  for (int u : s.OnlineUnits) d << u << ",";
  // The command and the length are optional, so each is tested before it is dereferenced. "none"
  // means the key leaves the buffer or length alone, which differs from a command of no bytes,
  // shown as "[0]".
  d << "\nTxStatus=" << s.TxStatus
    << "\nTxCommand=" << (s.TxCommand ? BytesText(*s.TxCommand) : "none")
    << "\nTxLength=" << (s.TxLength ? std::to_string(*s.TxLength) : "none")
    << "\nStream3Status=" << s.Stream3Status << "\nStream0Status=" << s.Stream0Status
    << "\nOtherStreamStatus=" << s.OtherStreamStatus
    << "\nStringBytes=" << BytesText(s.StringBytes) << "\nStringStatus=" << s.StringStatus
    << "\nNumericStatus=" << s.NumericStatus;
  // Sets are counted from 1 here, as in the keys values.N and signals.N, while the vector counts
  // from 0: "Set2" is NumericSets[1].
  for (size_t n = 0; n < s.NumericSets.size(); ++n) {
    d << "\nSet" << n + 1 << " values=";
    // Readings are shown as bit patterns because a decimal would hide a NaN's payload and could
    // round two neighbouring floats to the same text.
    for (uint32_t bits : s.NumericSets[n].ValueBits) d << Hex(bits) << ",";
    d << " signals=";
    for (int16_t code : s.NumericSets[n].Signals) d << code << ",";
  }
  // An absent control word and an absent call limit get words of their own. A value of 0 is legal
  // for both, so printing 0 for "not given" would make two different cards look alike.
  d << "\nVersionBytes=" << BytesText(s.VersionBytes) << "\nCardInUse=" << s.CardInUse
    << "\nDelayMs=" << s.DelayMs
    << "\nNumericX87Control="
    << (s.NumericX87Control ? Hex(*s.NumericX87Control) : "left alone")
    << "\nStopAfter=" << (s.StopAfter ? std::to_string(*s.StopAfter) : "never")
    << "\nDeadStatus=" << s.DeadStatus << "\nHang=" << s.HangEntry << ":" << s.HangCall;
  // The list holds pointers, so the three crashes are not copied. They print in a fixed order: the
  // entry-point crash, then attach, then detach. The last two belong to no entry point and carry
  // entry -1 when set.
  for (const SimCrash *crash : {&s.Crash, &s.CrashAttach, &s.CrashDetach})
    d << "\nCrash=" << crash->Kind << "," << Hex(crash->Code) << "," << crash->Entry << ":"
      << crash->Call;
  // One number per entry point, in the order of the entry-point list, so the fifth number belongs
  // to Zel_Numeric (index 4). The bytes written past a buffer below follow the same order.
  d << "\nAttachFails=" << s.AttachFails << "\nEntryDelayMs=";
  for (int32_t ms : s.EntryDelayMs) d << ms << ",";
  d << "\nWritePastBytes=";
  for (int32_t bytes : s.WritePastBytes) d << bytes << ",";
  // The steps are shown as bits for the same reason as the readings: a step of 0x00000001 would
  // otherwise be hard to tell from another tiny one.
  d << "\nValuesPerRun=" << Hex(FloatBits(s.ValuesPerRun))
    << "\nValuesPerUnit=" << Hex(FloatBits(s.ValuesPerUnit)) << "\nLeakHandles=" << s.LeakHandles
    << "\nLeakMemoryBytes=" << s.LeakMemoryBytes << "\n";
  return d.str();
}

// Goes by the string's length, so zero bytes inside are kept. A char above 0x7F becomes the byte
// of the same bits whether or not char is signed, as conversion to uint8_t works modulo 256.
std::vector<uint8_t> Bytes(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The form a plain text value takes when there is room for the zero: "AB CD" becomes 6 bytes. Text
// of 80 characters has no room, so that row expects Bytes instead.
std::vector<uint8_t> Terminated(const std::string &text) {
  std::vector<uint8_t> bytes = Bytes(text);
  bytes.push_back(0);
  return bytes;
}

// One accepted text and the card it must give. Expect states only the difference from the default
// card, which keeps a row short and still lets the whole card be compared.
struct GoodCase {
  const char *Reason;
  std::string Text;
  std::function<void(SimScenario &)> Expect;  // applied to the default
};

// Whole cards are compared, not just the field a key names, so a key that also disturbs another
// field fails its row. To add a value form, add a row whose Expect makes the same change by hand.
TEST(SimScenario, AcceptsEveryKeyAndValueForm) {
  // Two rows use this at the edge of the 80-byte limit: all 80 characters, and substr(1), which
  // leaves 79. Their lambdas capture it by reference, so it has to outlive the loop that calls
  // them.
  const std::string letters80(80, 'x');
  const GoodCase cases[] = {
      {"nothing given: the default card", "", [](SimScenario &) {}},
      {"comments, blanks, CRLF and spaces around = are ignored",
       "# comment\r\n\r\n   # indented comment\n  tx_status = 5  \r\n",
       [](SimScenario &s) { s.TxStatus = 5; }},
      {"hex address, lower case", "card_address=d400",
       [](SimScenario &s) { s.CardAddress = 0xD400; }},
      {"hex address with 0x", "card_address=0xFFFF",
       [](SimScenario &s) { s.CardAddress = 0xFFFF; }},
      {"hex address of one digit", "card_address=0", [](SimScenario &s) { s.CardAddress = 0; }},
      {"int16 extremes and a plus sign",
       "init_status=-32768\ninit_status_elsewhere=32767\nhandle=+7",
       [](SimScenario &s) {
         // -32768 and 32767 are the ends of int16, and the next number up is refused in the bad
         // rows. The plus sign of "+7" is accepted and leaves no trace in the value.
         s.InitStatus = -32768;
         s.InitStatusElsewhere = 32767;
         s.Handle = 7;
       }},
      {"every other status key",
       "tx_status=-1\nstream3_status=2\nstream0_status=3\nother_stream_status=4\n"
       "string_status=5\nnumeric_status=6\ncard_in_use=7\ndead_status=8",
       [](SimScenario &s) {
         // The keys here get different numbers, so a reader that stored one key's value in another
         // key's field would be caught.
         s.TxStatus = -1;
         s.Stream3Status = 2;
         s.Stream0Status = 3;
         s.OtherStreamStatus = 4;
         s.StringStatus = 5;
         s.NumericStatus = 6;
         s.CardInUse = 7;
         s.DeadStatus = 8;
       }},
      {"connect fails everywhere", "connect_fails=all",
       [](SimScenario &s) { s.ConnectFailsEverywhere = true; }},
      {"hang: the first call of an entry point", "hang=Zel_Init",
       [](SimScenario &s) {
         // The entry is stored as its index in the entry-point list, where Zel_Init is 0. With no
         // ":N" in the value the call is 1, and calls count from 1.
         s.HangEntry = 0;
         s.HangCall = 1;
       }},
      {"hang: the N-th call", "hang=Zel_PowerOff:3",
       [](SimScenario &s) {
         // Zel_PowerOff sits at index 11 of the entry-point list. These literal indexes depend on
         // the list's order, so reordering the list means changing them here.
         s.HangEntry = 11;
         s.HangCall = 3;
       }},
      {"delay per entry point, the extremes", "delay.Zel_Tx=60000\ndelay.Zel_CardInUse=0\n"
       "delay.Zel_Connect=7",
       [](SimScenario &s) {
         // Only two of the three keys need a line. delay.Zel_CardInUse=0 must leave index 8 as the
         // default card has it, so the row also checks that a pause of 0 is the same as none
         // given.
         s.EntryDelayMs[1] = 60000;
         s.EntryDelayMs[6] = 7;
       }},
      {"connect fails at a list, commas and blanks mixed",
       "connect_fails=C800, 0xD400 d500",
       [](SimScenario &s) { s.ConnectFailAddresses = {0xC800, 0xD400, 0xD500}; }},
      {"failed handle, most negative", "failed_handle=-32768",
       [](SimScenario &s) { s.FailedHandle = -32768; }},
      {"online untouched", "online=untouched",
       [](SimScenario &s) {
         // The unit list is emptied along with the mode change, so units of the default card are
         // not left behind in the expected one.
         s.OnlineMode = SimOnlineUntouched;
         s.OnlineUnits.clear();
       }},
      {"online none", "online=none",
       [](SimScenario &s) {
         // "none" has no mode of its own: it is the exact mode with no units in the list. The mode
         // is therefore needed to tell it from "untouched", whose list is empty too.
         s.OnlineMode = SimOnlineExact;
         s.OnlineUnits.clear();
       }},
      {"online list, lowest and highest unit", "online=50,1",
       [](SimScenario &s) {
         // 1 and 50 are the lowest and highest unit addresses; 0 and 51 are refused in the bad
         // rows. The units are expected in the order the file gives them.
         s.OnlineMode = SimOnlineExact;
         s.OnlineUnits = {50, 1};
       }},
      {"online clear list", "online=clear:1 2 3",
       [](SimScenario &s) {
         // The prefix "clear:" picks the mode and the rest is an ordinary unit list, in which
         // blanks separate as well as commas.
         s.OnlineMode = SimOnlineClear;
         s.OnlineUnits = {1, 2, 3};
       }},
      {"online as an exact table, the rest 0", "online=table:1,-1,0,32767",
       [](SimScenario &s) {
         // A table holds one value per unit by position, so the unit list stays empty. The assign
         // gives all units 0 first; then the four given values go to indexes 0 to 3. The third
         // value is 0 already, which is why index 2 has no line.
         s.OnlineMode = SimOnlineTable;
         s.OnlineUnits.clear();
         s.OnlineTable.assign(ZelUnitCount, 0);
         s.OnlineTable[0] = 1;
         s.OnlineTable[1] = -1;
         s.OnlineTable[3] = 32767;
       }},
      {"answers at given addresses, any spelling of the address",
       "address.c900.handle=-5\naddress.0xC900.init_status=0\naddress.d4.online=none",
       [](SimScenario &s) {
         // Addresses are looked up by number, not by spelling, so c900 and 0xC900 fill two fields
         // of a single entry. Indexing creates the entry on first use.
         s.Addresses[0xC900].Handle = -5;
         s.Addresses[0xC900].InitStatus = 0;
         // "d4" has two digits and means 0x00D4; it is not padded on the right to D400.
         s.Addresses[0x00D4].Online = SimOnlineAction{SimOnlineExact, {}, {}};
       }},
      {"a delay per entry point, up to a minute", "delay.Zel_Numeric=20\ndelay.Zel_DLLDelay=60000",
       [](SimScenario &s) {
         // Zel_Numeric is index 4 and Zel_DLLDelay index 10 in the entry-point list. 60000 is the
         // longest pause accepted; 60001 is refused in the bad rows.
         s.EntryDelayMs[4] = 20;
         s.EntryDelayMs[10] = 60000;
       }},
      {"runs given in any order, each card from the run before",
       "run.3.tx_status=7\nrun.2.tx_status=5\nrun.2.string=hex:\ntx_length=5\n"
       "run.3.tx_length=untouched\nrun.3.address.C800.handle=-1",
       [](SimScenario &s) {
         // The plain keys must be applied before the card is copied for the runs, since run 2
         // starts from the file's own card even though tx_length stands after the run keys in the
         // text.
         s.TxLength = 5;
         SimScenario two = s, three;
         // Cards of later runs carry no numeric sets. Numeric answers go by call, not by run, and
         // giving values for a run is refused.
         two.NumericSets.clear();
         two.TxStatus = 5;
         two.StringBytes.clear();
         // Run 3 starts from run 2's card, not from the file's: it inherits the emptied string,
         // then replaces the status 5 by 7. Copying from s here would bring the default string
         // back.
         three = two;
         three.TxStatus = 7;
         // "untouched" takes the inherited length of 5 away again, leaving the optional empty.
         // That is different from a length of 0.
         three.TxLength.reset();
         three.Addresses[0xC800].Handle = -1;
         // The two vectors go together by position: RunCards[0] is the card of run 2. They are in
         // ascending order of run although the text gives run 3 first. They are set last so that
         // the copies above hold no runs of their own.
         s.RunNumbers = {2, 3};
         s.RunCards = {two, three};
       }},
      {"text gets a terminating zero", "tx_command=AB CD",
       [](SimScenario &s) { s.TxCommand = Terminated("AB CD"); }},
      {"hex bytes exactly, embedded zero, blanks between", "tx_command=hex:41 00 4243\ntx_length=80",
       [](SimScenario &s) {
         // Hex bytes get no terminating zero, unlike text, so the result is exactly 4 bytes.
         // Blanks between byte pairs are dropped, and "4243" gives two bytes.
         s.TxCommand = std::vector<uint8_t>{0x41, 0x00, 0x42, 0x43};
         s.TxLength = 80;
       }},
      {"text of 79 characters: zero makes 80", "string=" + letters80.substr(1),
       [&](SimScenario &s) { s.StringBytes = Terminated(letters80.substr(1)); }},
      {"text of 80 characters: no room for a zero", "string=" + letters80,
       [&](SimScenario &s) { s.StringBytes = Bytes(letters80); }},
      {"empty hex: nothing written", "string=hex:",
       [](SimScenario &s) { s.StringBytes.clear(); }},
      {"# and = inside a value are text", "version=V#1=2",
       [](SimScenario &s) { s.VersionBytes = Terminated("V#1=2"); }},
      {"decimal readings, the rest of the channels 0", "values=1.5,-2.25 0.1",
       [](SimScenario &s) {
         // All channels are zeroed first because a values key replaces the whole set. Channels
         // past the last given reading do not keep the default card's readings.
         s.NumericSets[0].ValueBits = {};
         s.NumericSets[0].ValueBits[0] = 0x3FC00000;  // 1.5
         s.NumericSets[0].ValueBits[1] = 0xC0100000;  // -2.25
         s.NumericSets[0].ValueBits[2] = 0x3DCCCCCD;  // nearest float to 0.1
       }},
      {"decimal subnormal rounds to the nearest float", "values=1e-45,-1.17549421e-38",
       [](SimScenario &s) {
         // The smallest float above 0 is about 1.4e-45, and 1e-45 is nearer to it than to 0, so it
         // must become bit pattern 1 and not vanish. The second value is the largest subnormal,
         // 0x007FFFFF, with the sign bit set. A reader that flushed subnormals to zero would fail
         // both.
         s.NumericSets[0].ValueBits = {};
         s.NumericSets[0].ValueBits[0] = 0x00000001;
         s.NumericSets[0].ValueBits[1] = 0x807FFFFF;
       }},
      {"bit patterns kept exactly: NaN payload, -inf, subnormal",
       "values=0x7FC00001,0xff800000,0x00000001",
       [](SimScenario &s) {
         // These patterns have to be carried as integers. A decimal cannot spell the payload 1 of
         // this NaN, and the lower-case hex digits in the text must give the same bits as
         // upper-case ones.
         s.NumericSets[0].ValueBits = {};
         s.NumericSets[0].ValueBits[0] = 0x7FC00001;
         s.NumericSets[0].ValueBits[1] = 0xFF800000;
         s.NumericSets[0].ValueBits[2] = 0x00000001;
       }},
      {"twenty signal codes at int16 edges",
       "signals=-1,127,128,-32768,32767,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9",
       [](SimScenario &s) {
         // Twenty codes fill all channels, so nothing is left to padding. 127 and 128 lie on
         // either side of the signed byte limit: code that narrowed a signal to 8 bits would turn
         // 128 into -128.
         s.NumericSets[0].Signals = {-1, 127, 128, -32768, 32767, 0, 0, 0, 0, 0,
                                     0,  0,   0,   0,      0,     0, 0, 0, 0, 9};
       }},
      {"values.1 is values", "values.1=2",
       [](SimScenario &s) {
         // 0x40000000 is 2.0. The key with number 1 writes set 1 itself, so no second set may
         // appear.
         s.NumericSets[0].ValueBits = {};
         s.NumericSets[0].ValueBits[0] = 0x40000000;
       }},
      {"set 2 takes the signals of set 1", "values.2=2",
       [](SimScenario &s) {
         // Set 2 starts as a copy of set 1, and only its readings are replaced. The signals that
         // were not given are therefore those of set 1, not zeros.
         SimNumericSet second = s.NumericSets[0];
         second.ValueBits = {};
         second.ValueBits[0] = 0x40000000;
         s.NumericSets.push_back(second);
       }},
      {"set 3 only: set 2 repeats set 1, set 3 takes its values", "signals.3=5",
       [](SimScenario &s) {
         // Giving set 3 alone makes three sets. The missing set 2 is filled with a plain copy of
         // set 1, and set 3 keeps set 1's readings while its signals become 5 followed by zeros.
         SimNumericSet third = s.NumericSets[0];
         third.Signals = {};
         third.Signals[0] = 5;
         s.NumericSets.push_back(s.NumericSets[0]);
         s.NumericSets.push_back(third);
       }},
      {"highest set number: one per run of the longest repeat", "values.10000=0x00000000",
       [](SimScenario &s) {
         // Both copies are taken before the vector grows. Resizing to 9999 fills sets 2 to 9999
         // with set 1, and the last push makes set 10000 at index 9999, with zero readings and the
         // signals of set 1. The next number, 10001, is refused as an unknown key.
         SimNumericSet first = s.NumericSets[0], last = first;
         last.ValueBits = {};
         s.NumericSets.resize(9999, first);
         s.NumericSets.push_back(last);
       }},
      {"pause and silence limits", "delay_ms=60000\nstop_after=0",
       [](SimScenario &s) {
         // 60000 is the longest pause accepted. A call limit of 0 is a real limit and must be
         // stored as 0, not taken for "never", which leaves the optional empty.
         s.DelayMs = 60000;
         s.StopAfter = 0;
       }},
      {"stop_after never, no pause", "stop_after=never\ndelay_ms=0",
       [](SimScenario &s) { s.DelayMs = 0; }},
      {"x87 control word, invalid operation unmasked", "numeric_x87_control=1332",
       [](SimScenario &s) { s.NumericX87Control = 0x1332; }},
      {"x87 control word 0 with 0x: kept, not taken as absent",
       "numeric_x87_control=0x0", [](SimScenario &s) { s.NumericX87Control = 0; }},
      {"fault writes: past the end, before the start, a list",
       "fault_write=Zel_DLLVersion.Version:96, Zel_Init.OnlineTable:-1 Zel_Test.Stream:0",
       [](SimScenario &s) {
         // Offsets are signed, so -1 names the byte before the buffer. The text separates its
         // places once by a comma with a blank and once by a blank alone, and neither form may
         // yield an empty place.
         s.FaultWrites = {{"Zel_DLLVersion", "Version", 96},
                          {"Zel_Init", "OnlineTable", -1},
                          {"Zel_Test", "Stream", 0}};
       }},
      {"fault reads beside fault writes", "fault_read=Zel_Tx.Command:96\nfault_write=Zel_Tx.Command:0",
       [](SimScenario &s) {
         // Reads and writes go to separate lists, so the same argument can stand in both with
         // different offsets.
         s.FaultReads = {{"Zel_Tx", "Command", 96}};
         s.FaultWrites = {{"Zel_Tx", "Command", 0}};
       }},
      {"fault write offsets at their limits",
       "fault_write=Zel_Tx.Command:-4096,Zel_Tx.Command:8191",
       [](SimScenario &s) {
         // Both ends of the accepted range, -4096 and 8191; 8192 is refused in the bad rows. Two
         // places in the same argument are kept as two entries, and the second does not replace
         // the first.
         s.FaultWrites = {{"Zel_Tx", "Command", -4096}, {"Zel_Tx", "Command", 8191}};
       }},
      {"zeros past the limit of each buffer, at the extremes",
       "write_past=Zel_String:67, Zel_Numeric:4096 Zel_Tx:1,Zel_DLLVersion:80",
       [](SimScenario &s) {
         // The indexes are those of the entry-point list: Zel_String 3, Zel_Numeric 4, Zel_Tx 1,
         // Zel_DLLVersion 9. The counts run from 1 to 4096; 0 and 4097 are refused in the bad
         // rows.
         s.WritePastBytes[3] = 67;
         s.WritePastBytes[4] = 4096;
         s.WritePastBytes[1] = 1;
         s.WritePastBytes[9] = 80;
       }},
      {"readings by run and by unit: any finite step, decimal or bits",
       "values_per_run=-0.5\nvalues_per_unit=0x00000001",
       [](SimScenario &s) {
         // -0.5 is exact in binary, so the decimal form needs no rounding here. The second step is
         // given as bits and must arrive as the smallest subnormal, not as the number 1.
         s.ValuesPerRun = -0.5f;
         s.ValuesPerUnit = BitsFloat(1);
       }},
      {"leaks per connection, the most", "leak_handles=1000\nleak_memory=16777216",
       [](SimScenario &s) {
         // The largest values accepted. One more of either, 1001 handles or 16777217 bytes, is
         // refused in the bad rows.
         s.LeakHandles = 1000;
         s.LeakMemoryBytes = 16777216;
       }},
      {"crash: the first call of an entry point", "crash=Zel_Init:write",
       [](SimScenario &s) { s.Crash = {SimCrashWrite, 0, 0, 1}; }},
      {"crash: the N-th call, an entry point without pointers",
       "crash=Zel_CardInUse:3:stack_overflow",
       [](SimScenario &s) { s.Crash = {SimCrashStackOverflow, 0, 8, 3}; }},
      {"crash: an exception code of eight hex digits, either case",
       "crash=Zel_Tx:0xe06D7363", [](SimScenario &s) { s.Crash = {SimCrashRaise, 0xE06D7363, 1, 1}; }},
      {"crash: a code of one digit", "crash=Zel_Tx:2:0x1",
       [](SimScenario &s) { s.Crash = {SimCrashRaise, 1, 1, 2}; }},
      {"what takes a process down: an exit code, a hang, a sleep, a heap overrun, a thread",
       "crash=Zel_Init:2:exit_3\ncrash_attach=sleep_2500\ncrash_detach=hang",
       [](SimScenario &s) {
         // The members are kind, code, entry and call, in that order. The code carries the number
         // of the kind: exit code 3 or 2500 ms of sleep, and 0 for a hang. Crashes at attach and
         // detach belong to no entry point, so they have entry -1 and call 1.
         s.Crash = {SimCrashExit, 3, 0, 2};
         s.CrashAttach = {SimCrashSleep, 2500, -1, 1};
         s.CrashDetach = {SimCrashHang, 0, -1, 1};
       }},
      {"a heap overrun and a thread left running", "crash=Zel_Tx:heap_overrun\ncrash_attach=left_thread",
       [](SimScenario &s) {
         // Zel_Tx is entry 1, and its call defaults to 1 because the text gives no number. Both
         // kinds take no number of their own, so the code stays 0.
         s.Crash = {SimCrashHeapOverrun, 0, 1, 1};
         s.CrashAttach = {SimCrashLeftThread, 0, -1, 1};
       }},
      {"crashes of DllMain, every other kind",
       "crash_attach=breakpoint\ncrash_detach=cxx\ncrash=Zel_Test:throw",
       [](SimScenario &s) {
         // The three keys write three separate crashes, and giving one does not replace another.
         // Zel_Test is entry 2.
         s.CrashAttach = {SimCrashBreakpoint, 0, -1, 1};
         s.CrashDetach = {SimCrashCxx, 0, -1, 1};
         s.Crash = {SimCrashThrow, 0, 2, 1};
       }},
      {"DllMain refuses the load", "attach_fails=1", [](SimScenario &s) { s.AttachFails = true; }},
      {"and does not", "attach_fails=0", [](SimScenario &) {}},
      {"state faults: one entry twice, an entry without pointers",
       "fault_state=Zel_Numeric:ebx Zel_Numeric:x87_stack, Zel_CardInUse:direction_flag",
       [](SimScenario &s) {
         // Places are kept in file order, and an entry point may appear more than once with a
         // different state each time. Both faults of Zel_Numeric must survive.
         s.StateFaults = {{"Zel_Numeric", SimBreakEbx},
                          {"Zel_Numeric", SimBreakX87Stack},
                          {"Zel_CardInUse", SimBreakDirectionFlag}};
       }},
  };
  // The checks are EXPECTs, so one failing row does not hide the ones after it.
  for (const GoodCase &row : cases) {
    const std::string &text = row.Text;
    SimScenario expected = DefaultScenario();
    // The expected card and the parsed one start from two separate default cards. The parser thus
    // cannot affect the card it is compared with.
    row.Expect(expected);
    SimScenario got = DefaultScenario();
    std::string error;
    bool parsed = ParseScenario(text, "t.scn", got, error);
    EXPECT_TRUE(parsed) << row.Reason << "\ninput: " << text << "\nerror: " << error;
    // Compared even if parsing failed, so the message shows both cards beside the parser's error.
    EXPECT_TRUE(SameScenario(expected, got))
        << row.Reason << "\ninput: " << text << "\nexpected:\n"
        << Describe(expected) << "got:\n" << Describe(got);
  }
}

// One refused text and the complete message it must give. Messages are compared whole, so
// rewording one in the reader means changing its rows here.
struct BadCase {
  const char *Reason;
  std::string Text;
  std::string Error;
};

// A message has the form file:line: reason, where the line counts comments and blank lines too.
// Where a value is quoted it is the faulty part of a list, for example "xyz" out of "C800,xyz",
// not the whole list.
TEST(SimScenario, RefusesWithFileLineAndKey) {
  // One "0" and then 50 times ",0" gives 51 entries, one more than there are units, for the row
  // that overfills an online table.
  std::string zeros51 = "0";
  for (int i = 1; i < 51; ++i) zeros51 += ",0";
  const BadCase cases[] = {
      {"unknown key", "colour=blue", "t.scn:1: unknown key \"colour\""},
      {"hang of no entry point", "hang=Zel_Nothing",
       "t.scn:1: bad value for key \"hang\": \"Zel_Nothing\" is not NAME or NAME:N, NAME an "
       "entry point and N from 1"},
      {"hang of call 0", "hang=Zel_Init:0",
       "t.scn:1: bad value for key \"hang\": \"Zel_Init:0\" is not NAME or NAME:N, NAME an "
       "entry point and N from 1"},
      {"delay of no entry point", "delay.Zel_Nothing=5",
       "t.scn:1: unknown key \"delay.Zel_Nothing\""},
      {"delay past a minute", "delay.Zel_Tx=60001",
       "t.scn:1: bad value for key \"delay.Zel_Tx\": \"60001\" is not a pause from 0 to 60000 ms"},
      {"delay given twice", "delay.Zel_Tx=1\ndelay.Zel_Tx=2",
       "t.scn:2: key \"delay.Zel_Tx\" given twice (first on line 1)"},
      {"keys are case-sensitive", "TX_STATUS=1", "t.scn:1: unknown key \"TX_STATUS\""},
      {"line counts comments and blanks", "# one\n\ntx_status=five",
       "t.scn:3: bad value for key \"tx_status\": \"five\" is not a whole number "
       "from -32768 to 32767"},
      {"int16 overflow", "stream0_status=32768",
       "t.scn:1: bad value for key \"stream0_status\": \"32768\" is not a whole "
       "number from -32768 to 32767"},
      {"empty status", "card_in_use=",
       "t.scn:1: bad value for key \"card_in_use\": \"\" is not a whole number "
       "from -32768 to 32767"},
      {"five hex digits", "card_address=C8000",
       "t.scn:1: bad value for key \"card_address\": \"C8000\" is not a hex "
       "address from 0 to FFFF"},
      {"not a hex digit", "card_address=G800",
       "t.scn:1: bad value for key \"card_address\": \"G800\" is not a hex "
       "address from 0 to FFFF"},
      {"bad address inside a list", "connect_fails=C800,xyz",
       "t.scn:1: bad value for key \"connect_fails\": \"xyz\" is not a hex "
       "address from 0 to FFFF"},
      {"failed handle must be negative", "failed_handle=0",
       "t.scn:1: bad value for key \"failed_handle\": \"0\" is not negative"},
      {"unit 0", "online=0",
       "t.scn:1: bad value for key \"online\": \"0\" is not a unit address from 1 to 50"},
      {"unit 51", "online=clear:2,51",
       "t.scn:1: bad value for key \"online\": \"51\" is not a unit address from 1 to 50"},
      {"clear without units", "online=clear:",
       "t.scn:1: bad value for key \"online\": no unit addresses"},
      {"odd hex digits", "string=hex:414",
       "t.scn:1: bad value for key \"string\": \"hex:414\": odd number of hex digits"},
      {"bad hex digit", "string=hex:4G",
       "t.scn:1: bad value for key \"string\": \"hex:4G\": 'G' is not a hex digit"},
      {"text over 80 bytes", "version=" + std::string(81, 'v'),
       ("t.scn:1: bad value for key \"version\": \"" + std::string(81, 'v') +
        "\" is 81 bytes, more than 80")},
      {"bit pattern too short", "values=0x7FC0",
       "t.scn:1: bad value for key \"values\": reading 1: \"0x7FC0\" is not a bit "
       "pattern of 8 hex digits"},
      {"nan only as a bit pattern", "values=1,nan",
       "t.scn:1: bad value for key \"values\": reading 2: \"nan\" is not a finite "
       "decimal number (use 0x and 8 hex digits for NaN or infinity)"},
      {"decimal overflow to infinity", "values=1e39",
       "t.scn:1: bad value for key \"values\": reading 1: \"1e39\" is not a finite "
       "decimal number (use 0x and 8 hex digits for NaN or infinity)"},
      {"trailing garbage", "values=1.5x",
       "t.scn:1: bad value for key \"values\": reading 1: \"1.5x\" is not a finite "
       "decimal number (use 0x and 8 hex digits for NaN or infinity)"},
      {"21 readings", "values=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
       "t.scn:1: bad value for key \"values\": 21 readings, expected 1 to 20"},
      {"bad signal", "signals.2=1,x",
       "t.scn:1: bad value for key \"signals.2\": signal 2: \"x\" is not a whole "
       "number from -32768 to 32767"},
      {"set 10001", "values.10001=1", "t.scn:1: unknown key \"values.10001\""},
      {"set 0", "signals.0=1", "t.scn:1: unknown key \"signals.0\""},
      {"pause over a minute", "delay_ms=60001",
       "t.scn:1: bad value for key \"delay_ms\": \"60001\" is not a pause from 0 to 60000 ms"},
      {"x87 control word of five digits", "numeric_x87_control=1037F",
       "t.scn:1: bad value for key \"numeric_x87_control\": \"1037F\" is not a 16-bit "
       "hex value (1 to 4 hex digits)"},
      {"negative call count", "stop_after=-1",
       "t.scn:1: bad value for key \"stop_after\": \"-1\" is not never or a number of calls"},
      {"key given twice", "tx_status=1\n\ntx_status=2",
       "t.scn:3: key \"tx_status\" given twice (first on line 1)"},
      {"values.1 and values are one key", "values=1\nvalues.1=2",
       "t.scn:2: key \"values.1\" given twice (first on line 1)"},
      {"no =", "tx_status 5", "t.scn:1: expected key=value, got \"tx_status 5\""},
      {"fault write of a value argument", "fault_write=Zel_DLLDelay.Delay:0",
       "t.scn:1: bad value for key \"fault_write\": \"Zel_DLLDelay.Delay:0\" is not ENTRY.ARGUMENT:OFFSET "
       "with a pointer argument and an offset from -4096 to 8191"},
      {"fault write of an argument the entry point lacks", "fault_write=Zel_Tx.Text:0",
       "t.scn:1: bad value for key \"fault_write\": \"Zel_Tx.Text:0\" is not ENTRY.ARGUMENT:OFFSET "
       "with a pointer argument and an offset from -4096 to 8191"},
      {"fault write without an offset", "fault_write=Zel_Tx.Command",
       "t.scn:1: bad value for key \"fault_write\": \"Zel_Tx.Command\" is not ENTRY.ARGUMENT:OFFSET "
       "with a pointer argument and an offset from -4096 to 8191"},
      {"fault write offset too far", "fault_write=Zel_Tx.Command:8192",
       "t.scn:1: bad value for key \"fault_write\": \"Zel_Tx.Command:8192\" is not ENTRY.ARGUMENT:OFFSET "
       "with a pointer argument and an offset from -4096 to 8191"},
      {"fault write, empty", "fault_write=",
       "t.scn:1: bad value for key \"fault_write\": no ENTRY.ARGUMENT:OFFSET given"},
      {"crash of no entry point", "crash=Zel_Nothing:write",
       "t.scn:1: bad value for key \"crash\": \"Zel_Nothing:write\" is not NAME:KIND or "
       "NAME:N:KIND, NAME an entry point, N from 1 and KIND one of " CRASH_KINDS},
      {"crash without a kind", "crash=Zel_Init",
       "t.scn:1: bad value for key \"crash\": \"Zel_Init\" is not NAME:KIND or NAME:N:KIND, "
       "NAME an entry point, N from 1 and KIND one of " CRASH_KINDS},
      {"crash of call 0", "crash=Zel_Init:0:write",
       "t.scn:1: bad value for key \"crash\": \"Zel_Init:0:write\" is not NAME:KIND or "
       "NAME:N:KIND, NAME an entry point, N from 1 and KIND one of " CRASH_KINDS},
      {"an exception code of nine digits", "crash_detach=0x100000000",
       "t.scn:1: bad value for key \"crash_detach\": \"0x100000000\" is not one of " CRASH_KINDS},
      {"an exit without its code", "crash_attach=exit_",
       "t.scn:1: bad value for key \"crash_attach\": \"exit_\" is not one of " CRASH_KINDS},
      {"a sleep of no number", "crash_detach=sleep_1s",
       "t.scn:1: bad value for key \"crash_detach\": \"sleep_1s\" is not one of " CRASH_KINDS},
      {"a kind of no name", "crash_attach=explode",
       "t.scn:1: bad value for key \"crash_attach\": \"explode\" is not one of " CRASH_KINDS},
      {"attach_fails other than 0 and 1", "attach_fails=yes",
       "t.scn:1: bad value for key \"attach_fails\": \"yes\" is not 0 or 1"},
      {"a crash per run", "run.2.crash=Zel_Tx:write",
       "t.scn:1: key \"run.2.crash\": \"crash\" holds for every run and cannot be given per run"},
      {"state fault of an unknown register", "fault_state=Zel_Tx:eax",
       "t.scn:1: bad value for key \"fault_state\": \"Zel_Tx:eax\" is not ENTRY:WHAT with WHAT one "
       "of ebx, esi, edi, ebp, direction_flag, x87_control_word, mxcsr, x87_stack"},
      {"state fault of an unknown entry point", "fault_state=Zel_Bogus:ebx",
       "t.scn:1: bad value for key \"fault_state\": \"Zel_Bogus:ebx\" is not ENTRY:WHAT with WHAT one "
       "of ebx, esi, edi, ebp, direction_flag, x87_control_word, mxcsr, x87_stack"},
      {"no key", " = 5", "t.scn:1: expected key=value, got \"= 5\""},
      {"address key of an unknown part", "address.C800.status=1",
       "t.scn:1: unknown key \"address.C800.status\""},
      {"address past FFFF", "address.10000.handle=1",
       "t.scn:1: unknown key \"address.10000.handle\""},
      {"one address in two spellings is one key", "address.c800.handle=1\naddress.0xC800.handle=2",
       "t.scn:2: key \"address.0xC800.handle\" given twice (first on line 1)"},
      {"a table of 51 entries", "online=table:" + zeros51,
       "t.scn:1: bad value for key \"online\": 51 table entries, expected 1 to 50"},
      {"a delay for no entry point", "delay.Zel_Foo=1", "t.scn:1: unknown key \"delay.Zel_Foo\""},
      {"a delay over a minute", "delay.Zel_Tx=60001",
       "t.scn:1: bad value for key \"delay.Zel_Tx\": \"60001\" is not a pause from 0 to 60000 ms"},
      {"run 1 is the file's plain keys", "run.1.tx_status=5", "t.scn:1: unknown key \"run.1.tx_status\""},
      {"a run past the longest repeat", "run.10001.tx_status=5",
       "t.scn:1: unknown key \"run.10001.tx_status\""},
      {"numeric answers go by call, not by run", "run.2.values=1",
       "t.scn:1: key \"run.2.values\": \"values\" holds for every run and cannot be given per run"},
      {"a run key's bad value names the whole key", "run.2.tx_status=x",
       "t.scn:1: bad value for key \"run.2.tx_status\": \"x\" is not a whole number from "
       "-32768 to 32767"},
      {"faults hold for every run", "run.2.fault_write=Zel_Test.Stream:0",
       "t.scn:1: key \"run.2.fault_write\": \"fault_write\" holds for every run and cannot be "
       "given per run"},
      {"a run key given twice", "run.2.tx_status=1\nrun.2.tx_status=2",
       "t.scn:2: key \"run.2.tx_status\" given twice (first on line 1)"},
      {"zeros past a buffer of an entry point without one", "write_past=Zel_Test:4",
       "t.scn:1: bad value for key \"write_past\": \"Zel_Test:4\" is not ENTRY:N with ENTRY one "
       "of Zel_Tx, Zel_String, Zel_Numeric, Zel_DLLVersion and N from 1 to 4096"},
      {"no zero bytes past", "write_past=Zel_String:0",
       "t.scn:1: bad value for key \"write_past\": \"Zel_String:0\" is not ENTRY:N with ENTRY one "
       "of Zel_Tx, Zel_String, Zel_Numeric, Zel_DLLVersion and N from 1 to 4096"},
      {"more zero bytes past than 4096", "write_past=Zel_Tx:4097",
       "t.scn:1: bad value for key \"write_past\": \"Zel_Tx:4097\" is not ENTRY:N with ENTRY one "
       "of Zel_Tx, Zel_String, Zel_Numeric, Zel_DLLVersion and N from 1 to 4096"},
      {"write_past, empty", "write_past=",
       "t.scn:1: bad value for key \"write_past\": no ENTRY:N given"},
      {"an infinite step", "values_per_run=0x7F800000",
       "t.scn:1: bad value for key \"values_per_run\": \"0x7F800000\" is not a finite number"},
      {"a step that is no number", "values_per_unit=x",
       "t.scn:1: bad value for key \"values_per_unit\": \"x\" is not a finite number"},
      {"too many leaked handles", "leak_handles=1001",
       "t.scn:1: bad value for key \"leak_handles\": \"1001\" is not a number of handles from 0 "
       "to 1000"},
      {"too much leaked memory", "leak_memory=16777217",
       "t.scn:1: bad value for key \"leak_memory\": \"16777217\" is not a number of bytes from 0 "
       "to 16777216"},
      {"leaks hold for every run", "run.2.leak_handles=1",
       "t.scn:1: key \"run.2.leak_handles\": \"leak_handles\" holds for every run and cannot be "
       "given per run"},
  };
  // Each row starts from a fresh card, so what one text may have done to it cannot reach the next
  // row.
  for (const BadCase &row : cases) {
    SimScenario got = DefaultScenario();
    got.TxStatus = 99;  // must survive a refusal
    std::string error;
    bool parsed = ParseScenario(row.Text, "t.scn", got, error);
    EXPECT_FALSE(parsed) << row.Reason << "\ninput: " << row.Text;
    EXPECT_EQ(row.Error, error) << row.Reason << "\ninput: " << row.Text;
    // Some texts hold a good line before the bad one: in "tx_status=1", blank, "tx_status=2" the
    // first line is valid. Finding 99 here shows that nothing read before the refusal reaches the
    // caller's card.
    EXPECT_EQ(99, got.TxStatus) << row.Reason << ": scenario changed by a refused text";
  }
}

// A file that is not plain text with LF or CRLF line ends is named as what
// it is; the bytes a refusal quotes are shown escaped, none raw.
TEST(SimScenario, RefusalsNameTheFilesFormAndShowItsBytesEscaped) {
  // The messages about a byte-order mark or UTF-16 all end in this advice. The message on CR line
  // ends has its own, since saving as plain text would not cure it.
  const std::string save = ": save it as plain text (ANSI, or UTF-8 without a byte-order mark)";
  // Texts with zero bytes are given with their length, as a plain literal would end at the first
  // zero. Some literals are split on purpose: in "\xbf" followed by "delay" the d would be read as
  // another hex digit, and "\0" followed by "1" would become the single octal escape \01. Keep the
  // splits and recount the lengths when changing a row.
  const BadCase cases[] = {
      {"a UTF-8 byte-order mark", "\xef\xbb\xbf" "delay_ms=0\n",
       "t.scn:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF)" + save},
      {"UTF-16, little-endian", std::string("\xff\xfe" "d\0=\0" "1\0", 8),
       "t.scn:1: the file is UTF-16, little-endian (byte-order mark FF FE)" + save},
      {"UTF-16, big-endian", std::string("\xfe\xff\0d\0=\0" "1", 8),
       "t.scn:1: the file is UTF-16, big-endian (byte-order mark FE FF)" + save},
      {"UTF-16 without a mark", std::string("d\0=\0" "1\0", 6),
       "t.scn:1: the file looks like UTF-16 without a byte-order mark (every other byte is "
       "zero)" + save},
      {"CR line ends, a comment first", "# recorded\rtx_status=5\r",
       "t.scn:1: the file's lines end in CR alone (no LF), so it reads as one line: end them in "
       "LF or CRLF"},
      {"an escape sequence in a key", "col\x1b[31mour=1", "t.scn:1: unknown key \"col\\x1B[31mour\""},
      {"a zero byte in a key", std::string("ke\0y=1", 6), "t.scn:1: unknown key \"ke\\x00y\""},
      {"a CR inside a line", "a\rb=1\n", "t.scn:1: unknown key \"a\\x0Db\""},
      {"high bytes, quote and backslash in a value", "tx_status=\xe9\"\\",
       "t.scn:1: bad value for key \"tx_status\": \"\\xE9\\x22\\x5C\" is not a whole number from "
       "-32768 to 32767"},
      {"a control byte among hex digits", "string=hex:4\x07",
       "t.scn:1: bad value for key \"string\": \"hex:4\\x07\": '\\x07' is not a hex digit"},
  };
  // Each text goes through both readers, the one that stops at the first refusal and the one that
  // collects them all.
  for (const BadCase &row : cases) {
    SimScenario got = DefaultScenario();
    std::string error;
    EXPECT_FALSE(ParseScenario(row.Text, "t.scn", got, error)) << row.Reason;
    EXPECT_EQ(row.Error, error) << row.Reason;
    SimScenarioCheck check = CheckScenario(row.Text, "t.scn");
    // The list must hold this message and nothing else. For a UTF-16 file this means one message
    // on its form, not another for each line that could not be read.
    EXPECT_EQ((std::vector<std::string>{row.Error}), check.Refusals) << row.Reason;
  }
  // One line ended by a CR alone, and CRs before LFs, are read.
  SimScenario got;
  std::string error;
  // A CR at the very end of the text is dropped as a line end. It counts as an error only when
  // more text follows it, as in the rows above with "a\rb=1" or the recording whose lines end in
  // CR.
  EXPECT_TRUE(ParseScenario("tx_status=5\r", "t.scn", got, error)) << error;
  EXPECT_EQ(5, got.TxStatus);
  // The status changes from 5 to 6, so a parse that did nothing would be noticed although the same
  // card is used again.
  EXPECT_TRUE(ParseScenario("# a\r\ntx_status=6\r\n", "t.scn", got, error)) << error;
  EXPECT_EQ(6, got.TxStatus);
}

// What Zel_Numeric writes for a reading: plus values_per_run times
// (run - 1) and values_per_unit times the unit; by bit patterns.
// fault_write and fault_read take every pointer argument of every entry
// point by the name the driver's argument lists give it, and none passed
// by value.
TEST(SimScenario, FaultPlacesAreTheDriversPointerArguments) {
  // The argument lists and the names share one index, so the driver's own tables supply the cases.
  // A new entry point or argument is tested here without adding a row.
  for (int entry = 0; entry < ZelEntryPointCount; ++entry) {
    const DriverArgumentList &list = DriverEntryArguments[entry];
    for (int i = 0; i < list.Count; ++i) {
      // The place is spelled as a file would spell it, for example "Zel_Tx.Command".
      std::string place = std::string(DriverEntryNames[entry]) + "." + list.Arguments[i].Name;
      // A fresh card for each argument, so that the first fault read found below is the one just
      // parsed.
      SimScenario s = DefaultScenario();
      std::string error;
      bool read = ParseScenario("fault_read=" + place + ":1", "t.scn", s, error);
      // Offset 1 is well within the limits, so a refusal can only come from the argument. One
      // passed by value must be refused, and an argument of another kind must be accepted.
      EXPECT_EQ(list.Arguments[i].Kind != KindValue32, read) << place << ": " << error;
      if (read) {
        EXPECT_EQ(list.Arguments[i].Name, s.FaultReads.at(0).Argument) << place;
      }
    }
  }
}

// The reading is the given bits plus the run step times (run - 1) plus the unit step times the
// unit. With 1.5, a run step of -0.5 and run 4 that is 1.5 - 3 * 0.5 = 0, expected as positive
// zero.
TEST(SimScenario, ReadingsInRunAddTheirSteps) {
  // Readings, steps and results are all given as bits, because several rows differ in ways a
  // decimal cannot show. The first row needs care: -0 plus a step of +0 would be +0 in float
  // arithmetic, so with no steps the bits must come back untouched.
  const struct {
    const char *Reason;
    uint32_t Bits, PerRun, PerUnit;
    int Run, Unit;
    uint32_t Expected;
  } cases[] = {
      {"no steps: the bits as they are, -0 too", 0x80000000, 0, 0, 9, 3, 0x80000000},
      {"run 1 adds no run step", 0x3FC00000 /* 1.5 */, 0x3E800000 /* 0.25 */, 0, 1, 3,
       0x3FC00000},
      {"run 3, unit 3: 1.5 + 2 * 0.25 + 3 * 100 = 302", 0x3FC00000, 0x3E800000,
       0x42C80000 /* 100 */, 3, 3, 0x43970000},
      {"a negative step", 0x3FC00000, 0xBF000000 /* -0.5 */, 0, 4, 3, 0x00000000},
      {"subnormals add exactly", 0x00000001, 0x00000001, 0, 2, 3, 0x00000002},
      {"past the float range: +infinity", 0x7F7FFFFF, 0x7E967699 /* 1e38 */, 0, 2, 3,
       0x7F800000},
      {"past the float range below: -infinity", 0xFF7FFFFF, 0xFE967699, 0, 2, 3, 0xFF800000},
      {"a NaN stays the NaN it was", 0x7FC00001, 0x3E800000, 0x42C80000, 5, 7, 0x7FC00001},
      {"infinity stays", 0xFF800000, 0x3E800000, 0, 5, 7, 0xFF800000},
  };
  for (const auto &row : cases) {
    SimScenario s = DefaultScenario();
    // The card holds its steps as floats, unlike its readings, so the patterns are converted here.
    // A pattern of 0 means no step.
    s.ValuesPerRun = BitsFloat(row.PerRun);
    s.ValuesPerUnit = BitsFloat(row.PerUnit);
    // Compared as hex text and not as floats. As floats a NaN would never equal itself, and -0
    // would equal 0, so both mistakes and correct results would be misjudged.
    EXPECT_EQ(Hex(row.Expected), Hex(ReadingInRun(s, row.Bits, row.Run, row.Unit)))
        << row.Reason;
  }
}

// Wine by default maps its drive Z to the root of the Linux file system, so a path beginning with
// a slash needs just "Z:" in front. The slashes are left as they are.
TEST(SimScenario, LinuxAbsolutePathsGoThroughWineDriveZ) {
  // Relative paths and paths that already name a drive must come back unchanged. The empty path
  // has no first character to look at and must stay empty.
  const struct {
    const char *Path;
    const char *Expected;
  } cases[] = {
      {"/tmp/x.scn", "Z:/tmp/x.scn"},
      {"relative/x.scn", "relative/x.scn"},
      {"C:\\x.scn", "C:\\x.scn"},
      {"", ""},
  };
  for (const auto &row : cases)
    EXPECT_EQ(row.Expected, WineDrivePath(row.Path)) << "path: " << row.Path;
}

// Wrapping the directory in a std::string first makes the plus signs join text; adding "/" to a
// bare literal would not compile.
std::string SamplePath(const char *file) {
  return std::string(ZEL_SIM_SCENARIOS) + "/" + file;
}

// Holds checks just the property the file's name promises, so a sample may differ from the default
// card elsewhere without failing. The default sample is the exception: it is compared as a whole.
struct SampleCase {
  const char *File;
  const char *Meaning;
  std::function<bool(const SimScenario &)> Holds;
};

// Each sample file is readable (also under Wine, by its Linux path) and
// scripts what its name promises.
TEST(SimScenario, SampleScenariosMeanWhatTheirNamesSay) {
  // Counts from 0, so set(s, 1) is set 2 of the file. It returns a copy of the set, and at()
  // throws when the set is missing instead of reading past the end.
  const auto set = [](const SimScenario &s, size_t n) { return s.NumericSets.at(n); };
  const SampleCase cases[] = {
      {"default.scn", "identical to the built-in card",
       [](const SimScenario &s) { return SameScenario(s, DefaultScenario()); }},
      {"no_card.scn", "connect fails everywhere",
       [](const SimScenario &s) { return s.ConnectFailsEverywhere; }},
      {"card_at_D400.scn", "card at D400",
       [](const SimScenario &s) { return s.CardAddress == 0xD400; }},
      {"no_units.scn", "every unit offline",
       [](const SimScenario &s) {
         // The empty list alone would prove nothing, since "online=untouched" has an empty list as
         // well. Together with the exact mode it means that no unit answers.
         return s.OnlineMode == SimOnlineExact && s.OnlineUnits.empty();
       }},
      {"tx_status_5.scn", "send status 5", [](const SimScenario &s) { return s.TxStatus == 5; }},
      {"stream3_idle.scn", "stream 3 status 0, stream 0 status 1",
       [](const SimScenario &s) { return s.Stream3Status == 0 && s.Stream0Status == 1; }},
      {"signals.scn", "signal -1 on channel 1, 127 on channel 20",
       [&](const SimScenario &s) {
         // Channels are named from 1 and stored from 0, so channel 20 is index 19. The size check
         // makes sure the file did not add a second set with other signals.
         return s.NumericSets.size() == 1 && set(s, 0).Signals[0] == -1 &&
                set(s, 0).Signals[19] == 127;
       }},
      {"card_in_use.scn", "card in use", [](const SimScenario &s) { return s.CardInUse == 1; }},
      {"long_version.scn", "terminated version of more than 65 characters",
       [](const SimScenario &s) {
         // The size includes the terminating zero: 67 bytes, the smallest size that passes, are 66
         // characters and the zero.
         return s.VersionBytes.size() > 66 && s.VersionBytes.back() == 0;
       }},
      {"unterminated_version.scn", "80 version bytes, none zero",
       [](const SimScenario &s) {
         // 80 bytes is the most a text may have, and at that length there is no room for a zero.
         // The count makes sure none stands inside either.
         return s.VersionBytes.size() == 80 &&
                std::count(s.VersionBytes.begin(), s.VersionBytes.end(), 0) == 0;
       }},
      {"lengthened_command.scn", "80 command bytes, none zero, length 80",
       [](const SimScenario &s) {
         // The presence test must come first, as an empty optional may not be dereferenced. The
         // length needs no such test: comparing an empty optional with 80 is simply false.
         return s.TxCommand && s.TxCommand->size() == 80 &&
                std::count(s.TxCommand->begin(), s.TxCommand->end(), 0) == 0 &&
                s.TxLength == 80;
       }},
      {"unusual_readings.scn", "NaN, -inf and subnormals as bit patterns",
       [&](const SimScenario &s) {
         // The reference points into the copy that set returns. Binding it to a member of that
         // temporary keeps the whole copy alive until the lambda ends. Calling a function that
         // returned a reference instead would not extend its life.
         const auto &bits = set(s, 0).ValueBits;
         return bits[0] == 0x7FC00000 && bits[1] == 0xFF800000 && bits[2] == 1 &&
                bits[3] == 0x007FFFFF && bits[19] == 0xFFC00001 &&
                set(s, 0).Signals == std::array<int16_t, ZelChannelCount>{};
       }},
      {"runs.scn", "three sets; set 2 keeps set 1's signals",
       [&](const SimScenario &s) {
         // The size is tested first so that asking for sets 2 and 3 cannot throw. 0xC0100000 is
         // -2.25 and 0x4A98967D is 4999998.5. Equal signals in sets 1 and 2 show that a set giving
         // only readings takes the rest from the one before.
         return s.NumericSets.size() == 3 && set(s, 1).ValueBits[0] == 0xC0100000 &&
                set(s, 1).ValueBits[19] == 0x4A98967D &&
                set(s, 1).Signals == set(s, 0).Signals && set(s, 2).Signals[19] == 128;
       }},
      {"stops_answering.scn", "silent after 2 calls, status -3",
       [](const SimScenario &s) { return s.StopAfter == 2 && s.DeadStatus == -3; }},
      {"unmasked_signalling_nan.scn",
       "a signalling NaN on channel 1, valid; x87 invalid operation unmasked",
       [&](const SimScenario &s) {
         // In 0x7F800001 the exponent bits are all ones and the top fraction bit is 0, which makes
         // the NaN a signalling one. It has to stay an integer, since loading it into the x87 as a
         // float would turn it into a quiet NaN. Bit 0 of 0x1332 is 0, which unmasks the invalid
         // operation exception.
         return set(s, 0).ValueBits[0] == 0x7F800001 && set(s, 0).Signals[0] == 0 &&
                s.NumericX87Control == 0x1332;
       }},
      {"odd_statuses.scn", "statuses 2, -1 and 32767",
       [](const SimScenario &s) {
         return s.Stream3Status == 2 && s.StringStatus == -1 && s.NumericStatus == 32767;
       }},
  };
  // Files are read one at a time into a fresh default card, so keys a sample does not give have
  // their default values.
  for (const SampleCase &row : cases) {
    SimScenario s = DefaultScenario();
    std::string error;
    bool read = ReadScenarioFile(SamplePath(row.File), s, error);
    EXPECT_TRUE(read) << row.File << ": " << error;
    // Holds is called only after a successful read. On a card that was not filled, a predicate
    // asking for set 3 could throw and hide the reading error.
    EXPECT_TRUE(read && row.Holds(s)) << row.File << " should script: " << row.Meaning
                                       << "\ngot:\n" << Describe(s);
  }
}

// The message starts with the path exactly as it was passed in. A file that cannot be opened has
// no line to name, so its message goes straight from the path to the reason.
TEST(SimScenario, FileRefusalsNameThePath) {
  // The number 4 is the line of the bad key within bad_key.scn. Adding or removing a line above it
  // in that sample, even a comment, breaks this row.
  const struct {
    std::string Path;
    std::string Error;
  } cases[] = {
      {SamplePath("bad_key.scn"), SamplePath("bad_key.scn") + ":4: unknown key \"colour\""},
      {SamplePath("missing.scn"), SamplePath("missing.scn") + ": cannot open"},
  };
  for (const auto &row : cases) {
    SimScenario s = DefaultScenario();
    std::string error;
    EXPECT_FALSE(ReadScenarioFile(row.Path, s, error)) << row.Path;
    EXPECT_EQ(row.Error, error);
  }
}

// Check mode goes on past a refused line and suggests the key meant.
TEST(SimScenario, CheckModeGivesEveryRefusal) {
  SimScenarioCheck check = CheckScenario(
      "tx_stauts=3\nstring=ok\nrun.2.strng=x\nonline=table:x\naddress.C800.handel=1\n", "t.scn");
  // The messages come in line order. A suggestion repeats the part in front of the misspelled
  // word, "run.2." or "address.C800.", so it can be pasted into the file. A bad value under a
  // known key gets no suggestion.
  const std::vector<std::string> expected = {
      "t.scn:1: unknown key \"tx_stauts\" (did you mean \"tx_status\"?)",
      "t.scn:3: unknown key \"run.2.strng\" (did you mean \"run.2.string\"?)",
      "t.scn:4: bad value for key \"online\": entry 1: \"x\" is not a whole number from -32768 "
      "to 32767",
      "t.scn:5: unknown key \"address.C800.handel\" (did you mean \"address.C800.handle\"?)"};
  EXPECT_EQ(expected, check.Refusals);
  SimScenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario("tx_stauts=3\nstring=ok\ncolour=1\n", "t.scn", s, error));
  EXPECT_EQ("t.scn:1: unknown key \"tx_stauts\"", error) << "the sim names only the first";
}

// An empty result means that no key is near enough. A neighbouring pair swapped, as in "hnag",
// counts as a single edit; counted as two changes it could fall out of reach for so short a key.
TEST(SimScenario, NearestKeyIsCloseOrNone) {
  // For keys with a prefix the given prefix is returned as written: "address.d400.onlin" keeps its
  // lower-case address and does not become D400.
  const struct {
    const char *Key;
    const char *Nearest;
  } cases[] = {
      {"tx_stauts", "tx_status"},                     // two letters swapped
      {"hnag", "hang"},                               // a swap counts one edit
      {"strng", "string"},                            // one missing
      {"delay.Zel_Numerc", "delay.Zel_Numeric"},      // an entry point's delay
      {"address.d400.onlin", "address.d400.online"},  // the part, at its own address
      {"run.4.card_adress", "run.4.card_address"},    // inside a run key
      {"colour", ""},                                 // nothing near
      {"xy", ""},                                     // too short to guess
  };
  for (const auto &row : cases) EXPECT_EQ(row.Nearest, NearestKey(row.Key)) << row.Key;
}

// What zelscn check lists is the value each key takes: written back as a
// file, the list scripts the same card, for every sample and for runs and
// addresses.
TEST(SimScenario, KeyListingReadsBackAsTheSameCard) {
  // These two texts cover what a listing can easily lose: runs given out of order, an emptied
  // command in a later run, a set number that leaves a gap, an address that only run 2 knows, and
  // lists with several faults. The second holds the crash keys.
  std::vector<std::string> texts = {
      "run.3.tx_status=7\nrun.2.tx_command=AB\nrun.3.tx_command=hex:\naddress.c9.online=clear:4\n"
      "run.2.address.C900.handle=3\nonline=table:0,5\ndelay.Zel_Tx=9\nvalues.3=0x7FC00000\n"
      "fault_write=Zel_Test.Stream:0,Zel_DLLVersion.Version:96\nfault_read=Zel_Init.OnlineTable:-1\n"
      "fault_state=Zel_Tx:ebx,Zel_Tx:mxcsr,Zel_DLLDelay:x87_stack",
      "crash=Zel_Numeric:4:0xE0000001\ncrash_attach=divide\ncrash_detach=read\nattach_fails=1"};
  for (const char *file : {"default.scn", "no_card.scn", "card_at_D400.scn", "no_units.scn",
                           "lengthened_command.scn", "unusual_readings.scn", "runs.scn",
                           "stops_answering.scn", "extreme_values.scn", "control_bytes.scn",
                           "format_texts.scn", "tx_extremes.scn", "unterminated_version.scn"}) {
    std::string text, error;
    // Read as raw text and not as a card, since the loop below parses it itself. ASSERT ends the
    // test on a missing sample, as going on would silently test fewer files.
    ASSERT_TRUE(ReadTextFile(SamplePath(file), text, error)) << error;
    texts.push_back(text);
  }
  for (const std::string &text : texts) {
    // Both cards start out the same way, so a difference at the end can come only from the texts
    // parsed into them.
    SimScenario given, listed;
    std::string error, listing;
    // Without a card from the first text there is nothing to list or compare, so the test stops
    // here if it cannot be read.
    ASSERT_TRUE(ParseScenario(text, "given.scn", given, error)) << error;
    // Entries whose value begins with "(" are left out of the text read back. The comparison also
    // works for an empty value, which counts as different from "(" and is kept as "key=".
    for (const auto &entry : ScenarioKeyValues(given))
      if (entry.second.compare(0, 1, "(") != 0) listing += entry.first + "=" + entry.second + "\n";
    EXPECT_TRUE(ParseScenario(listing, "listed.scn", listed, error)) << error << "\n" << listing;
    // Comparing cards and not texts allows the listing to spell a value differently, such as an
    // address in another letter case, as long as it means the same. The message shows both texts
    // to make the lost key easy to find.
    EXPECT_TRUE(SameScenario(given, listed)) << text << "\nlisted as:\n" << listing;
  }
}

}  // namespace
