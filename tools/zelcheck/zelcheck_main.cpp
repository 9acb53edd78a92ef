// zelcheck: the driver checker for the people who write and ship the ZEL
// driver. Reads the options, then leaves the work to RunChecks; started by
// itself as its worker, runs the driver's calls instead.
#include <stdio.h>

#include <string>
#include <vector>

#include "asked_files.h"
#include "check_options.h"
#include "check_worker.h"
#include "exception_catch.h"
#include "run_checks.h"
#include "shell/command_line.h"
#include "standard_output.h"
#include "test/card_search.h"
#include "transcript.h"
#include "zel_version.h"

namespace {

// Exit 4 when what was printed did not all reach stdout, saying why.
int StandardOutputExitCode() {
  std::string reason;
  if (StandardOutputWhole(reason)) return ExitAsExpected;
  fprintf(stderr, "zelcheck: cannot write the standard output: %s\n", reason.c_str());
  return ExitBadUsage;
}

}  // namespace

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
      return StandardOutputExitCode();
    case OptionsVersion:
      printf("zelcheck %s\n", ZEL_VERSION_TEXT);
      return StandardOutputExitCode();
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
  std::string problem;
  if (!PrepareOutputFiles(report.Options, problem)) {
    fprintf(stderr, "zelcheck: %s\n", problem.c_str());
    return ExitBadUsage;
  }
  if (report.Options.HasAddress) {
    const char *text = report.Options.AddressText.c_str();
    ParseHexAddress(text);
    report.AddressNote = AddressTextNote(text, HexAddressOf(text));
  }
  return RunChecks(report);
}
