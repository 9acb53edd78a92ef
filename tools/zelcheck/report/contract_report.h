// The contract findings as the reports show them: the text section
// "== contract" and the JSON members contract_faults and contract_notes.
#ifndef ZELCHECK_CONTRACT_REPORT_H
#define ZELCHECK_CONTRACT_REPORT_H

#include <string>

#include "check_report.h"
#include "json_writer.h"

// Returns "== contract" with one line per fault, then one per note, and a
// count; "" when there is none of either.
std::string ContractSection(const CheckReport &report);

// Writes contract_faults and contract_notes: arrays of objects with
// entry_point, run, call, kind, subject, before, after, message and
// stopped_run (a calling-convention fault adds argument_bytes and
// stack_difference; a growth across runs has no entry point or call, and
// adds first_run, runs_grown and growth).
void WriteContractFindings(JsonWriter &json, const CheckReport &report);

#endif
