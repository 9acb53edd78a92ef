// zelcheck --html: the HTML page written to the file the option names, at
// every ending of the invocation.
#ifndef ZELCHECK_HTML_FILE_H
#define ZELCHECK_HTML_FILE_H

#include <string>

#include "check_report.h"

// Returns true when path can be written; else false with error set to the
// system's message.
bool HtmlWritable(const std::string &path, std::string &error);

// Writes the HTML page of report to report.Options.HtmlPath. Returns
// false, after saying so on stderr, when it cannot.
bool WriteHtmlFile(const CheckReport &report);

#endif
