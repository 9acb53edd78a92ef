// The leak check as the reports show it: the text section "== resources",
// the JSON member resources, and why a count was not judged.
#ifndef ZELCHECK_RESOURCE_REPORT_H
#define ZELCHECK_RESOURCE_REPORT_H

#include <string>

#include "check_report.h"
#include "json_writer.h"

// Returns "== resources" with one line per count: its counts after the
// first and the last run and within how many runs it grew, or why it is
// not counted; "" when nothing was counted.
std::string ResourceSection(const CheckReport &report);

// Returns a count's line of that section, without its indent and line end.
std::string ResourceLine(const ResourceTrack &track, int kind);

// Returns why the count of kind was not judged ("--no-leak-check", "one
// run: counted only across runs", ...), "" when it was.
std::string ResourceNotJudged(const CheckReport &report, int kind);

// Writes resources: null, or counts, one object per count with name,
// counted, source, its runs and counts, runs_grown, growth and
// steady_growth.
void WriteResources(JsonWriter &json, const CheckReport &report);

#endif
