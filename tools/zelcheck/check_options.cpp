/*
 * Turns the command line into a CheckOptions, or into an error text that names the option at
 * fault. Each word is split at its '=', looked up among the flags and then among the options with
 * a value, whose text goes through a reader that checks its range. Combinations are judged after
 * the last word. The functions at the end work on the finished options: they explain how an
 * address text is read and settle how many runs to make.
 */
#include "check_options.h"

#include <stdio.h>

#include "decimal_number.h"
#include "driver/driver_table.h"

namespace {

// The limits in this text are typed out, while the readers below test constants such as
// MaxRepeatCount and MaxDurationSeconds. A change to one of those constants needs the same change
// here.
const char Usage[] =
    "usage: zelcheck [--addr HEX] [--dll PATH] [--expect FILE]\n"
    "                [--write-expect FILE] [--repeat N] [--until-fail] [--trace]\n"
    "                [--timeout SECONDS] [--json] [--junit FILE.xml] [--no-contract]\n"
    "                [--no-leak-check] [--record FILE.scn] [--duration TIME]\n"
    "                [--slow MS] [--unit N|all] [--version] [--help]\n"
    "\n"
    "Loads the ZEL driver, reports how its twelve entry points bind, runs the\n"
    "driver test of zeltest.exe with every call checked against the driver's\n"
    "contract (stack, registers, flags, x87 and SSE state, the memory it is\n"
    "handed) and prints the card search, the unit table and the report lines\n"
    "as they come.\n"
    "\n"
    "  --addr HEX           card address where the search begins, as zeltest's\n"
    "                       addr option: four hex positions, a short text fills\n"
    "                       the high-order ones, a non-hex character counts 0\n"
    "  --dll PATH           load this file instead of ZELDRVR.DLL, by its full\n"
    "                       path, so the libraries beside it are found\n"
    "  --unit N             test unit N (1 to 50), not the first unit online;\n"
    "                       all: every unit online in turn\n"
    "  --expect FILE        compare the report lines with FILE, one line each;\n"
    "                       {*} in a line of FILE stands for any text\n"
    "  --write-expect FILE  write the first run's report lines to FILE\n"
    "  --repeat N           run N times (1 to 10000) and report runs that differ\n"
    "                       from the first, or with --expect from FILE\n"
    "  --duration TIME      run again and again until TIME is up (90s, 10m, 2h;\n"
    "                       at most 168h); not with --repeat or --record\n"
    "  --until-fail         stop at the first run that differs or faults\n"
    "                       (up to N runs, TIME, or else 10000 runs)\n"
    "  --trace              list every driver call: arguments, what it wrote\n"
    "                       back, result, microseconds; of run 1 and of each\n"
    "                       run that differs or faults\n"
    "  --slow MS            name every call that took longer than MS\n"
    "                       milliseconds (a note: the exit code stays)\n"
    "  --timeout SECONDS    give up on a driver call after SECONDS (default 30;\n"
    "                       0 waits for ever; up to three decimals: 0.5)\n"
    "  --json               print everything as one JSON document\n"
    "  --junit FILE         also write the outcome to FILE as JUnit XML, for CI\n"
    "                       servers\n"
    "  --no-contract        check only the stack pointer after each call\n"
    "  --no-leak-check      with more than one run, do not count the process's\n"
    "                       handles, private memory, GDI and USER objects\n"
    "  --record FILE        write a scenario for the simulated driver that\n"
    "                       answers every call of these runs as this driver did\n"
    "  --version            print zelcheck's version\n"
    "  --help               print this text\n"
    "\n"
    "exit codes (when several apply, the first of 9, 7, 2, 6, 3, 5, 1):\n"
    "  0  all as expected\n"
    "  1  the report differs from FILE or between repeats\n"
    "  2  the library did not load or an entry point is missing\n"
    "  3  a contract fault: stack pointer, registers, flags, x87 or SSE state,\n"
    "     memory outside what the call was handed, or handles, memory or GDI\n"
    "     or USER objects growing run after run\n"
    "  4  bad usage, or FILE cannot be read or written\n"
    "  5  the driver test did not get through (an ERROR line, or Zel_Tx status\n"
    "     not 0)\n"
    "  6  a driver call, the load or the release did not return in time\n"
    "  7  the driver raised an exception: in a call, or in its DllMain as the\n"
    "     library was loaded or released\n"
    "  8  zelcheck itself failed (an exception in its own code)\n"
    "  9  the driver ended the process that ran it (ExitProcess, exit) in a\n"
    "     call, its load or its release\n";

// Returns true with count set when text is a whole number 1..MaxRepeatCount.
bool ReadRepeatCount(const std::string &text, int &count) {
  // Five digits at most keep value below 100000, so the sum below cannot overflow an int. Leading
  // zeros use up places: "00007" is read as 7, but "000007" is refused.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > MaxRepeatCount) return false;
  count = value;
  return true;
}

// Returns true with milliseconds set when text is a number of seconds from
// 0 to MaxTimeoutSeconds with up to three decimals; else sets error.
bool ReadTimeout(const std::string &text, int &milliseconds, std::string &error) {
  long long value;
  // Three decimals make the result a count of thousandths, so "0.5" seconds arrives as 500
  // milliseconds. The limit is given in the same thousandths, and it must fit an int for the cast
  // below to keep the value.
  if (!ReadDecimal(text, 3, MaxTimeoutSeconds * 1000LL, value)) {
    error = "--timeout needs a number of seconds from 0 to " +
            std::to_string(MaxTimeoutSeconds) + " with up to three decimals, not \"" + text +
            "\"";
    return false;
  }
  milliseconds = (int)value;
  return true;
}

// Returns true with microseconds set when text is a number of milliseconds
// with up to three decimals, at most a day; else sets error.
bool ReadSlow(const std::string &text, int64_t &microseconds, std::string &error) {
  long long value;
  // The text is in milliseconds, so its thousandths are microseconds: "2.5" becomes 2500. The
  // limit is therefore MaxTimeoutSeconds times 1000000.
  if (!ReadDecimal(text, 3, MaxTimeoutSeconds * 1000000LL, value)) {
    error = "--slow needs a number of milliseconds from 0 to " +
            std::to_string(MaxTimeoutSeconds * 1000LL) + " with up to three decimals, not \"" +
            text + "\"";
    return false;
  }
  microseconds = value;
  return true;
}

// Returns true with seconds set when text is a whole number followed by
// s, m or h, from 1 s to MaxDurationSeconds; else sets error.
bool ReadDuration(const std::string &text, int &seconds, std::string &error) {
  static const struct {
    char Unit;
    long long Seconds;
  } units[] = {{'s', 1}, {'m', 60}, {'h', 3600}};
  long long count;
  long long total = 0;
  std::string digits = text.empty() ? "" : text.substr(0, text.size() - 1);
  // Limiting the count to MaxDurationSeconds before it is multiplied keeps the product well within
  // a long long. The limit on the product is tested further down: 169h passes here, but its 608400
  // seconds are over the 168h allowed.
  bool good = ReadDecimal(digits, 0, MaxDurationSeconds, count);
  // good is tested first because count holds a value only after a successful read. An unknown unit
  // or bad digits leave total at 0, which the range test below refuses with the same message;
  // "10m" gives 600.
  for (const auto &unit : units)
    if (good && text.back() == unit.Unit) total = count * unit.Seconds;
  if (total < 1 || total > MaxDurationSeconds) {
    error = "--duration needs a whole number with s, m or h, from 1s to " +
            std::to_string(MaxDurationSeconds / 3600) + "h, not \"" + text + "\"";
    return false;
  }
  seconds = (int)total;
  return true;
}

// Returns true with unit set when text is "all" or a unit address 1..50.
bool ReadUnit(const std::string &text, int &unit, std::string &error) {
  long long value;
  if (text == "all") {
    unit = AllUnits;
    return true;
  }
  // ReadDecimal is given only the upper limit, so 0 has to be refused separately. The || keeps
  // value from being read when ReadDecimal has failed.
  if (!ReadDecimal(text, 0, ZelUnitCount, value) || value < 1) {
    error = "--unit needs a unit address from 1 to 50, or all, not \"" + text + "\"";
    return false;
  }
  unit = (int)value;
  return true;
}

// Splits "--name=value"; without '=' the value is taken from the next argument.
struct OptionWord {
  std::string Name;
  // Tells "--dll=", which has an empty value, from "--dll", which takes the next word as its
  // value.
  bool HasInlineValue = false;
  std::string InlineValue;
};

OptionWord SplitOptionWord(const std::string &word) {
  OptionWord option;
  size_t equals = word.find('=');
  // Without an '=' the position is npos, and substr then returns the whole word. Only the first
  // '=' splits, so "--dll=a=b" gives the value "a=b".
  option.Name = word.substr(0, equals);
  if (equals != std::string::npos) {
    option.HasInlineValue = true;
    option.InlineValue = word.substr(equals + 1);
  }
  return option;
}

bool StoreValue(const std::string &name, const std::string &value,
                CheckOptions &options, std::string &error) {
  // This option comes before the test for an empty value because an empty address is allowed: it
  // counts 0, as AddressTextNote tells the user.
  if (name == "--addr") {
    options.HasAddress = true;
    options.AddressText = value;
  } else if (value.empty()) {
    error = name + " needs a non-empty value";
    return false;
  } else if (name == "--dll") {
    options.DriverPath = value;
  } else if (name == "--expect") {
    options.ExpectPath = value;
  } else if (name == "--write-expect") {
    options.WriteExpectPath = value;
  } else if (name == "--timeout") {
    return ReadTimeout(value, options.TimeoutMilliseconds, error);
  } else if (name == "--slow") {
    return ReadSlow(value, options.SlowMicroseconds, error);
  } else if (name == "--duration") {
    return ReadDuration(value, options.DurationSeconds, error);
  } else if (name == "--unit") {
    return ReadUnit(value, options.Unit, error);
  } else if (name == "--record") {
    options.RecordPath = value;
  } else if (name == "--junit") {
    options.JunitPath = value;
  } else if (!ReadRepeatCount(value, options.RepeatCount)) {
    error = "--repeat needs a whole number from 1 to " +
            std::to_string(MaxRepeatCount) + ", not \"" + value + "\"";
    return false;
  } else {
    // Keeps an explicit "--repeat 1" apart from a count that was never given, which RunsToMake and
    // OptionsAgree treat differently.
    options.RepeatGiven = true;
  }
  return true;
}

// Each name listed here needs its own branch in StoreValue. The last branch there takes whatever
// name is left for --repeat, so a new option without a branch would have its value read as a
// repeat count.
bool TakesValue(const std::string &name) {
  return name == "--addr" || name == "--dll" || name == "--expect" ||
         name == "--repeat" || name == "--write-expect" || name == "--timeout" ||
         name == "--record" || name == "--junit" || name == "--slow" || name == "--duration" || name == "--unit";
}

// Returns false with error set when two options given cannot go together.
bool OptionsAgree(const CheckOptions &options, std::string &error) {
  // A duration of 0 means that none was given, since ReadDuration accepts nothing below one
  // second.
  if (options.DurationSeconds > 0 && options.RepeatGiven) {
    error = "--duration and --repeat cannot be given together: a soak runs until its time is up";
    return false;
  }
  if (options.DurationSeconds > 0 && !options.RecordPath.empty()) {
    error = "--record keeps every run's calls, so it takes --repeat, not --duration";
    return false;
  }
  return true;
}

// The options that take no value, and the field each one sets.
struct FlagOption {
  const char *Name;
  bool CheckOptions::*Field;
  // The two --no- options clear their field, so the value is kept in the table instead of being
  // taken as true.
  bool Value;  // what the option sets the field to
};

const FlagOption Flags[] = {
    {"--json", &CheckOptions::Json, true},
    {"--trace", &CheckOptions::Trace, true},
    {"--until-fail", &CheckOptions::UntilFail, true},
    {"--no-contract", &CheckOptions::CheckContract, false},
    {"--no-leak-check", &CheckOptions::CheckLeaks, false},
};

// Returns null for a name that is no flag, which sends the parser on to the options with a value.
// The pointer refers to the static table, so it stays valid.
const FlagOption *FindFlag(const std::string &name) {
  for (const FlagOption &flag : Flags)
    if (name == flag.Name) return &flag;
  return nullptr;
}

}  // namespace

OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error) {
  // Everything is stored in this local copy first, so the caller's options stay untouched when the
  // outcome is help, version or an error. An option given twice keeps its last value.
  CheckOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    // Words are handled from left to right, so a bad word before --help is reported as an error,
    // while whatever follows --help is not looked at.
    if (word == "--help" || word == "-h" || word == "/?") return OptionsHelp;
    if (word == "--version") return OptionsVersion;
    OptionWord option = SplitOptionWord(word);
    if (const FlagOption *flag = FindFlag(option.Name)) {
      if (option.HasInlineValue) {
        error = option.Name + " takes no value";
        return OptionsBad;
      }
      // -> binds tighter than .*, so this sets the field of parsed that the table row points to.
      parsed.*flag->Field = flag->Value;
      continue;
    }
    if (!TakesValue(option.Name)) {
      // compare also works on an empty word, which is then reported as an unexpected argument.
      error = word.compare(0, 1, "-") == 0 ? "unknown option " + word
                                           : "unexpected argument " + word;
      return OptionsBad;
    }
    std::string value = option.InlineValue;
    if (!option.HasInlineValue) {
      if (i + 1 >= arguments.size()) {
        error = option.Name + " needs a value";
        return OptionsBad;
      }
      // The next word is taken as it stands, even if it begins with a dash: "--dll --trace" makes
      // "--trace" the path. Advancing i keeps the loop from reading it again as an option.
      value = arguments[++i];
    }
    if (!StoreValue(option.Name, value, parsed, error)) return OptionsBad;
  }
  // This waits until all words are read, so the order in which two conflicting options were given
  // does not matter.
  if (!OptionsAgree(parsed, error)) return OptionsBad;
  options = parsed;
  return OptionsRun;
}

