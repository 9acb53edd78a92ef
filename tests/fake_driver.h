// A scripted driver for the unit tests: its entry points have the driver's
// exact types (and, on the target, its calling convention), follow a script
// and record every call with the arguments as received.
#ifndef ZEL_TESTS_FAKE_DRIVER_H
#define ZEL_TESTS_FAKE_DRIVER_H

#include <stdint.h>

#include <string>
#include <vector>

const int NoLength = 1 << 20;  // outside 16 bits: Zel_Tx leaves the length

struct FakeScript {
  int16_t ConnectHandle = 1;       // handle Zel_Connect writes at every address
  int ConnectWritesAddress = -1;   // >= 0: address Zel_Connect writes back
  int CardAt = 0xC800;             // address where Zel_Init reports 0; -1: none
  int16_t InitStatusElsewhere = 1;
  bool TouchOnlineTable = true;    // false: Zel_Init leaves the table alone
  std::vector<int16_t> Online = {0, 0, 1};  // first entries Zel_Init writes
  int16_t TxStatus = 0;
  std::string TxCommand;           // non-empty: bytes Zel_Tx writes back
  int TxLength = NoLength;         // a 16-bit value: length Zel_Tx writes back
  int16_t Stream3Status = 1;
  int16_t Stream0Status = 1;
  std::string StringBytes = std::string("ABC\0\0\0\0\0\0\0\0\0", 12);
  int16_t StringStatus = 1;
  int16_t NumericStatus = 1;
  float Values[20] = {1.5f};
  int16_t Signals[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 128};
  std::string Version = "ZEL Fake Driver 1.0";  // bytes, up to 80, no zero added
  int16_t CardInUse = 0;
};

extern FakeScript FakeDriverScript;           // what the fake does
extern std::vector<std::string> FakeCalls;    // what it was called with

// Fills DriverTable with the fake's entry points, sets the script and clears
// the call record.
void InstallFakeDriver(const FakeScript &script);

// The report lines written through WriteReportLine since the last clear.
extern std::vector<std::string> ReportedLines;

// Both lists side by side, for a failure message.
std::string ShowSequences(const std::vector<std::string> &expected,
                          const std::vector<std::string> &actual);

#endif
