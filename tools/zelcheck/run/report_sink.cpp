#include "report_sink.h"

#include "test/report_lines.h"

namespace {
std::vector<std::string> Lines;
const RunObserver *Observer;  // of the current run; may be null
}

const std::vector<std::string> &SunkLines() { return Lines; }

void BeginRunLines(const RunObserver *observer) {
  Lines.clear();
  Observer = observer;
}

// The window program draws the line at the ReportCursor; here it is kept.
void WriteReportLine(ReportDevice, const char *text) {
  Lines.push_back(text);
  if (Observer != nullptr && Observer->LineWritten != nullptr) Observer->LineWritten(Lines.back());
}
