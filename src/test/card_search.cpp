#include "test/card_search.h"

#include "driver/driver_table.h"

uint16_t StartAddress = 0xC800;
uint16_t CardAddress;
int16_t CardHandle = -1;
int16_t UnitAddress;
int16_t OnlineTable[ZelUnitCount];
int16_t RequestedUnit;

// Card addresses go up in steps of one page while the next is at most this.
static const uint16_t LastCardAddress = 0xDFE0;
static const uint16_t CardAddressStep = 0x100;

// The most addresses any start can give: from 0xFF00 up, one, then the wrap
// to 0x0000 and 224 more up to 0xDF00. Zel_Connect is handed CardAddress by
// address; a driver that writes it back could otherwise keep the search
// going for ever.
static const int MostCardAttempts = 225;

int FindAdaptorCard(void) {
  int16_t initStatus = 0;
  CardAddress = StartAddress;
  for (int attempt = 1; attempt <= MostCardAttempts; ++attempt) {
    DriverTable.Zel_Connect(&CardAddress, &CardHandle);
    if (CardHandle < 0) return 0;  // no connection: nothing to disconnect
    DriverTable.Zel_Init(OnlineTable, &initStatus, &CardHandle);
    if (initStatus == 0) return 1;
    DriverTable.Zel_Disconnect(&CardHandle);
    // Unsigned 16-bit step: from 0xFF00 upwards it wraps to the low range.
    CardAddress = (uint16_t)(CardAddress + CardAddressStep);
    if (CardAddress > LastCardAddress) return 0;
  }
  return 0;
}

int FindFirstOnlineUnit(void) {
  UnitAddress = 0;
  for (int entry = 0; entry < ZelUnitCount; ++entry) {
    if (OnlineTable[entry] != 0) {
      UnitAddress = (int16_t)(entry + 1);
      return 1;
    }
  }
  return 0;
}

int FindUnitToTest(void) {
  if (RequestedUnit == 0) return FindFirstOnlineUnit();
  UnitAddress = 0;
  if (RequestedUnit < 1 || RequestedUnit > ZelUnitCount) return 0;
  if (OnlineTable[RequestedUnit - 1] == 0) return 0;
  UnitAddress = RequestedUnit;
  return 1;
}
