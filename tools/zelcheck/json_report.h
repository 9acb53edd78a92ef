// The whole report as one JSON document (--json).
#ifndef ZELCHECK_JSON_REPORT_H
#define ZELCHECK_JSON_REPORT_H

#include <string>

#include "check_report.h"

// Returns the document: library, entry_points, start_address,
// contract_faults, contract_notes, search, unit_table, lines (of the first run), repeats,
// expectation and exit_code, ending in a newline.
std::string JsonReport(const CheckReport &report);

#endif