const char *UsageText() { return Usage; }

static bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Returns an empty text when there is nothing to explain, that is, for exactly four hex digits.
// used is the address the caller worked out from text; it is only printed here. For "1G" with used
// 0x1000 the note has two parts, the short text and the 'G', and ends with 1000.
std::string AddressTextNote(const std::string &text, unsigned used) {
  std::vector<std::string> notes;
  if (text.empty()) notes.push_back("an empty text counts 0");
  if (text.size() > 4) notes.push_back("only its first four characters are read");
  if (!text.empty() && text.size() < 4)
    notes.push_back("a text of fewer than four characters fills the high-order positions");
  for (size_t i = 0; i < text.size() && i < 4; ++i)
    if (!IsHexDigit(text[i]))
      notes.push_back(std::string("'") + text[i] + "' is not a hex digit and counts 0");
  if (notes.empty()) return "";
  char address[8];
  // The mask leaves 16 bits, so the result is four digits and a terminator, which fit the buffer.
  snprintf(address, sizeof address, "%04X", used & 0xFFFF);
  std::string note = "--addr \"" + text + "\": ";
  for (size_t i = 0; i < notes.size(); ++i) note += (i ? "; " : "") + notes[i];
  return note + ": the search starts at " + address;
}

// Returns 0 for a timed run, which has no fixed count. --until-fail alone gives MaxRepeatCount,
// while --until-fail with --repeat 5 gives 5.
int RunsToMake(const CheckOptions &options) {
  if (options.DurationSeconds > 0) return 0;
  if (options.UntilFail && !options.RepeatGiven) return MaxRepeatCount;
  return options.RepeatCount;
}

bool RunsRepeat(const CheckOptions &options) {
  // The duration needs its own test because RunsToMake answers 0 for a timed run, which would
  // otherwise look like no repetition.
  return options.DurationSeconds > 0 || RunsToMake(options) > 1;
}
