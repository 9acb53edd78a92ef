// zelcheck's command line: what to load, where to search, what to compare
// with, how often to run and in which form to print.
#ifndef ZELCHECK_CHECK_OPTIONS_H
#define ZELCHECK_CHECK_OPTIONS_H

#include <string>
#include <vector>

enum { MaxRepeatCount = 10000 };

struct CheckOptions {
  bool HasAddress = false;
  std::string AddressText;   // --addr: read as the window program reads addr
  std::string DriverPath;    // --dll; empty: search ZELDRVR.DLL safely
  std::string ExpectPath;    // --expect; empty: no comparison
  int RepeatCount = 1;       // --repeat
  bool Json = false;         // --json
  bool CheckContract = true; // off with --no-contract: the stack check only
  std::string RecordPath;    // --record; empty: no recording
};

enum OptionsOutcome { OptionsRun, OptionsHelp, OptionsBad };

// Reads the arguments after the program name. An option given twice keeps
// its last value. Returns OptionsBad with error set when they do not parse.
OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error);

// The usage text, exit codes included, ending in a newline.
const char *UsageText();

#endif
