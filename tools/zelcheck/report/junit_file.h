// zelcheck --junit: the JUnit XML report written to the file the option
// names, at the end of the invocation or when a hang ends it.
#ifndef ZELCHECK_JUNIT_FILE_H
#define ZELCHECK_JUNIT_FILE_H

#include <string>

#include "check_report.h"

// Returns true when path can be written (it is created, or emptied); else
// false with error set to the system's message ("error 3 Path not found.").
bool JunitWritable(const std::string &path, std::string &error);

// Writes the JUnit report of report to report.Options.JunitPath. Returns
// false, after saying so on stderr, when it cannot.
bool WriteJunitFile(const CheckReport &report);

#endif
