// Building one report line in its 80-byte buffer. Every append is bounded:
// whatever a driver hands back, a line holds at most 79 characters.
#ifndef ZEL_REPORT_LINE_TEXT_H
#define ZEL_REPORT_LINE_TEXT_H

#include "test/report_lines.h"

struct ReportLineText {
  char Text[ReportLineSize];  // always zero-terminated
  int Length;                 // characters in Text, at most ReportLineSize - 1
};

// Empties line.
void StartReportLine(ReportLineText *line);

// Appends the zero-terminated text, or as much as fits.
void AppendLineText(ReportLineText *line, const char *text);

// Appends a driver's text from a buffer of textSize bytes, which need not hold
// a terminating zero, keeping room characters free for what follows it.
void AppendDriverText(ReportLineText *line, const char *text, int textSize,
                      int room);

// Appends value as signed decimal (wsprintf's %d).
void AppendLineDecimal(ReportLineText *line, int value);

// Appends value as four upper-case hexadecimal digits (wsprintf's %04X).
void AppendLineHex4(ReportLineText *line, unsigned value);

#endif
