// The report lines of a test run: where the next one goes and how it is drawn.
#ifndef ZEL_REPORT_LINES_H
#define ZEL_REPORT_LINES_H

#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
typedef HDC ReportDevice;  // device context of the main window
#else
typedef void *ReportDevice;  // host build: whatever the test's line sink uses
#endif

enum { ReportLineSize = 80 };  // every report line: 79 characters and a zero

// Positions of the report lines, in device pixels; set on every paint.
struct ReportCursorValues {
  int32_t TextLeft;    // x of every report line
  int32_t TextTop;     // y of the first line of a report
  int32_t TextY;       // y of the next line to be drawn
  int32_t LineHeight;  // distance from one line to the next
};
extern ReportCursorValues ReportCursor;

// Draws text at (TextLeft, TextY) on deviceContext, then moves TextY down
// one LineHeight. The target draws with TextOutA; host tests supply their own.
void WriteReportLine(ReportDevice deviceContext, const char *text);

#endif
