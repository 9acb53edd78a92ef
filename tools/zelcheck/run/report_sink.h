// zelcheck's WriteReportLine: the lines of a run are kept, not drawn.
#ifndef ZELCHECK_REPORT_SINK_H
#define ZELCHECK_REPORT_SINK_H

#include <string>
#include <vector>

// The lines written since the last clear, in order.
const std::vector<std::string> &SunkLines();
void ClearSunkLines();

// Sets the function told of each line as it is written (null: none).
void SetReportLineListener(void (*listener)(const std::string &line));

#endif
