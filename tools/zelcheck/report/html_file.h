// zelcheck --html: the HTML page written to the file the option names, at
// every ending of the invocation.
#ifndef ZELCHECK_HTML_FILE_H
#define ZELCHECK_HTML_FILE_H

#include "check_report.h"

// Writes the HTML page of report to report.Options.HtmlPath (a full path),
// whole or not at all. Returns false, after saying so on stderr, when it
// cannot.
bool WriteHtmlFile(const CheckReport &report);

#endif
