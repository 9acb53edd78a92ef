// The card search as the driver answered it: every address tried, the
// handle Zel_Connect gave and the status Zel_Init wrote, and the unit table
// as the last Zel_Init left it. Recorded by wrapping the two entry points.
#ifndef ZELCHECK_SEARCH_MAP_H
#define ZELCHECK_SEARCH_MAP_H

#include <stdint.h>

#include <array>
#include <vector>

#include "driver/driver_table.h"
#include "test/card_search.h"

struct SearchAttempt {
  uint16_t Address = 0;     // CardAddress handed to Zel_Connect
  int16_t Handle = 0;       // CardHandle it wrote
  bool Initialised = false; // Zel_Init followed on this connection
  int16_t InitStatus = 0;   // the status Zel_Init wrote
};

struct SearchRecord {
  std::vector<SearchAttempt> Attempts;
  bool TableSeen = false;  // Zel_Init was called at all
  std::array<int16_t, ZelUnitCount> UnitTable{};  // after the last Zel_Init
};

// Puts the recorders in front of table's Zel_Connect and Zel_Init, which
// they go on to call; the other entries stay as they are.
void InstallSearchRecorders(DriverEntryTable &table);

// Starts an empty record, for the next run.
void ClearSearchRecord();

// The record since the last clear.
const SearchRecord &CurrentSearchRecord();

// Returns the unit addresses (1 to 50) whose entries are nonzero.
std::vector<int> OnlineUnits(const SearchRecord &record);

#endif
