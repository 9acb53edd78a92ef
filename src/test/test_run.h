// The Test > Driver sequence and the unit values it reads.
#ifndef ZEL_TEST_RUN_H
#define ZEL_TEST_RUN_H

#include <stdint.h>

#include "driver/driver_table.h"
#include "test/report_lines.h"

extern int16_t UnitStatus;                   // status the per-unit calls write
extern float ChannelValues[ZelChannelCount];    // readings of channels 1 to 20
extern int16_t ChannelSignals[ZelChannelCount]; // 128 or more: reading not valid

// Runs the driver sequence from the search line to the version line,
// drawing each line on deviceContext. Requires a bound DriverTable.
void RunDriverSequence(ReportDevice deviceContext);

#if defined(_WIN32)
// The whole test run of command 101 on the main window: erases the report,
// holds the wait cursor and mouse capture, and runs the sequence.
void RunDriverTest(HWND window);
#endif

#endif
