/*
 * Replaces the driver and the line drawing with scripted, recording versions for host tests.
 * InstallFakeDriver copies a script, empties both logs and points the DriverTable entries at the
 * fakes. Each fake logs its call before it writes any scripted result through the caller's
 * pointers, so the log shows the values as they were on entry. WriteReportLine collects the lines,
 * and ShowSequences lays an expected log beside the actual one. The state is global, so install a
 * script before each run.
 */
#include "fake_driver.h"

#include <stdio.h>
#include <string.h>

#include <sstream>

#include "driver/driver_table.h"
#include "test/report_lines.h"

FakeScript FakeDriverScript;
std::vector<std::string> FakeCalls;
std::vector<std::string> ReportedLines;

static const int TextBufferSize = 80;

// The mask keeps the low 16 bits, so the text is exactly four digits.
static std::string Hex4(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

static std::string Number(int value) { return std::to_string(value); }

// At most 80 bytes of the program's buffer, up to its zero.
static std::string BufferText(const char *buffer) {
  std::string text;
  for (int i = 0; i < TextBufferSize && buffer[i] != 0; ++i) text += buffer[i];
  return text;
}

// Copies at most 80 bytes and adds a zero only if one fits: 79 bytes end in a zero at index 79,
// while 80 or more leave the buffer unterminated. Zeros inside bytes are copied too, since its
// size sets the count.
static void WriteBytes(char *buffer, const std::string &bytes) {
  size_t count = bytes.size() < (size_t)TextBufferSize ? bytes.size() : TextBufferSize;
  memcpy(buffer, bytes.data(), count);
  if (count < (size_t)TextBufferSize) buffer[count] = 0;
}

// FakeInit receives only a handle, so FakeConnect leaves the address here for it. Zel_Connect
// therefore has to run before Zel_Init.
static unsigned LastConnectAddress;  // the card the fake is connected to

static int16_t ZELAPI FakeConnect(uint16_t *cardAddress, int16_t *cardHandle) {
  FakeCalls.push_back("Zel_Connect " + Hex4(*cardAddress));
  LastConnectAddress = *cardAddress;
  *cardHandle = FakeDriverScript.ConnectHandle;
  // A negative value leaves the caller's address alone. The override comes after
  // LastConnectAddress is saved, so FakeInit still matches on the address that was asked for.
  if (FakeDriverScript.ConnectWritesAddress >= 0)
    *cardAddress = (uint16_t)FakeDriverScript.ConnectWritesAddress;
  return 0;
}

static int16_t ZELAPI FakeInit(int16_t *onlineTable, int16_t *initStatus,
                               int16_t *cardHandle) {
  const FakeScript &s = FakeDriverScript;
  std::string table;
  // Records the table as the caller prepared it: an entry of 1 shows as '1', anything else as '?'.
  // Fifty ones are logged as "all1".
  for (int i = 0; i < 50; ++i) table += onlineTable[i] == 1 ? '1' : '?';
  FakeCalls.push_back("Zel_Init handle=" + Number(*cardHandle) + " status=" +
                      Number(*initStatus) + " table=" +
                      (table == std::string(50, '1') ? "all1" : table));
  // A negative CardAt means no card at any address; it is tested before the cast, which would turn
  // it into a large unsigned number.
  bool here = s.CardAt >= 0 && LastConnectAddress == (unsigned)s.CardAt;
  *initStatus = here ? 0 : s.InitStatusElsewhere;
  // Entries past the end of Online keep the caller's values, as does the whole table when
  // TouchOnlineTable is false.
  if (here && s.TouchOnlineTable) {
    for (size_t i = 0; i < s.Online.size() && i < 50; ++i) onlineTable[i] = s.Online[i];
  }
  return 0;
}

static int16_t ZELAPI FakeDisconnect(int16_t *cardHandle) {
  FakeCalls.push_back("Zel_Disconnect handle=" + Number(*cardHandle));
  return 0;
}

static int16_t ZELAPI FakeTx(int16_t *unitAddress, char *command,
                             int16_t *unitStatus, int16_t *length,
                             int16_t *cardHandle) {
  const FakeScript &s = FakeDriverScript;
  FakeCalls.push_back("Zel_Tx unit=" + Number(*unitAddress) + " command=" +
                      BufferText(command) + " length=" + Number(*length) +
                      " handle=" + Number(*cardHandle));
  // An empty TxCommand keeps the caller's text. Otherwise the buffer changes after logging, so the
  // log holds the command sent and the caller sees the scripted one.
  if (!s.TxCommand.empty()) WriteBytes(command, s.TxCommand);
  if (s.TxLength != NoLength) *length = (int16_t)s.TxLength;
  *unitStatus = s.TxStatus;
  return 0;
}

static int16_t ZELAPI FakeDelay(int32_t delay) {
  FakeCalls.push_back("Zel_DLLDelay " + Number(delay));
  return 0;
}

// Stream 3 has its own scripted status; every other stream number gets Stream0Status.
static int16_t ZELAPI FakeTest(int16_t *unitAddress, int16_t *stream,
                               int16_t *unitStatus, int16_t *cardHandle) {
  FakeCalls.push_back("Zel_Test unit=" + Number(*unitAddress) + " stream=" +
                      Number(*stream) + " handle=" + Number(*cardHandle));
  *unitStatus = *stream == 3 ? FakeDriverScript.Stream3Status
                             : FakeDriverScript.Stream0Status;
  return 0;
}

static int16_t ZELAPI FakeString(int16_t *unitAddress, int16_t *stream,
                                 char *text, int16_t *length,
                                 int16_t *unitStatus, int16_t *cardHandle) {
  FakeCalls.push_back("Zel_String unit=" + Number(*unitAddress) + " stream=" +
                      Number(*stream) + " length=" + Number(*length) +
                      " handle=" + Number(*cardHandle));
  // The length passed in is logged but does not limit the copy, so the caller's buffer must hold
  // 80 bytes.
  WriteBytes(text, FakeDriverScript.StringBytes);
  *unitStatus = FakeDriverScript.StringStatus;
  return 0;
}

static int16_t ZELAPI FakeNumeric(int16_t *unitAddress, int16_t *stream,
                                  int16_t *count, int16_t *unitStatus,
                                  float *values, int16_t *signals,
                                  int16_t *cardHandle) {
  FakeCalls.push_back("Zel_Numeric unit=" + Number(*unitAddress) + " stream=" +
                      Number(*stream) + " count=" + Number(*count) +
                      " handle=" + Number(*cardHandle));
  // Copies the script's whole arrays whatever count says, so both targets must be at least that
  // large.
  memcpy(values, FakeDriverScript.Values, sizeof FakeDriverScript.Values);
  memcpy(signals, FakeDriverScript.Signals, sizeof FakeDriverScript.Signals);
  *unitStatus = FakeDriverScript.NumericStatus;
  return 0;
}

static int16_t ZELAPI FakeValToByte(int16_t *) {
  FakeCalls.push_back("Zel_ValToByte");
  return 0;
}

static int16_t ZELAPI FakePowerOff(int16_t *cardHandle) {
  FakeCalls.push_back("Zel_PowerOff handle=" + Number(*cardHandle));
  return 0;
}

static int16_t ZELAPI FakeCardInUse(void) {
  FakeCalls.push_back("Zel_CardInUse");
  return FakeDriverScript.CardInUse;
}

static int16_t ZELAPI FakeVersion(char *version) {
  FakeCalls.push_back("Zel_DLLVersion");
  const std::string &bytes = FakeDriverScript.Version;
  // Follows the same rule as WriteBytes: a version of 80 bytes or more arrives without a closing
  // zero.
  memcpy(version, bytes.data(), bytes.size() < 80 ? bytes.size() : 80);
  if (bytes.size() < 80) version[bytes.size()] = 0;
  return 0;
}

void InstallFakeDriver(const FakeScript &script) {
  FakeDriverScript = script;
  FakeCalls.clear();
  ReportedLines.clear();
  // The entries below are functions of this program, so no library handle goes with them.
  DriverTable.Library = nullptr;
  DriverTable.Zel_Init = FakeInit;
  DriverTable.Zel_Tx = FakeTx;
  DriverTable.Zel_Test = FakeTest;
  DriverTable.Zel_String = FakeString;
  DriverTable.Zel_Numeric = FakeNumeric;
  DriverTable.Zel_ValToByte = FakeValToByte;
  DriverTable.Zel_Connect = FakeConnect;
  DriverTable.Zel_Disconnect = FakeDisconnect;
  DriverTable.Zel_CardInUse = FakeCardInUse;
  DriverTable.Zel_DLLVersion = FakeVersion;
  DriverTable.Zel_DLLDelay = FakeDelay;
  DriverTable.Zel_PowerOff = FakePowerOff;
}

// Takes the place of the TextOutA version, so only one of the two can be linked. The text is
// copied because callers build it in local buffers; ReportCursor is not moved.
void WriteReportLine(ReportDevice, const char *text) {
  ReportedLines.push_back(text);
}

std::string ShowSequences(const std::vector<std::string> &expected,
                          const std::vector<std::string> &actual) {
  std::ostringstream out;
  // Runs to the longer list, so a missing or surplus entry shows up against "(none)".
  size_t rows = expected.size() > actual.size() ? expected.size() : actual.size();
  for (size_t i = 0; i < rows; ++i) {
    const std::string e = i < expected.size() ? expected[i] : "(none)";
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    // Rows that differ are marked with ">>". One dropped call shifts the rest, so the first marked
    // row is the one to look at.
    out << (e == a ? "    " : " >> ") << i << ": expected [" << e << "]\n"
        << "       got      [" << a << "]\n";
  }
  return out.str();
}
