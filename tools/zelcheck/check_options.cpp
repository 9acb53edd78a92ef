#include "check_options.h"

#include <stdio.h>

namespace {

const char Usage[] =
    "usage: zelcheck [--addr HEX] [--dll PATH] [--expect FILE]\n"
    "                [--write-expect FILE] [--repeat N] [--until-fail] [--trace]\n"
    "                [--timeout SECONDS] [--json] [--no-contract]\n"
    "                [--record FILE.scn] [--version] [--help]\n"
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
    "  --expect FILE        compare the report lines with FILE, one line each;\n"
    "                       {*} in a line of FILE stands for any text\n"
    "  --write-expect FILE  write this run's report lines to FILE\n"
    "  --repeat N           run N times (1 to 10000) and report runs that differ\n"
    "                       from the first\n"
    "  --until-fail         stop at the first run whose lines differ from run 1\n"
    "                       (up to N runs, or 10000 without --repeat)\n"
    "  --trace              list every driver call: arguments, what it wrote\n"
    "                       back, result, microseconds\n"
    "  --timeout SECONDS    give up on a driver call after SECONDS (default 30;\n"
    "                       0 waits for ever)\n"
    "  --json               print everything as one JSON document\n"
    "  --no-contract        check only the stack pointer after each call\n"
    "  --record FILE        write a scenario for the simulated driver that\n"
    "                       answers every call of these runs as this driver did\n"
    "  --version            print zelcheck's version\n"
    "  --help               print this text\n"
    "\n"
    "exit codes (when several apply, the first of 7, 2, 6, 3, 5, 1):\n"
    "  0  all as expected\n"
    "  1  the report differs from FILE or between repeats\n"
    "  2  the library did not load or an entry point is missing\n"
    "  3  a contract fault: stack pointer, registers, flags, x87 or SSE state,\n"
    "     or memory outside what the call was handed\n"
    "  4  bad usage, or FILE cannot be read or written\n"
    "  5  the driver test did not get through (an ERROR line, or Zel_Tx status\n"
    "     not 0)\n"
    "  6  a driver call did not return in time\n"
    "  7  the driver raised an exception: in a call, or in its DllMain as the\n"
    "     library was loaded or released\n"
    "  8  zelcheck itself failed (an exception in its own code)\n";

// Returns true with count set when text is a whole number 1..MaxRepeatCount.
bool ReadRepeatCount(const std::string &text, int &count) {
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

// Returns true with seconds set when text is a whole number of seconds
// 0..MaxTimeoutSeconds; else sets error.
bool ReadTimeout(const std::string &text, int &seconds, std::string &error) {
  long value = 0;
  bool good = !text.empty() && text.size() <= 6;
  for (char c : text) {
    if (c < '0' || c > '9') good = false;
    value = value * 10 + (c - '0');
  }
  if (!good || value > MaxTimeoutSeconds) {
    error = "--timeout needs a whole number of seconds from 0 to " +
            std::to_string(MaxTimeoutSeconds) + ", not \"" + text + "\"";
    return false;
  }
  seconds = (int)value;
  return true;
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

bool StoreValue(const std::string &name, const std::string &value,
                CheckOptions &options, std::string &error) {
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
    return ReadTimeout(value, options.TimeoutSeconds, error);
  } else if (name == "--record") {
    options.RecordPath = value;
  } else if (!ReadRepeatCount(value, options.RepeatCount)) {
    error = "--repeat needs a whole number from 1 to " +
            std::to_string(MaxRepeatCount) + ", not \"" + value + "\"";
    return false;
  } else {
    options.RepeatGiven = true;
  }
  return true;
}

bool TakesValue(const std::string &name) {
  return name == "--addr" || name == "--dll" || name == "--expect" ||
         name == "--repeat" || name == "--write-expect" || name == "--timeout" ||
         name == "--record";
}

// The options that take no value, and the field each one sets.
struct FlagOption {
  const char *Name;
  bool CheckOptions::*Field;
  bool Value;  // what the option sets the field to
};

const FlagOption Flags[] = {
    {"--json", &CheckOptions::Json, true},
    {"--trace", &CheckOptions::Trace, true},
    {"--until-fail", &CheckOptions::UntilFail, true},
    {"--no-contract", &CheckOptions::CheckContract, false},
};

const FlagOption *FindFlag(const std::string &name) {
  for (const FlagOption &flag : Flags)
    if (name == flag.Name) return &flag;
  return nullptr;
}

}  // namespace

OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error) {
  CheckOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    if (word == "--help" || word == "-h" || word == "/?") return OptionsHelp;
    if (word == "--version") return OptionsVersion;
    OptionWord option = SplitOptionWord(word);
    if (const FlagOption *flag = FindFlag(option.Name)) {
      if (option.HasInlineValue) {
        error = option.Name + " takes no value";
        return OptionsBad;
      }
      parsed.*flag->Field = flag->Value;
      continue;
    }
    if (!TakesValue(option.Name)) {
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
      value = arguments[++i];
    }
    if (!StoreValue(option.Name, value, parsed, error)) return OptionsBad;
  }
  options = parsed;
  return OptionsRun;
}

const char *UsageText() { return Usage; }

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
  char address[8];
  snprintf(address, sizeof address, "%04X", used & 0xFFFF);
  std::string note = "--addr \"" + text + "\": ";
  for (size_t i = 0; i < notes.size(); ++i) note += (i ? "; " : "") + notes[i];
  return note + ": the search starts at " + address;
}

int RunsToMake(const CheckOptions &options) {
  if (options.UntilFail && !options.RepeatGiven) return MaxRepeatCount;
  return options.RepeatCount;
}
