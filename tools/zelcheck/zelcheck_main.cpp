// zelcheck: the driver checker for the people who write and ship the ZEL
// driver. Reads the options, then leaves the work to RunChecks; started by
// itself as its worker, runs the driver's calls instead.
#include <stdio.h>

#include <string>
#include <vector>

#include "check_options.h"
#include "check_worker.h"
#include "exception_catch.h"
#include "junit_file.h"
#include "record_file.h"
#include "run_checks.h"
#include "shell/command_line.h"
#include "test/card_search.h"
#include "transcript.h"
#include "zel_version.h"

int main(int argc, char **argv) {
  InstallLastLineHandlers();
  // zelcheck started by itself to run the driver (check_worker.h).
  if (argc == 5 && std::string(argv[1]) == WorkerOption)
    return RunWorker(argv[2], argv[3], argv[4]);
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
    std::string problem;
    if (!ReadExpectationFile(expectPath, report.ExpectedLines, problem)) {
      fprintf(stderr, "zelcheck: %s\n", problem.c_str());
      return ExitBadUsage;
    }
    report.Expected = true;
  }
  const std::string &recordPath = report.Options.RecordPath;
  std::string why;
  if (!recordPath.empty() && !RecordingWritable(recordPath, why)) {
    fprintf(stderr, "zelcheck: cannot write the recording %s: %s\n", recordPath.c_str(),
            why.c_str());
    return ExitBadUsage;
  }
  const std::string &junitPath = report.Options.JunitPath;
  std::string junitError;
  if (!junitPath.empty() && !JunitWritable(junitPath, junitError)) {
    fprintf(stderr, "zelcheck: cannot write the JUnit report %s: %s\n", junitPath.c_str(),
            junitError.c_str());
    return ExitBadUsage;
  }
  if (report.Options.HasAddress) {
    const char *text = report.Options.AddressText.c_str();
    ParseHexAddress(text);
    report.AddressNote = AddressTextNote(text, HexAddressOf(text));
  }
  return RunChecks(report);
}
