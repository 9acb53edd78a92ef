// zelcheck's WriteReportLine: the lines of a run are kept, not drawn.
#ifndef ZELCHECK_REPORT_SINK_H
#define ZELCHECK_REPORT_SINK_H

#include <string>
#include <vector>

#include "run_observer.h"

// The lines written since the last BeginRunLines, in order.
const std::vector<std::string> &SunkLines();

// Starts an empty list of lines. observer, if not null, hears of each line
// until the next BeginRunLines and must outlive them.
void BeginRunLines(const RunObserver *observer);

#endif
