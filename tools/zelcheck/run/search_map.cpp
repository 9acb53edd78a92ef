#include "search_map.h"

namespace {

SearchRecord Record;
Zel_ConnectProc *NextConnect;  // what the recorder hands Zel_Connect on to
Zel_InitProc *NextInit;

// A faulted call leaves the run by longjmp from inside the Next call, so
// nothing with a destructor is alive across it.
int16_t ZELAPI RecordConnect(uint16_t *cardAddress, int16_t *cardHandle) {
  uint16_t tried = *cardAddress;
  int16_t result = NextConnect(cardAddress, cardHandle);
  SearchAttempt attempt;
  attempt.Address = tried;
  attempt.Handle = *cardHandle;
  Record.Attempts.push_back(attempt);
  return result;
}

int16_t ZELAPI RecordInit(int16_t *onlineTable, int16_t *initStatus,
                          int16_t *cardHandle) {
  int16_t result = NextInit(onlineTable, initStatus, cardHandle);
  if (!Record.Attempts.empty()) {
    Record.Attempts.back().Initialised = true;
    Record.Attempts.back().InitStatus = *initStatus;
  }
  Record.TableSeen = true;
  for (int entry = 0; entry < ZelUnitCount; ++entry)
    Record.UnitTable[entry] = onlineTable[entry];
  return result;
}

}  // namespace

void InstallSearchRecorders(DriverEntryTable &table) {
  NextConnect = table.Zel_Connect;
  NextInit = table.Zel_Init;
  table.Zel_Connect = RecordConnect;
  table.Zel_Init = RecordInit;
}

void ClearSearchRecord() { Record = SearchRecord(); }

const SearchRecord &CurrentSearchRecord() { return Record; }

std::vector<int> OnlineUnits(const SearchRecord &record) {
  std::vector<int> units;
  for (int entry = 0; entry < ZelUnitCount; ++entry)
    if (record.UnitTable[entry] != 0) units.push_back(entry + 1);
  return units;
}
