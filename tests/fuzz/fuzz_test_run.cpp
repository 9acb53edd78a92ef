// Fuzz target: one whole test run (RunDriverSequence) against a driver whose
// every answer comes from the input (fuzz_driver.h). Input: the start
// address and the card handle before the run (16 bits each), then the
// driver's answers.
//
// Checked on every input:
// - each line is zero-terminated within its 80 bytes, at most 79 characters;
// - the calls and lines equal those of a small model of the run, fed with
//   what the driver answered (the model shares no code with the program;
//   readings come from the exact reference);
// - the call rules, checked on the record alone: nothing but the version
//   after a failed search; once a card was found, one Zel_PowerOff right
//   before one Zel_Disconnect; nothing between a Zel_Tx with status != 0 and
//   Zel_PowerOff; Zel_String only right after a stream 3 test that gave 1,
//   Zel_Numeric only right after a stream 0 test that gave 1; the version
//   last, always; at most 225 card addresses tried.
// A failure prints the record, both line lists and what differed, then
// aborts, so libFuzzer keeps the input.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "fuzz_driver.h"
#include "reading_reference.h"
#include "test/card_search.h"
#include "test/report_lines.h"
#include "test/test_run.h"

namespace {

typedef std::vector<std::string> Lines;

Lines Drawn;               // the lines of the current run
std::vector<std::string> Problems;

// The most card addresses a search can try: from 0xFF00 through the wrap
// to 0xDF00.
const size_t MostAddresses = 225;

std::string Format(const char *format, int value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The text in a driver buffer: up to its first zero, or all 80 bytes.
std::string BufferText(const unsigned char *buffer) {
  size_t length = 0;
  while (length < ZelTextBufferBytes && buffer[length] != 0) ++length;
  return std::string((const char *)buffer, length);
}

std::string Show(const FuzzCall &call) {
  std::string text = call.Name;
  static const char *const names[SlotCount] = {"unit", "stream", "status",
                                               "length", "handle"};
  for (int s = 0; s < SlotCount; ++s)
    text += std::string(" ") + names[s] + "=" + std::to_string(call.Before[s]) +
            "->" + std::to_string(call.After[s]);
  if (call.Name == "Zel_Connect") text += Format(" address=%04X", call.CardAddress);
  return text;
}

void Problem(const std::string &text) { Problems.push_back(text); }

// The run as it should go, walked over the recorded calls: at each step the
// next call must be the one the model expects, given the same arguments.
struct RunModel {
  const std::vector<FuzzCall> &Calls;
  size_t Next = 0;
  bool Lost = false;  // a call differed; the rest is not compared
  Lines Expected;
  int16_t Handle, Unit = 0, Status = 0;

  // Returns the next call when it has this name, else notes the difference.
  const FuzzCall *Take(const char *name) {
    if (Lost) return nullptr;
    if (Next >= Calls.size() || Calls[Next].Name != name) {
      Problem("call " + std::to_string(Next) + ": expected " + name + ", got " +
              (Next < Calls.size() ? Calls[Next].Name : std::string("nothing")));
      Lost = true;
      return nullptr;
    }
    return &Calls[Next++];
  }

  void Given(const FuzzCall *call, FuzzSlot slot, int16_t expected) {
    if (call->Before[slot] != expected)
      Problem(call->Name + " slot " + std::to_string(slot) + " given " +
              std::to_string(call->Before[slot]) + ", expected " +
              std::to_string(expected));
  }

  // The handle, unit and status as the call left them.
  void Left(const FuzzCall *call, bool unit, bool status) {
    Handle = call->After[SlotHandle];
    if (unit) Unit = call->After[SlotUnit];
    if (status) Status = call->After[SlotStatus];
  }

  // Returns true with the card found.
  bool Search(uint16_t start) {
    int16_t table[ZelUnitCount];
    for (int16_t &entry : table) entry = 1;
    uint16_t address = start;
    int16_t initStatus = 0;
    for (;;) {
      const FuzzCall *connect = Take("Zel_Connect");
      if (!connect) return false;
      if (connect->CardAddress != address)
        Problem(Format("Zel_Connect at %04X", connect->CardAddress) +
                Format(", expected %04X", address));
      Given(connect, SlotHandle, Handle);
      Handle = connect->After[SlotHandle];
      if (Handle < 0) return false;
      const FuzzCall *init = Take("Zel_Init");
      if (!init) return false;
      Given(init, SlotStatus, initStatus);
      Given(init, SlotHandle, Handle);
      if (memcmp(init->TableBefore, table, sizeof table) != 0)
        Problem("Zel_Init given a table other than the one left before");
      memcpy(table, init->TableAfter, sizeof table);
      initStatus = init->After[SlotStatus];
      Handle = init->After[SlotHandle];
      if (initStatus == 0) {
        Expected.push_back(Format("Found ZEL Adaptor Card @%04X", address));
        Unit = 0;
        for (int k = ZelUnitCount - 1; k >= 0; --k)
          if (table[k] != 0) Unit = (int16_t)(k + 1);
        return true;
      }
      const FuzzCall *disconnect = Take("Zel_Disconnect");
      if (!disconnect) return false;
      Given(disconnect, SlotHandle, Handle);
      Handle = disconnect->After[SlotHandle];
      address = (uint16_t)(address + 0x100);
      if (address > 0xDFE0) return false;
    }
  }

  void SendCommand() {
    const FuzzCall *tx = Take("Zel_Tx");
    if (!tx) return;
    Given(tx, SlotUnit, Unit);
    Given(tx, SlotStatus, 1);
    Given(tx, SlotLength, 11);
    Given(tx, SlotHandle, Handle);
    if (memcmp(tx->BufferBefore, "RE;SE;ST;TR", 12) != 0)
      Problem("Zel_Tx given the command " + BufferText(tx->BufferBefore));
    Left(tx, true, true);
    // The command as the driver left it, cut so that the tail fits whole.
    std::string head = "ZELTX Sent Command=";
    std::string tail = Format(", Len=%d", tx->After[SlotLength]) +
                       Format(", Stat=%d,", Status);
    std::string command = BufferText(tx->BufferAfter);
    size_t room = 79 - head.size() - tail.size();
    Expected.push_back(head + command.substr(0, room) + tail);
  }

  // Returns the status of the stream test, as left.
  int16_t TestStream(int16_t stream) {
    const FuzzCall *test = Take("Zel_Test");
    if (!test) return 0;
    Given(test, SlotUnit, Unit);
    Given(test, SlotStream, stream);
    Given(test, SlotStatus, Status);
    Given(test, SlotHandle, Handle);
    Left(test, true, true);
    Expected.push_back(Format("ZELTEST Stream %d", stream) +
                       Format(" Return Stat=%d,", Status));
    return test->After[SlotStream];
  }

  void ReadString(int16_t stream) {
    const FuzzCall *string = Take("Zel_String");
    if (!string) return;
    Given(string, SlotUnit, Unit);
    Given(string, SlotStream, stream);
    Given(string, SlotLength, 13);
    Given(string, SlotStatus, Status);
    Given(string, SlotHandle, Handle);
    Left(string, true, true);
    std::string text((const char *)string->BufferAfter, 12);
    for (char &c : text)
      if (c == 0) c = ' ';
    Expected.push_back(Format("ZELSTRING Stat=%d, Str=", Status) + text + ",");
  }

  void ChannelLine(const FuzzCall *numeric, const char *name, int channel) {
    int signal = numeric->Signals[channel];
    std::string reading = signal >= 128
                              ? "ERROR"
                              : ReferenceReadingText(numeric->ValueBits[channel]);
    Expected.push_back(name + reading + Format(", Sig=%d,", signal));
  }

  void ReadChannels(int16_t stream) {
    const FuzzCall *numeric = Take("Zel_Numeric");
    if (!numeric) return;
    Given(numeric, SlotUnit, Unit);
    Given(numeric, SlotStream, stream);
    Given(numeric, SlotLength, 20);
    Given(numeric, SlotStatus, Status);
    Given(numeric, SlotHandle, Handle);
    Left(numeric, true, true);
    Expected.push_back(Format("ZELNUMERIC Stat=%d,", Status));
    ChannelLine(numeric, "Chan1=", 0);
    ChannelLine(numeric, "Chan20=", 19);
  }

  void TestUnit() {
    Expected.push_back(Format("Found ZEL at Address %d", Unit));
    Status = 1;
    SendCommand();
    if (Lost || Status != 0) return;
    const FuzzCall *delay = Take("Zel_DLLDelay");
    if (!delay) return;
    if (delay->Delay != 300) Problem("Zel_DLLDelay given " + std::to_string(delay->Delay));
    int16_t stream = TestStream(3);
    if (Lost) return;
    if (Status == 1) ReadString(stream);
    stream = TestStream(0);
    if (Lost) return;
    if (Status == 1) ReadChannels(stream);
  }

  void CloseCard() {
    const FuzzCall *powerOff = Take("Zel_PowerOff");
    if (!powerOff) return;
    Given(powerOff, SlotHandle, Handle);
    Handle = powerOff->After[SlotHandle];
    const FuzzCall *disconnect = Take("Zel_Disconnect");
    if (!disconnect) return;
    Given(disconnect, SlotHandle, Handle);
  }

  void Run(uint16_t start) {
    Expected.push_back("Searching for ZEL Adaptor Card, Please Wait...");
    bool found = Search(start);
    if (Lost) return;
    if (!found) {
      Expected.push_back("ERROR - Could Not Locate ZEL Adaptor Card");
    } else {
      if (Unit == 0)
        Expected.push_back("ERROR - No ZELs Online");
      else
        TestUnit();
      if (Lost) return;
      CloseCard();
    }
    const FuzzCall *version = Take("Zel_DLLVersion");
    if (!version) return;
    std::string line = "DLL Version = " + BufferText(version->BufferAfter);
    Expected.push_back(line.substr(0, 79));
    if (Next != Calls.size()) Problem("calls after Zel_DLLVersion");
  }
};

bool Named(const FuzzCall &call, const char *name) { return call.Name == name; }

// The call rules, from the record alone.
void CheckCallRules(const std::vector<FuzzCall> &calls) {
  size_t n = calls.size();
  if (n == 0 || !Named(calls[n - 1], "Zel_DLLVersion")) {
    Problem("the last call is not Zel_DLLVersion");
    return;
  }
  size_t connects = 0, versions = 0, powerOffs = 0;
  for (const FuzzCall &call : calls) {
    connects += Named(call, "Zel_Connect");
    versions += Named(call, "Zel_DLLVersion");
    powerOffs += Named(call, "Zel_PowerOff");
  }
  if (versions != 1) Problem("Zel_DLLVersion called more than once");
  if (connects > MostAddresses)
    Problem(std::to_string(connects) + " card addresses tried");

  // Where the search ended: the first connect without a handle, or the
  // first init that reported the card.
  size_t end = 0;
  bool found = false;
  for (; end < n; ++end) {
    if (Named(calls[end], "Zel_Connect") && calls[end].After[SlotHandle] < 0) break;
    if (Named(calls[end], "Zel_Init") && calls[end].After[SlotStatus] == 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    // Only the search's own calls, each disconnect right after its init,
    // then the version.
    if (end < n && end + 2 != n) Problem("calls between a failed search and the version");
    for (size_t i = 0; i + 1 < n; ++i) {
      if (Named(calls[i], "Zel_PowerOff"))
        Problem("Zel_PowerOff after a failed search");
      if (Named(calls[i], "Zel_Disconnect") && !(i > 0 && Named(calls[i - 1], "Zel_Init")))
        Problem("Zel_Disconnect after a failed search, not right after Zel_Init");
    }
  } else {
    if (powerOffs != 1) Problem("Zel_PowerOff not called exactly once");
    if (n < 3 || !Named(calls[n - 3], "Zel_PowerOff") ||
        !Named(calls[n - 2], "Zel_Disconnect"))
      Problem("a found card not closed by Zel_PowerOff, Zel_Disconnect");
    for (size_t i = end + 1; i + 2 < n; ++i)
      if (Named(calls[i], "Zel_Disconnect"))
        Problem("Zel_Disconnect before the end of a run with a card");
  }
  for (size_t i = 0; i < n; ++i) {
    const FuzzCall &call = calls[i];
    const FuzzCall *before = i > 0 ? &calls[i - 1] : nullptr;
    if (Named(call, "Zel_Tx") && call.After[SlotStatus] != 0 &&
        (i + 1 >= n || !Named(calls[i + 1], "Zel_PowerOff")))
      Problem("a call between Zel_Tx with status != 0 and Zel_PowerOff");
    if (Named(call, "Zel_String") &&
        !(before && Named(*before, "Zel_Test") && before->Before[SlotStream] == 3 &&
          before->After[SlotStatus] == 1))
      Problem("Zel_String not right after a stream 3 test that gave 1");
    if (Named(call, "Zel_Numeric") &&
        !(before && Named(*before, "Zel_Test") && before->Before[SlotStream] == 0 &&
          before->After[SlotStatus] == 1))
      Problem("Zel_Numeric not right after a stream 0 test that gave 1");
  }
}

void Report(const Lines &expected, uint16_t start, int16_t handle) {
  fprintf(stderr, "test run fuzz: start %04X, handle before %d\ncalls:\n", start,
          handle);
  for (const FuzzCall &call : FuzzCalls) fprintf(stderr, "  %s\n", Show(call).c_str());
  size_t rows = expected.size() > Drawn.size() ? expected.size() : Drawn.size();
  for (size_t i = 0; i < rows; ++i) {
    const char *e = i < expected.size() ? expected[i].c_str() : "(none)";
    const char *g = i < Drawn.size() ? Drawn[i].c_str() : "(none)";
    fprintf(stderr, "%s %2zu expected [%s]\n          got [%s]\n",
            strcmp(e, g) == 0 ? "  " : ">>", i, e, g);
  }
  for (const std::string &problem : Problems)
    fprintf(stderr, "problem: %s\n", problem.c_str());
}

}  // namespace

// The line sink of the run: checks each line where it is handed over.
void WriteReportLine(ReportDevice, const char *text) {
  size_t length = strnlen(text, ReportLineSize);
  if (length >= ReportLineSize) {
    Problem("a line without a zero in its 80 bytes");
    length = ReportLineSize;
  }
  Drawn.push_back(std::string(text, length));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzDriver(data, size);
  InstallFuzzDriver();
  Drawn.clear();
  Problems.clear();
  // Every global the run reads or leaves, set from the input or cleared, so
  // that an input always gives the same run.
  StartAddress = (uint16_t)FuzzInt16();
  CardHandle = FuzzInt16();
  int16_t handleBefore = CardHandle;
  CardAddress = 0;
  UnitAddress = 0;
  UnitStatus = 0;
  memset(OnlineTable, 0, sizeof OnlineTable);
  memset(ChannelValues, 0, sizeof ChannelValues);
  memset(ChannelSignals, 0, sizeof ChannelSignals);

  RunDriverSequence(nullptr);

  for (const std::string &line : Drawn)
    if (line.size() > 79) Problem("a line of " + std::to_string(line.size()) + " characters");
  RunModel model{FuzzCalls, 0, false, {}, handleBefore};
  model.Run(StartAddress);
  if (!model.Lost && model.Expected != Drawn) Problem("the lines differ from the model's");
  CheckCallRules(FuzzCalls);
  if (!Problems.empty()) {
    Report(model.Expected, StartAddress, handleBefore);
    abort();
  }
  return 0;
}
