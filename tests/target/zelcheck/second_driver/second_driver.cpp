// A second ZEL driver for the recording tests, written apart from the sim
// and answering by its own rules, so that a recording is not only the sim
// talking to itself. No scenario and no journal: its answers are computed
// from the run (each Zel_DLLVersion call ends one). Built a second time
// with SECOND_DRIVER_WANDERS, it moves the current folder at each connect.
//
//   runs 1, 3, 5, ...: the card at D200 (C800..D100 connect with their own
//     handle, Zel_Init status 2); units 5, 9 and 12 online (as 7, -1, 2).
//   runs 2, 4, ...: the card at CB00, status -4 before it; units 2 and 40.
//   run 3 and later: Zel_Tx lengthens the command to "RE;SE;ST;TR!" (12).
//   stream 3 idle in even runs; readings run * 1.25 + channel * 0.5, with
//   +infinity on channel 1 from run 3 on; channel 20's signal 128, 200,
//   then -5; Zel_Numeric status 4 from run 3 on and 20 ms per call.
#include <windows.h>

#include <cstring>

#include "driver/driver_table.h"

namespace {

int Run = 1;              // the run being answered
uint16_t ConnectedAt;     // card address of the last connect

bool EvenRun() { return Run % 2 == 0; }
uint16_t CardHere() { return EvenRun() ? 0xCB00 : 0xD200; }

void SetUnits(int16_t *table, const int *units, const int16_t *marks, int count) {
  for (int k = 0; k < ZelUnitCount; ++k) table[k] = 0;
  for (int i = 0; i < count; ++i) table[units[i] - 1] = marks[i];
}

float Infinity() {
  uint32_t bits = 0x7F800000u;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

extern "C" {
Zel_InitProc Zel_Init;
Zel_TxProc Zel_Tx;
Zel_TestProc Zel_Test;
Zel_StringProc Zel_String;
Zel_NumericProc Zel_Numeric;
Zel_ValToByteProc Zel_ValToByte;
Zel_ConnectProc Zel_Connect;
Zel_DisconnectProc Zel_Disconnect;
Zel_CardInUseProc Zel_CardInUse;
Zel_DLLVersionProc Zel_DLLVersion;
Zel_DLLDelayProc Zel_DLLDelay;
Zel_PowerOffProc Zel_PowerOff;
}

// Every address connects; the handle tells them apart.
extern "C" int16_t ZELAPI Zel_Connect(uint16_t *cardAddress, int16_t *cardHandle) {
#ifdef SECOND_DRIVER_WANDERS
  // The build that moves the process's current folder at every connect, as
  // a driver that looks for its own files so might.
  char windows[MAX_PATH];
  if (GetWindowsDirectoryA(windows, sizeof windows) > 0) SetCurrentDirectoryA(windows);
#endif
  ConnectedAt = *cardAddress;
  *cardHandle = static_cast<int16_t>(*cardAddress == CardHere() ? 7 : (*cardAddress >> 8) - 0xC0);
  return 0;
}

extern "C" int16_t ZELAPI Zel_Init(int16_t *onlineTable, int16_t *initStatus,
                                   int16_t *cardHandle) {
  (void)cardHandle;
  static const int oddUnits[] = {5, 9, 12}, evenUnits[] = {2, 40};
  static const int16_t oddMarks[] = {7, -1, 2}, evenMarks[] = {1, 1};
  if (ConnectedAt != CardHere()) {
    *initStatus = static_cast<int16_t>(EvenRun() ? -4 : 2);
    return *initStatus;
  }
  if (EvenRun())
    SetUnits(onlineTable, evenUnits, evenMarks, 2);
  else
    SetUnits(onlineTable, oddUnits, oddMarks, 3);
  *initStatus = 0;
  return 0;
}

extern "C" int16_t ZELAPI Zel_Disconnect(int16_t *cardHandle) {
  (void)cardHandle;
  return 0;
}

extern "C" int16_t ZELAPI Zel_Tx(int16_t *unitAddress, char *command, int16_t *unitStatus,
                                 int16_t *length, int16_t *cardHandle) {
  (void)unitAddress;
  (void)cardHandle;
  if (Run >= 3) {
    std::strcpy(command, "RE;SE;ST;TR!");
    *length = 12;
  }
  *unitStatus = 0;
  return 0;
}

extern "C" int16_t ZELAPI Zel_Test(int16_t *unitAddress, int16_t *stream, int16_t *unitStatus,
                                   int16_t *cardHandle) {
  (void)unitAddress;
  (void)cardHandle;
  *unitStatus = static_cast<int16_t>(*stream == 3 && EvenRun() ? 0 : 1);
  return *unitStatus;
}

// "UNITnn", a zero, then "RUNn": the zero shows as a blank.
extern "C" int16_t ZELAPI Zel_String(int16_t *unitAddress, int16_t *stream, char *text,
                                     int16_t *length, int16_t *unitStatus,
                                     int16_t *cardHandle) {
  (void)stream;
  (void)length;
  (void)cardHandle;
  wsprintfA(text, "UNIT%02d", *unitAddress);
  wsprintfA(text + 7, "RUN%d", Run);
  *unitStatus = 1;
  return 1;
}

extern "C" int16_t ZELAPI Zel_Numeric(int16_t *unitAddress, int16_t *stream, int16_t *count,
                                      int16_t *unitStatus, float *values, int16_t *signals,
                                      int16_t *cardHandle) {
  (void)unitAddress;
  (void)stream;
  (void)cardHandle;
  Sleep(20);
  for (int k = 0; k < *count && k < ZelChannelCount; ++k) {
    values[k] = static_cast<float>(Run) * 1.25f + static_cast<float>(k + 1) * 0.5f;
    signals[k] = static_cast<int16_t>(k);
  }
  if (Run >= 3) values[0] = Infinity();
  signals[ZelChannelCount - 1] = static_cast<int16_t>(Run == 1 ? 128 : Run == 2 ? 200 : -5);
  *unitStatus = static_cast<int16_t>(Run >= 3 ? 4 : 1);
  return *unitStatus;
}

extern "C" int16_t ZELAPI Zel_ValToByte(int16_t *value) {
  *value = static_cast<int16_t>(*value & 0xFF);
  return *value;
}

extern "C" int16_t ZELAPI Zel_PowerOff(int16_t *cardHandle) {
  (void)cardHandle;
  return 0;
}

extern "C" int16_t ZELAPI Zel_CardInUse(void) { return 1; }

// The last call of every run.
extern "C" int16_t ZELAPI Zel_DLLVersion(char *version) {
  std::strcpy(version, "Second Test Driver 2.3 (card D200/CB00)");
  ++Run;
  return 0;
}

// A tenth of what it is asked for.
extern "C" int16_t ZELAPI Zel_DLLDelay(int32_t delay) {
  Sleep(static_cast<DWORD>(delay / 10));
  return 0;
}
