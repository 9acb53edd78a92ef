#include "report_sink.h"

#include "run_context.h"
#include "test/report_lines.h"

const std::vector<std::string> &SunkLines() { return ActiveRun().Lines; }

void BeginRunLines(const RunObserver *observer) {
  ActiveRun().Lines.clear();
  ActiveRun().Observer = observer;
}

// The window program draws the line at the ReportCursor; here it is kept.
void WriteReportLine(ReportDevice, const char *text) {
  RunContext &run = ActiveRun();
  run.Lines.push_back(text);
  if (run.Observer != nullptr && run.Observer->LineWritten != nullptr)
    run.Observer->LineWritten(run.Lines.back());
}
