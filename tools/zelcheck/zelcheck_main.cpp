// zelcheck: the driver checker for the people who write and ship the ZEL
// driver. Reads the options, then leaves the work to RunChecks.
#include <stdio.h>

#include <string>
#include <vector>

#include "check_options.h"
#include "record_file.h"
#include "run_checks.h"
#include "shell/command_line.h"
#include "test/card_search.h"
#include "transcript.h"
#include "zel_version.h"

int main(int argc, char **argv) {
  CheckReport report;
  std::string error;
  switch (ParseCheckOptions(std::vector<std::string>(argv + 1, argv + argc),
                            report.Options, error)) {
    case OptionsHelp:
      fputs(UsageText(), stdout);
      return ExitAsExpected;
    case OptionsVersion:
      printf("zelcheck %s\n", ZEL_VERSION_TEXT);
      return ExitAsExpected;
    case OptionsBad:
      fprintf(stderr, "zelcheck: %s; zelcheck --help for usage\n", error.c_str());
      return ExitBadUsage;
    case OptionsRun:
      break;
  }
  const std::string &expectPath = report.Options.ExpectPath;
  if (!expectPath.empty()) {
    if (!ReadTranscript(expectPath, report.ExpectedLines)) {
      fprintf(stderr, "zelcheck: cannot read the expectation file %s\n", expectPath.c_str());
      return ExitBadUsage;
    }
    report.Expected = true;
  }
  const std::string &recordPath = report.Options.RecordPath;
  std::string recordError;
  if (!recordPath.empty() && !RecordingWritable(recordPath, recordError)) {
    fprintf(stderr, "zelcheck: cannot write the recording %s: %s\n", recordPath.c_str(),
            recordError.c_str());
    return ExitBadUsage;
  }
  if (report.Options.HasAddress) {
    ParseHexAddress(report.Options.AddressText.c_str());
    report.AddressNote = AddressTextNote(report.Options.AddressText, StartAddress);
  }
  return RunChecks(report);
}
