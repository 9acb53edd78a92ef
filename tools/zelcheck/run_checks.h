// What zelcheck does once its options are read: load and bind the driver,
// run the sequence under the stack check, compare, and print.
#ifndef ZELCHECK_RUN_CHECKS_H
#define ZELCHECK_RUN_CHECKS_H

#include "check_report.h"

// Requires report.Options (and the expected lines, if any) set and
// StartAddress as the options say. Prints the report on standard output
// and returns the exit code.
int RunChecks(CheckReport &report);

#endif
