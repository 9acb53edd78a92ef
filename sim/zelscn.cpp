// zelscn: the scenario checker for people who write scenarios by hand.
//
//   zelscn check FILE
//
// Prints every refusal of FILE (with a suggestion for a mistyped key; the
// first SimMaxRefusalsShown of them, then how many more) and exits 1; for
// a good file prints every key with the value it takes, marked "given" or
// "default", and exits 0. Exit 2: bad usage or a file that cannot be read.
#include <cstdio>
#include <set>
#include <string>

#include "scenario.h"
#include "scenario_messages.h"

namespace {

enum { ExitGood = 0, ExitRefused = 1, ExitUsage = 2 };

const char Usage[] =
    "usage: zelscn check FILE\n"
    "\n"
    "Reads the sim's scenario FILE as ZELDRVR.DLL reads it. A refused file:\n"
    "every refusal (file:line: what, naming the key), exit code 1. A good\n"
    "file: every key with the value it takes, given or default, exit 0.\n"
    "Exit code 2: bad usage, or FILE cannot be read.\n";

// Prints text and a line end whole, zero bytes and all, control bytes as
// \xHH: a refusal quotes the file, a listed text may hold any byte.
void PrintLine(const std::string &text) {
  std::string shown = ShownControls(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void PrintKeys(const SimScenarioCheck &check) {
  std::set<std::string> given(check.GivenKeys.begin(), check.GivenKeys.end());
  // values.1 and signals.1 are given as values and signals.
  for (const auto &entry : ScenarioKeyValues(check.Scenario)) {
    const char *mark = given.count(entry.first) ? "given  " : "default";
    PrintLine(std::string(mark) + " " + entry.first + "=" + entry.second);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || std::string(argv[1]) != "check") {
    std::fputs(Usage, stderr);
    return ExitUsage;
  }
  std::string text, error;
  if (!ReadTextFile(argv[2], text, error)) {
    std::fprintf(stderr, "zelscn: %s\n", ShownControls(error).c_str());
    return ExitUsage;
  }
  SimScenarioCheck check = CheckScenario(text, argv[2]);
  for (const std::string &refusal : check.Refusals) PrintLine(refusal);
  if (check.RefusalCount > check.Refusals.size())
    std::printf("%s: %zu more refusals not shown\n", argv[2],
                check.RefusalCount - check.Refusals.size());
  if (check.RefusalCount > 0) {
    std::printf("%s: refused (%zu)\n", argv[2], check.RefusalCount);
    return ExitRefused;
  }
  PrintKeys(check);
  return ExitGood;
}
