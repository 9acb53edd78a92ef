// A driver for the fuzz target of the test run: every value it hands back,
// and whether it hands one back at all, is read from the fuzzer's input.
// Each call is recorded with its arguments as received and as it left them.
//
// Input, read front to back as the calls come (zeros once it runs out, so
// a short input means a driver that writes nothing more):
//   Zel_Connect   flags: 1 handle
//   Zel_Init      flags: 1 status, 2 table entries, 4 handle
//   Zel_Disconnect, Zel_PowerOff  flags: 1 handle
//   Zel_Tx        flags: 1 status, 2 length, 4 command bytes, 8 unit, 16 handle
//   Zel_Test      flags: 1 status, 2 stream, 4 unit, 8 handle
//   Zel_String    flags: 1 status, 2 text bytes, 4 length, 8 unit,
//                        16 stream, 32 handle
//   Zel_Numeric   flags: 1 status, 2 values, 4 signals, 8 count, 16 unit,
//                        32 stream, 64 handle
//   Zel_DLLVersion flags: 1 text bytes
// then for each set flag, in the order above: a 16-bit value (little
// endian); for bytes, a count byte (taken modulo 81) and that many bytes;
// for table entries, values and signals, a first-entry byte and a count
// byte (each taken modulo the array's size) and that many values.
#ifndef ZEL_TESTS_FUZZ_DRIVER_H
#define ZEL_TESTS_FUZZ_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "driver/driver_table.h"


// The 16-bit values a call takes by address, before and after the call;
// SlotLength is the command or text length, or Zel_Numeric's channel count.
// Unused slots hold 0.
enum FuzzSlot {
  SlotUnit,
  SlotStream,
  SlotStatus,
  SlotLength,
  SlotHandle,
  SlotCount
};

struct FuzzCall {
  std::string Name;
  int16_t Before[SlotCount] = {};
  int16_t After[SlotCount] = {};
  uint16_t CardAddress = 0;                      // Zel_Connect
  int32_t Delay = 0;                             // Zel_DLLDelay
  int16_t TableBefore[ZelUnitCount] = {};       // Zel_Init
  int16_t TableAfter[ZelUnitCount] = {};
  unsigned char BufferBefore[ZelTextBufferBytes] = {};  // command, text, version
  unsigned char BufferAfter[ZelTextBufferBytes] = {};
  uint32_t ValueBits[ZelChannelCount] = {};     // Zel_Numeric, as left
  int16_t Signals[ZelChannelCount] = {};
};

// Starts reading driver answers from data and clears the record.
void StartFuzzDriver(const uint8_t *data, size_t size);

// Fills DriverTable with the fuzz driver's entry points.
void InstallFuzzDriver(void);

// The calls since StartFuzzDriver, in order. A run that makes more than
// FuzzCallLimit calls is stopped with a report: no run needs that many.
enum { FuzzCallLimit = 1000 };
extern std::vector<FuzzCall> FuzzCalls;

// Reads from the same input as the driver, for the target's own settings.
uint8_t FuzzByte(void);
int16_t FuzzInt16(void);

#endif
