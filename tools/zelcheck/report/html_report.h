// The HTML page of an invocation, for a soak above all: the verdict first,
// each entry point's durations as a histogram and over the runs' time, the
// counts the leak check took over the runs, the findings, the first diff
// and the report lines, all in one self-contained page (inline SVG and CSS
// and a few lines of plain script; nothing fetched). Its texts are the
// text report's, byte for byte (Windows-1252, as the window draws them).
#ifndef ZELCHECK_HTML_REPORT_H
#define ZELCHECK_HTML_REPORT_H

#include <string>

#include "check_report.h"

// What the page shows that the report does not hold.
struct HtmlOrigin {
  long long LibraryBytes = -1;  // the driver file's size; -1 when not known
  std::string WrittenAt;        // "2026-12-18 14:02:29 UTC"
};

std::string HtmlReport(const CheckReport &report, const HtmlOrigin &origin);

// Returns text with &, <, > and quotes as entities and every control byte
// but LF and TAB as \xNN, so that no driver text can make markup.
std::string HtmlText(const std::string &text);

#endif
