#include "test/report_lines.h"

#include <string.h>

ReportCursorValues ReportCursor;

void WriteReportLine(ReportDevice deviceContext, const char *text) {
  // Default font and colours of the device context; no clipping or wrapping.
  TextOutA(deviceContext, ReportCursor.TextLeft, ReportCursor.TextY, text,
           (int)strlen(text));
  ReportCursor.TextY += ReportCursor.LineHeight;
}
