#include "check_options.h"

namespace {

const char Usage[] =
    "usage: zelcheck [--addr HEX] [--dll PATH] [--expect FILE] [--repeat N]"
    " [--json]\n"
    "                [--no-contract] [--record FILE.scn]\n"
    "\n"
    "Loads the ZEL driver, reports how its twelve entry points bind, runs the\n"
    "driver test of zeltest.exe with every call checked against the driver's\n"
    "contract (stack, registers, flags, x87 and SSE state, the memory it is\n"
    "handed) and prints the card search, the unit table and the report lines.\n"
    "\n"
    "  --addr HEX     card address where the search begins, as zeltest's addr\n"
    "                 option: four hex positions, a short text fills the\n"
    "                 high-order ones, a non-hex character counts 0\n"
    "  --dll PATH     load this file (as given) instead of ZELDRVR.DLL\n"
    "  --expect FILE  compare the report lines with FILE, one line each\n"
    "  --repeat N     run N times (1 to 10000) and report runs that differ\n"
    "                 from the first\n"
    "  --json         print everything as one JSON document\n"
    "  --no-contract  check only the stack pointer after each call\n"
    "  --record FILE  write a scenario for the simulated driver that answers\n"
    "                 every call of these runs as this driver did\n"
    "  --help         print this text\n"
    "\n"
    "exit codes:\n"
    "  0  all as expected\n"
    "  1  the report differs from FILE or between repeats\n"
    "  2  the library did not load or an entry point is missing\n"
    "  3  a contract fault: stack pointer, registers, flags, x87 or SSE state,\n"
    "     or memory outside what the call was handed\n"
    "  4  bad usage, or FILE cannot be read\n";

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
  } else if (name == "--record") {
    options.RecordPath = value;
  } else if (!ReadRepeatCount(value, options.RepeatCount)) {
    error = "--repeat needs a whole number from 1 to " +
            std::to_string(MaxRepeatCount) + ", not \"" + value + "\"";
    return false;
  }
  return true;
}

bool TakesValue(const std::string &name) {
  return name == "--addr" || name == "--dll" || name == "--expect" ||
         name == "--repeat" || name == "--record";
}

}  // namespace

OptionsOutcome ParseCheckOptions(const std::vector<std::string> &arguments,
                                 CheckOptions &options, std::string &error) {
  CheckOptions parsed;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &word = arguments[i];
    if (word == "--help" || word == "-h" || word == "/?") return OptionsHelp;
    OptionWord option = SplitOptionWord(word);
    if (option.Name == "--json" || option.Name == "--no-contract") {
      if (option.HasInlineValue) {
        error = option.Name + " takes no value";
        return OptionsBad;
      }
      if (option.Name == "--json") parsed.Json = true; else parsed.CheckContract = false;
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
