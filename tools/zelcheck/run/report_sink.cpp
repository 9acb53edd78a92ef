#include "report_sink.h"

#include "test/report_lines.h"

namespace {
std::vector<std::string> Lines;
void (*Listener)(const std::string &line);
}

void SetReportLineListener(void (*listener)(const std::string &line)) { Listener = listener; }

const std::vector<std::string> &SunkLines() { return Lines; }

void ClearSunkLines() { Lines.clear(); }

// The window program draws the line at the ReportCursor; here it is kept.
void WriteReportLine(ReportDevice, const char *text) {
  Lines.push_back(text);
  if (Listener != nullptr) Listener(Lines.back());
}
