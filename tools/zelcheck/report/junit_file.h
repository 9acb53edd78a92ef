// zelcheck --junit: the JUnit XML report written to the file the option
// names, at the end of the invocation or when a hang ends it.
#ifndef ZELCHECK_JUNIT_FILE_H
#define ZELCHECK_JUNIT_FILE_H

#include "check_report.h"

// Writes the JUnit report of report to report.Options.JunitPath (a full
// path), whole or not at all. Returns false, after saying so on stderr,
// when it cannot.
bool WriteJunitFile(const CheckReport &report);

#endif
