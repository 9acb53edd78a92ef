// Card search and unit discovery: finds the adaptor card from StartAddress
// upwards, then the lowest unit address that the driver marked online.
#ifndef ZEL_CARD_SEARCH_H
#define ZEL_CARD_SEARCH_H

#include <stdint.h>

#include "driver/driver_table.h"

extern uint16_t StartAddress;  // card address where the search begins
extern uint16_t CardAddress;   // address being tried; the card's once found
extern int16_t CardHandle;     // connection from Zel_Connect; negative: none
extern int16_t UnitAddress;    // unit under test, 1 to 50; 0 when none online
extern int16_t OnlineTable[ZelUnitCount];  // entry k nonzero: unit k+1 online
extern int16_t RequestedUnit;  // unit to test, 1 to 50; 0: the first online (zeltest's choice)

// Returns 1 with the connection open and CardAddress set when the card
// answers at some address, 0 otherwise; requires a bound DriverTable.
int FindAdaptorCard(void);

// Returns 1 and sets UnitAddress to the lowest online unit, or 0 with
// UnitAddress 0 when the OnlineTable marks none.
int FindFirstOnlineUnit(void);

// Returns 1 and sets UnitAddress to the unit the run tests: with
// RequestedUnit 0 the lowest online unit, else RequestedUnit if the
// OnlineTable marks it online. Returns 0 with UnitAddress 0 otherwise.
int FindUnitToTest(void);

#endif
