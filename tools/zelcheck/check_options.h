// zelcheck's command line: what to load, where to search, what to compare
// with, how often to run and in which form to print.
#ifndef ZELCHECK_CHECK_OPTIONS_H
#define ZELCHECK_CHECK_OPTIONS_H

#include <string>
#include <vector>

#include <stdint.h>

enum {
  MaxRepeatCount = 10000,
  DefaultTimeoutSeconds = 30,
  MaxTimeoutSeconds = 86400,
  MaxDurationSeconds = 7 * 86400,  // --duration: a week at most
  AllUnits = -1,                   // --unit all
};

struct CheckOptions {
  bool HasAddress = false;
  std::string AddressText;   // --addr: read as the window program reads addr
  std::string DriverPath;    // --dll; empty: search ZELDRVR.DLL safely
  std::string ExpectPath;    // --expect; empty: no comparison
  int RepeatCount = 1;       // --repeat
  bool Json = false;         // --json
  bool Trace = false;        // --trace: every driver call
  bool UntilFail = false;    // --until-fail: stop at the first run that differs
  bool RepeatGiven = false;  // --repeat was given (--until-fail alone runs up to the most)
  std::string WriteExpectPath;  // --write-expect; empty: none written
  int TimeoutMilliseconds = DefaultTimeoutSeconds * 1000;  // --timeout; 0 waits for ever
  bool CheckContract = true; // off with --no-contract: the stack check only
  std::string RecordPath;    // --record; empty: no recording
  int DurationSeconds = 0;   // --duration: run until this time is up; 0: count runs
  int64_t SlowMicroseconds = -1;  // --slow: name calls longer than this; -1: none
  int Unit = 0;              // --unit: 1 to 50; 0: the first online; AllUnits
  std::string JunitPath;     // --junit; empty: no JUnit XML report
  std::string HtmlPath;      // --html; empty: no HTML page
  bool CheckLeaks = true;    // off with --no-leak-check: no counts across runs
  bool SeedGiven = false;    // --seed: the fill pattern's seed; else one from the clock
  uint32_t Seed = 0;
  bool WatchImports = true;  // off with --no-watch: the driver's imports left alone
  long FailAllocation = 0;   // --fail-alloc K: the driver's K-th heap allocation fails
  bool FailLaterToo = false; // --fail-alloc K+: and every one after it
  bool ReleaseAnyway = false;  // --release-anyway: released whatever Zel_CardInUse answers
};

enum OptionsOutcome { OptionsRun, OptionsHelp, OptionsVersion, OptionsBad };

// Reads the arguments after the program name. An option given twice keeps
// its last value. Returns OptionsBad with error set when they do not parse.
OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error);

// The usage text, exit codes included, ending in a newline.
const char *UsageText();

// The options' names, in the order the usage lists them ("--addr", ...).
std::vector<std::string> OptionNames();

// Returns a note on an --addr text that zeltest's addr option reads
// unusually (empty, shorter or longer than four characters, a character
// that is not hex), naming the address used; "" for four hex digits.
std::string AddressTextNote(const std::string &text, unsigned used);

// Returns the runs to make: --repeat's count, or with --until-fail alone
// the most allowed; 0 for a soak (--duration), which runs until its time is up.
int RunsToMake(const CheckOptions &options);

// Returns true when more than one run may be made (--repeat above 1,
// --until-fail or --duration).
bool RunsRepeat(const CheckOptions &options);

#endif
