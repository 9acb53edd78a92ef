#include "check_options.h"

#include <stdio.h>

#include "check_report.h"
#include "decimal_number.h"
#include "driver/driver_table.h"
#include "text_formats.h"  // Hex4

namespace {

const char Intro[] =
    "Loads the ZEL driver, reports how its twelve entry points bind, runs the\n"
    "driver test of zeltest.exe with every call checked against the driver's\n"
    "contract (stack, registers, flags, x87 and SSE state, the memory it is\n"
    "handed) and prints the card search, the unit table and the report lines\n"
    "as they come.\n";

// A number may start with any count of zeros, which are ignored: "00001"
// and "000001" are both 1, "000.5" is 0.5. Returns text without them (a
// single zero before the point or the end kept).
std::string WithoutLeadingZeros(const std::string &text) {
  size_t first = 0;
  while (first + 1 < text.size() && text[first] == '0' && text[first + 1] >= '0' &&
         text[first + 1] <= '9')
    ++first;
  return text.substr(first);
}

struct OptionRow;
typedef bool (*StoreFunction)(const OptionRow &row, const std::string &value,
                              CheckOptions &options, std::string &error);

// One option: its name, its value (nullptr for a flag; as the help and the
// synopsis name it), how a number is read (what it is, the decimals it
// may have, its range in the unit shown), where it goes, and its help
// (lines broken with '\n'). The parser and the usage are made from these.
struct OptionRow {
  const char *Name;
  const char *Value;
  const char *SynopsisValue;  // nullptr: as Value
  const char *Number;         // "a whole number"; nullptr: not a number
  int Decimals;
  long long Least, Most;
  StoreFunction Store;
  bool CheckOptions::*Flag;   // a flag: the field it sets, to FlagValue
  bool FlagValue;
  int CheckOptions::*Count;   // a number stored as an int; nullptr: Store places it
  OptionsOutcome Outcome;     // OptionsHelp, OptionsVersion; else OptionsRun
  const char *Help;
};

// Reads a number as row says; false with error set when it is none or out
// of range.
bool ReadNumber(const OptionRow &row, const std::string &value, long long &scaled,
                std::string &error) {
  long long power = 1;
  for (int i = 0; i < row.Decimals; ++i) power *= 10;
  if (ReadDecimal(WithoutLeadingZeros(value), row.Decimals, row.Most * power, scaled) &&
      scaled >= row.Least * power)
    return true;
  error = std::string(row.Name) + " needs " + row.Number + " from " + std::to_string(row.Least) +
          " to " + std::to_string(row.Most) +
          (row.Decimals == 3 ? " with up to three decimals" : "") + ", not \"" + value + "\"";
  return false;
}

bool StoreCount(const OptionRow &row, const std::string &value, CheckOptions &options,
                std::string &error) {
  long long scaled;
  if (!ReadNumber(row, value, scaled, error)) return false;
  options.*row.Count = (int)scaled;
  return true;
}

bool StoreRepeat(const OptionRow &row, const std::string &value, CheckOptions &options,
                 std::string &error) {
  options.RepeatGiven = true;
  return StoreCount(row, value, options, error);
}

bool StoreSlow(const OptionRow &row, const std::string &value, CheckOptions &options,
               std::string &error) {
  long long scaled;
  if (!ReadNumber(row, value, scaled, error)) return false;
  options.SlowMicroseconds = scaled;
  return true;
}

bool StoreSeed(const OptionRow &row, const std::string &value, CheckOptions &options,
               std::string &error) {
  long long scaled;
  if (!ReadNumber(row, value, scaled, error)) return false;
  options.SeedGiven = true;
  options.Seed = (uint32_t)scaled;
  return true;
}

// K or K+, K a whole number: the driver's K-th heap allocation made to
// fail, with K+ every one after it too.
bool StoreFailAllocation(const OptionRow &row, const std::string &value, CheckOptions &options,
                         std::string &error) {
  std::string digits = value;
  bool later = !digits.empty() && digits.back() == '+';
  if (later) digits.pop_back();
  long long count;
  if (!ReadNumber(row, digits, count, error)) {
    error = std::string(row.Name) + " needs K or K+, K " + row.Number + " from " +
            std::to_string(row.Least) + " to " + std::to_string(row.Most) + ", not \"" + value +
            "\"";
    return false;
  }
  options.FailAllocation = (long)count;
  options.FailLaterToo = later;
  return true;
}

// A whole number followed by s, m or h, from 1 s to MaxDurationSeconds.
bool StoreDuration(const OptionRow &row, const std::string &value, CheckOptions &options,
                   std::string &error) {
  static const struct {
    char Unit;
    long long Seconds;
  } units[] = {{'s', 1}, {'m', 60}, {'h', 3600}};
  long long count;
  long long total = 0;
  std::string digits = WithoutLeadingZeros(value.substr(0, value.size() - 1));
  bool good = ReadDecimal(digits, 0, MaxDurationSeconds, count);
  for (const auto &unit : units)
    if (good && value.back() == unit.Unit) total = count * unit.Seconds;
  if (total < 1 || total > MaxDurationSeconds) {
    error = std::string(row.Name) + " needs a whole number with s, m or h, from 1s to " +
            std::to_string(MaxDurationSeconds / 3600) + "h, not \"" + value + "\"";
    return false;
  }
  options.DurationSeconds = (int)total;
  return true;
}

// "all", or a unit address 1..50.
bool StoreUnit(const OptionRow &row, const std::string &value, CheckOptions &options,
               std::string &error) {
  long long unit;
  if (value == "all") {
    options.Unit = AllUnits;
    return true;
  }
  if (!ReadDecimal(WithoutLeadingZeros(value), 0, ZelUnitCount, unit) || unit < 1) {
    error = std::string(row.Name) + " needs a unit address from 1 to 50, or all, not \"" +
            value + "\"";
    return false;
  }
  options.Unit = (int)unit;
  return true;
}

bool StoreAddress(const OptionRow &, const std::string &value, CheckOptions &options,
                  std::string &) {
  options.HasAddress = true;
  options.AddressText = value;
  return true;
}

// The options that name a file, and the field each one sets.
const struct {
  const char *Name;
  std::string CheckOptions::*Field;
} PathOptions[] = {
    {"--dll", &CheckOptions::DriverPath},        {"--expect", &CheckOptions::ExpectPath},
    {"--write-expect", &CheckOptions::WriteExpectPath}, {"--record", &CheckOptions::RecordPath},
    {"--junit", &CheckOptions::JunitPath},              {"--html", &CheckOptions::HtmlPath},
};

bool StorePath(const OptionRow &row, const std::string &value, CheckOptions &options,
               std::string &) {
  for (const auto &path : PathOptions)
    if (std::string(row.Name) == path.Name) options.*path.Field = value;
  return true;
}

#define ZEL_VALUE_OPTION(name, value, synopsis, store, help) \
  {name, value, synopsis, nullptr, 0, 0, 0, store, nullptr, false, nullptr, OptionsRun, help}
#define ZEL_NUMBER_OPTION(name, value, number, decimals, least, most, store, count, help) \
  {name, value, nullptr, number, decimals, least, most, store, nullptr, false, count,    \
   OptionsRun, help}
#define ZEL_FLAG_OPTION(name, field, set, help) \
  {name, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, field, set, nullptr, OptionsRun, help}
#define ZEL_ACTION_OPTION(name, outcome, help) \
  {name, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, false, nullptr, outcome, help}

const OptionRow Options[] = {
    ZEL_VALUE_OPTION("--addr", "HEX", nullptr, StoreAddress,
                     "card address where the search begins, as zeltest's\n"
                     "addr option: four hex positions, a short text fills\n"
                     "the high-order ones, a non-hex character counts 0"),
    ZEL_VALUE_OPTION("--dll", "PATH", nullptr, StorePath,
                     "load this file instead of ZELDRVR.DLL, by its full\n"
                     "path, so the libraries beside it are found"),
    ZEL_VALUE_OPTION("--unit", "N", "N|all", StoreUnit,
                     "test unit N (1 to 50), not the first unit online;\n"
                     "all: every unit online in turn"),
    ZEL_VALUE_OPTION("--expect", "FILE", nullptr, StorePath,
                     "compare the report lines with FILE, one line each;\n"
                     "{*} in a line of FILE stands for any text"),
    ZEL_VALUE_OPTION("--write-expect", "FILE", nullptr, StorePath,
                     "write the first run's report lines to FILE"),
    ZEL_NUMBER_OPTION("--repeat", "N", "a whole number", 0, 1, MaxRepeatCount, StoreRepeat,
                      &CheckOptions::RepeatCount,
                      "run N times (1 to 10000) and report runs that differ\n"
                      "from the first, or with --expect from FILE"),
    ZEL_VALUE_OPTION("--duration", "TIME", nullptr, StoreDuration,
                     "run again and again until TIME is up (90s, 10m, 2h;\n"
                     "at most 168h); not with --repeat or --record"),
    ZEL_FLAG_OPTION("--until-fail", &CheckOptions::UntilFail, true,
                    "stop at the first run that differs or faults\n"
                    "(up to N runs, TIME, or else 10000 runs)"),
    ZEL_FLAG_OPTION("--trace", &CheckOptions::Trace, true,
                    "list every driver call: arguments, what it wrote\n"
                    "back, result, microseconds; of run 1 and of each\n"
                    "run that differs or faults"),
    ZEL_NUMBER_OPTION("--slow", "MS", "a number of milliseconds", 3, 0, MaxTimeoutSeconds * 1000LL,
                      StoreSlow, nullptr,
                      "name every call that took longer than MS\n"
                      "milliseconds (a note: the exit code stays)"),
    ZEL_NUMBER_OPTION("--timeout", "SECONDS", "a number of seconds", 3, 0, MaxTimeoutSeconds,
                      StoreCount, &CheckOptions::TimeoutMilliseconds,
                      "give up on a driver call after SECONDS (default 30;\n"
                      "0 waits for ever; up to three decimals: 0.5)"),
    ZEL_FLAG_OPTION("--json", &CheckOptions::Json, true, "print everything as one JSON document"),
    ZEL_VALUE_OPTION("--junit", "FILE", "FILE.xml", StorePath,
                     "also write the outcome to FILE as JUnit XML, for CI\n"
                     "servers"),
    ZEL_VALUE_OPTION("--html", "FILE", "FILE.html", StorePath,
                     "also write one self-contained HTML page: the verdict,\n"
                     "each entry point's durations plotted, the leak\n"
                     "check's counts over the runs, the findings"),
    ZEL_FLAG_OPTION("--no-contract", &CheckOptions::CheckContract, false,
                    "check only the stack pointer after each call"),
    ZEL_FLAG_OPTION("--no-leak-check", &CheckOptions::CheckLeaks, false,
                    "with more than one run, do not count the process's\n"
                    "handles, private memory, GDI and USER objects"),
    ZEL_FLAG_OPTION("--release-anyway", &CheckOptions::ReleaseAnyway, true,
                    "release the library after the shutdown question\n"
                    "even when Zel_CardInUse says the card is in use, so\n"
                    "that the release and DllMain at detach are checked"),
    ZEL_FLAG_OPTION("--no-watch", &CheckOptions::WatchImports, false,
                    "leave the driver's imports alone: its heap, handles,\n"
                    "locks and threads are not watched"),
    ZEL_NUMBER_OPTION("--fail-alloc", "K[+]", "a whole number", 0, 1, 1000000000LL,
                      StoreFailAllocation, nullptr,
                      "make the driver's K-th heap allocation fail (K+: and\n"
                      "every one after it), to see how it answers"),
    ZEL_NUMBER_OPTION("--seed", "N", "a whole number", 0, 0, 4294967295LL, StoreSeed, nullptr,
                      "fill guarded memory with the patterns of seed N (0 to\n"
                      "4294967295), which every report with the checks names"),
    ZEL_VALUE_OPTION("--record", "FILE", "FILE.scn", StorePath,
                     "write a scenario for the simulated driver that\n"
                     "answers every call of these runs as this driver did"),
    ZEL_ACTION_OPTION("--version", OptionsVersion, "print zelcheck's version"),
    ZEL_ACTION_OPTION("--help", OptionsHelp, "print this text"),
};

#undef ZEL_VALUE_OPTION
#undef ZEL_NUMBER_OPTION
#undef ZEL_FLAG_OPTION
#undef ZEL_ACTION_OPTION

const char *const HelpAliases[] = {"-h", "/?"};

const OptionRow *FindOption(const std::string &name) {
  for (const OptionRow &row : Options)
    if (name == row.Name) return &row;
  for (const char *alias : HelpAliases)
    if (name == alias) return FindOption("--help");
  return nullptr;
}

// "--addr HEX", "--json": an option as the usage names it.
std::string OptionWithValue(const OptionRow &row, bool synopsis) {
  const char *value = synopsis && row.SynopsisValue ? row.SynopsisValue : row.Value;
  return value ? std::string(row.Name) + " " + value : std::string(row.Name);
}

// The synopsis: every option in brackets, lines filled up to 79 columns.
std::string Synopsis() {
  const std::string start = "usage: zelcheck ";
  std::string text = start, line = start;
  for (const OptionRow &row : Options) {
    std::string word = "[" + OptionWithValue(row, true) + "]";
    if (line.size() > start.size() && line.size() + 1 + word.size() > 79) {
      text += "\n" + std::string(start.size(), ' ');
      line = std::string(start.size(), ' ');
    } else if (line.size() > start.size()) {
      text += " ";
      line += " ";
    }
    text += word;
    line += word;
  }
  return text + "\n";
}

// One option's help: its name and value in a column of 21, then the help,
// its later lines indented to the help's column.
std::string OptionHelp(const OptionRow &row) {
  std::string name = OptionWithValue(row, false);
  std::string text = "  " + name + std::string(name.size() < 21 ? 21 - name.size() : 1, ' ');
  for (const char *c = row.Help; *c != 0; ++c)
    text += *c == '\n' ? "\n" + std::string(23, ' ') : std::string(1, *c);
  return text + "\n";
}

std::string BuildUsage() {
  std::string text = Synopsis() + "\n" + Intro + "\n";
  for (const OptionRow &row : Options) text += OptionHelp(row);
  return text + "\n" + ExitCodesUsage();
}

// Splits "--name=value"; without '=' the value is taken from the next argument.
struct OptionWord {
  std::string Name;
  bool HasInlineValue = false;
  std::string InlineValue;
};

OptionWord SplitOptionWord(const std::string &word) {
  OptionWord option;
  size_t equals = word.find('=');
  option.Name = word.substr(0, equals);
  if (equals != std::string::npos) {
    option.HasInlineValue = true;
    option.InlineValue = word.substr(equals + 1);
  }
  return option;
}

// Stores value as row says: only --addr takes an empty text.
bool StoreValue(const OptionRow &row, const std::string &value, CheckOptions &options,
                std::string &error) {
  if (value.empty() && row.Store != StoreAddress) {
    error = std::string(row.Name) + " needs a non-empty value";
    return false;
  }
  return row.Store(row, value, options, error);
}

// Returns false with error set when two options given cannot go together.
bool OptionsAgree(const CheckOptions &options, std::string &error) {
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

}  // namespace

OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error) {
  CheckOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    if (const OptionRow *whole = FindOption(word))
      if (whole->Outcome != OptionsRun) return whole->Outcome;
    OptionWord option = SplitOptionWord(word);
    const OptionRow *row = FindOption(option.Name);
    if (row == nullptr) {
      error = word.compare(0, 1, "-") == 0 ? "unknown option " + word
                                           : "unexpected argument " + word;
      return OptionsBad;
    }
    if (row->Value == nullptr) {
      if (option.HasInlineValue) {
        error = option.Name + " takes no value";
        return OptionsBad;
      }
      if (row->Flag != nullptr) parsed.*row->Flag = row->FlagValue;
      continue;
    }
    std::string value = option.InlineValue;
    if (!option.HasInlineValue) {
      if (i + 1 >= arguments.size()) {
        error = option.Name + " needs a value";
        return OptionsBad;
      }
      value = arguments[++i];
    }
    if (!StoreValue(*row, value, parsed, error)) return OptionsBad;
  }
  if (!OptionsAgree(parsed, error)) return OptionsBad;
  options = parsed;
  return OptionsRun;
}

const char *UsageText() {
  static const std::string usage = BuildUsage();
  return usage.c_str();
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionRow &row : Options) names.push_back(row.Name);
  return names;
}

static bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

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
  std::string address = Hex4(used);
  std::string note = "--addr \"" + text + "\": ";
  for (size_t i = 0; i < notes.size(); ++i) note += (i ? "; " : "") + notes[i];
  return note + ": the search starts at " + address;
}

int RunsToMake(const CheckOptions &options) {
  if (options.DurationSeconds > 0) return 0;
  if (options.UntilFail && !options.RepeatGiven) return MaxRepeatCount;
  return options.RepeatCount;
}

bool RunsRepeat(const CheckOptions &options) {
  return options.DurationSeconds > 0 || RunsToMake(options) > 1;
}
