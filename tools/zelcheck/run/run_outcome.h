// Whether a run of the driver test got through, and what else its answers
// say that a technician should hear of, read from its lines and calls.
#ifndef ZELCHECK_RUN_OUTCOME_H
#define ZELCHECK_RUN_OUTCOME_H

#include <string>
#include <vector>

#include "check_report.h"

// Returns why the run did not get through: each "ERROR - " line it wrote,
// and a Zel_Tx status other than 0. Empty when it got through.
std::vector<std::string> TestFailures(const RunRecord &run);

// Returns what is worth saying but is no failure: a stream status other
// than 1, a channel shown marked not valid (signal 128 or more).
std::vector<std::string> RunRemarks(const RunRecord &run);

#endif
