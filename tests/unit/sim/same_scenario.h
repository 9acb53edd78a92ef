// Whether two scenarios script the same card, field by field: for the
// tests of the scenario reader, its listing and zelcheck's recorder.
#ifndef ZEL_TESTS_SAME_SCENARIO_H
#define ZEL_TESTS_SAME_SCENARIO_H

#include "scenario.h"

// Returns true when a and b script the same card, run cards included.
bool SameScenario(const SimScenario &a, const SimScenario &b);

#endif
