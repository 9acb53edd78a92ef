// The card search as the driver answered it: every address tried, the
// handle Zel_Connect gave and the status Zel_Init wrote, and the unit table
// as the last Zel_Init left it. Worked out from the run's call records.
#ifndef ZELCHECK_SEARCH_MAP_H
#define ZELCHECK_SEARCH_MAP_H

#include <stdint.h>

#include <array>
#include <vector>

#include "call_record.h"
#include "driver/driver_table.h"

struct SearchAttempt {
  uint16_t Address = 0;     // CardAddress handed to Zel_Connect
  int16_t Handle = 0;       // CardHandle it wrote
  bool Initialised = false; // Zel_Init followed on this connection
  int16_t InitStatus = 0;   // the status Zel_Init wrote
};

struct SearchRecord {
  std::vector<SearchAttempt> Attempts;
  bool TableSeen = false;   // a Zel_Init completed and left the table
  bool InitEntered = false; // a Zel_Init was called, completed or not
  std::array<int16_t, ZelUnitCount> UnitTable{};  // after the last Zel_Init
};

// Returns true with address set when call is a Zel_Connect: the card
// address it was handed.
bool ConnectAddress(const CallRecord &call, uint16_t &address);

// Returns true with handle set when call is a Zel_Connect that returned:
// the handle it wrote.
bool ConnectHandle(const CallRecord &call, int16_t &handle);

// Returns true with status set when call is a Zel_Init that returned: the
// status it wrote.
bool InitStatus(const CallRecord &call, int16_t &status);

// Returns the search that calls, a run's in order, show: each Zel_Connect
// starts an attempt and a Zel_Init completes the last one and leaves the
// unit table. A call that has not returned counts for nothing, nor does
// the last one when lastStopped (a contract fault ended the run in it, so
// the program never went on with what it wrote).
SearchRecord SearchFromCalls(const std::vector<CallRecord> &calls, bool lastStopped);

// Returns the unit addresses (1 to 50) whose entries are nonzero.
std::vector<int> OnlineUnits(const SearchRecord &record);

// Returns true when the search found the card: its last attempt's Zel_Init
// gave status 0, as the program's search requires. Without that the table
// is only what a failed Zel_Init left, and no unit of it is tested.
bool CardFound(const SearchRecord &record);

#endif
