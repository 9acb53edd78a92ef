// The whole report as one JSON document (--json).
#ifndef ZELCHECK_JSON_REPORT_H
#define ZELCHECK_JSON_REPORT_H

#include <string>

#include "check_report.h"

// Returns the document: version, library (with diagnosis), entry_points,
// start_address and its note, contract_faults, contract_notes, search,
// unit_table, lines (of the first run) and their bytes, calls and
// durations (--trace), repeats, resources, expectation, hung_call,
// driver_exception, failed_run, test_failures, remarks, shutdown and
// exit_code, ending in a newline.
// Complete also for a run that a hung call keeps from ending.
std::string JsonReport(const CheckReport &report);

#endif
