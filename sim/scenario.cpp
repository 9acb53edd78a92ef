/*
 * Turns key=value text into a SimScenario and compares scenarios field by field. Each line is
 * trimmed, split at its first '=' and dispatched by key to a small parser, which stores its result
 * once the whole value has passed and otherwise puts the reason in why. Numeric sets and run.N
 * keys are gathered while reading and resolved after the last line, because a set inherits from
 * the set before it and a run from the card before it. ParseScenario stops at the first refusal
 * while CheckScenario collects them all; neither delivers a parsed scenario from a text that had
 * one.
 */
#include "scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "sim_text.h"

namespace {

const char DefaultVersion[] = "ZEL Simulated Driver 1.00";

// Copies the representation instead of converting the number, so 1.5f gives 0x3FC00000. Readings
// are kept as such patterns, which also lets a scenario hold a particular NaN.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The carriage return counts as a blank because ReadTextFile reads in binary mode: a line that
// ended in CR LF still carries its CR here.
std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

// compare clips the range at the end of text, so a text shorter than prefix gives false and needs
// no length test.
bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Items of a list separated by commas and/or blanks; empty items dropped.
std::vector<std::string> ListItems(const std::string &text) {
  std::vector<std::string> items;
  std::string item;
  // The added comma closes the last item, so nothing is left to store after the loop. "1,, 2"
  // gives "1" and "2".
  for (char c : text + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

// Returns 0 to 15 for a digit of either case and -1 for other characters; callers must test for -1
// before they use the result as a digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns true for an optional sign and decimal digits within [min, max].
bool ParseDecimal(const std::string &text, long min, long max, long &value) {
  // Indexing an empty string at 0 yields the zero character, so empty text gets i = 0 and is
  // refused by the size test that follows, as is a lone sign.
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() == i || text.size() > 12) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  // Where long has 32 bits, strtol stops at the type's limit instead of wrapping, so 999999999999
  // becomes 2147483647 and fails the range test for the limits used here. The value is written
  // even when that test fails, so it counts only when true is returned.
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= min && value <= max;
}

bool ParseInt16(const std::string &text, int16_t &value, std::string &why) {
  long parsed = 0;
  if (text.empty() || !ParseDecimal(text, -32768, 32767, parsed)) {
    why = Quoted(text) + " is not a whole number from -32768 to 32767";
    return false;
  }
  value = static_cast<int16_t>(parsed);
  return true;
}

// Accepts 1 to 4 hex digits, with or without 0x.
bool ParseHexAddress(const std::string &text, uint16_t &value,
                     std::string &why) {
  std::string digits = text;
  if (StartsWith(digits, "0x") || StartsWith(digits, "0X"))
    digits = digits.substr(2);
  // Four digits at most keep the number within 16 bits, so the cast at the end loses nothing:
  // "C800" gives 12 * 4096 + 8 * 256 = 51200.
  bool good = !digits.empty() && digits.size() <= 4;
  unsigned parsed = 0;
  for (char c : digits) {
    good = good && HexDigit(c) >= 0;
    // A bad character counts as 0 just to keep the sum defined; good is false by then and the sum
    // is not used.
    parsed = parsed * 16 + (HexDigit(c) >= 0 ? HexDigit(c) : 0);
  }
  if (!good) {
    why = Quoted(text) + " is not a hex address from 0 to FFFF";
    return false;
  }
  value = static_cast<uint16_t>(parsed);
  return true;
}

// "hex:41 42 00" gives exactly those bytes; plain text gives its bytes and
// a terminating zero when it is shorter than 80.
bool ParseBytes(const std::string &text, std::vector<uint8_t> &bytes,
                std::string &why) {
  std::vector<uint8_t> parsed;
  if (StartsWith(text, "hex:")) {
    std::string digits;
    for (char c : text.substr(4)) {
      // Blanks are skipped wherever they stand, even inside a pair: "hex:4 1" is the single byte
      // 0x41. "hex:" with nothing after it gives no bytes and is accepted.
      if (c == ' ' || c == '\t') continue;
      if (HexDigit(c) < 0) {
        why = Quoted(text) + ": '" + std::string(1, c) + "' is not a hex digit";
        return false;
      }
      digits += c;
    }
    // The loop below reads digits in pairs, so an even count must be certain before it starts.
    if (digits.size() % 2 != 0) {
      why = Quoted(text) + ": odd number of hex digits";
      return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2)
      parsed.push_back(
          static_cast<uint8_t>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
  } else {
    parsed.assign(text.begin(), text.end());
    // Text of 79 characters becomes 80 bytes with its zero; text of exactly 80 is kept without
    // one, which lets a scenario give an unterminated string.
    if (parsed.size() < ZelTextBufferBytes) parsed.push_back(0);
  }
  // The limit holds for both forms. Since the zero is added below the limit alone, it cannot push
  // a text over it: just 81 or more given bytes are refused.
  if (parsed.size() > ZelTextBufferBytes) {
    why = Quoted(text) + " is " + std::to_string(parsed.size()) +
          " bytes, more than 80";
    return false;
  }
  bytes = parsed;
  return true;
}

// A reading: "0x" and exactly 8 hex digits is a bit pattern; anything else
// must be a finite decimal number.
bool ParseReading(const std::string &text, uint32_t &bits, std::string &why) {
  if (StartsWith(text, "0x") || StartsWith(text, "0X")) {
    std::string digits = text.substr(2);
    // Requiring exactly eight digits makes a shortened pattern an error instead of a different
    // number. "0x3FC00000" is stored as it stands and equals the reading 1.5.
    bool good = digits.size() == 8;
    uint32_t parsed = 0;
    for (char c : digits) {
      good = good && HexDigit(c) >= 0;
      parsed = parsed * 16 + static_cast<uint32_t>(HexDigit(c) >= 0 ? HexDigit(c) : 0);
    }
    if (!good) {
      why = Quoted(text) + " is not a bit pattern of 8 hex digits";
      return false;
    }
    bits = parsed;
    return true;
  }
  char *end = nullptr;
  errno = 0;
  float value = std::strtof(text.c_str(), &end);
  // strtof also accepts "nan", "inf", hexadecimal floats and leading white space. The character
  // test refuses these, so decimal text is the one form that gets through.
  bool digitsOnly = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
  // The first test catches text without a number, the second a rest that was not consumed, as in
  // "1.5.2". A number too large for a float, such as 1e99, comes back as infinity and fails
  // isfinite.
  if (end == text.c_str() || *end != '\0' || !digitsOnly || !std::isfinite(value)) {
    why = Quoted(text) +
          " is not a finite decimal number (use 0x and 8 hex digits for "
          "NaN or infinity)";
    return false;
  }
  bits = FloatBits(value);
  return true;
}

// Keeps the order and any repeats: "3, 1, 3" gives three entries. An empty list is refused, so a
// caller that wants to allow no units has to handle that case itself, as ParseOnlineAction does
// with "none".
bool ParseUnitList(const std::string &text, std::vector<int> &units,
                   std::string &why) {
  std::vector<std::string> items = ListItems(text);
  std::vector<int> parsed;
  for (const std::string &item : items) {
    long unit = 0;
    if (!ParseDecimal(item, 1, ZelUnitCount, unit)) {
      why = Quoted(item) + " is not a unit address from 1 to 50";
      return false;
    }
    parsed.push_back(static_cast<int>(unit));
  }
  if (parsed.empty()) {
    why = "no unit addresses";
    return false;
  }
  // Assigned after the last item has passed, so a refused list leaves the caller's units as they
  // were.
  units = parsed;
  return true;
}

// The parts of one numeric set that a file gives.
struct NumericDraft {
  // An empty optional means that no line gave this part, which ResolveNumericSets fills from the
  // set before. That is different from a line giving zeros.
  std::optional<std::array<uint32_t, ZelChannelCount>> ValueBits;
  std::optional<std::array<int16_t, ZelChannelCount>> Signals;
};

// What reading the lines builds up. Most keys write straight into Scenario; numeric sets are held
// apart because their lines may come in any order, and a set can't take its missing parts from a
// lower one until the whole text is read.
struct ScenarioDraft {
  SimScenario Scenario;
  std::map<int, NumericDraft> Sets;  // by set number, those a file names
  int HighestSet = 0;  // highest set number a file named, 0 when none
};

// Returns the set number of "values", "values.N", "signals", "signals.N"
// (1 for the bare key), or 0 when key is not one of them.
int NumericSetOf(const std::string &key, const char *base) {
  size_t length = std::strlen(base);
  if (key.compare(0, length, base) != 0) return 0;
  if (key.size() == length) return 1;
  // Anything but a dot after the base makes it another key, so "values2" gives 0 while "values.2"
  // gives 2.
  if (key[length] != '.') return 0;
  long set = 0;
  std::string number = key.substr(length + 1);
  // ParseDecimal would take a sign, so it is ruled out first. Leading zeros do pass: "values.02"
  // is set 2, and ApplyKey names it "values.2" for the twice-given check.
  if (number.empty() || number[0] == '+' || number[0] == '-' ||
      !ParseDecimal(number, 1, SimMaxNumericSets, set))
    return 0;
  return static_cast<int>(set);
}

bool ParseValues(const std::string &text, ScenarioDraft &draft, int set,
                 std::string &why) {
  std::vector<std::string> items = ListItems(text);
  if (items.empty() || items.size() > ZelChannelCount) {
    why = std::to_string(items.size()) + " readings, expected 1 to 20";
    return false;
  }
  // Channels without a reading stay at pattern 0, which is 0.0. "1.5, 2" therefore sets the first
  // two channels and zeroes the other eighteen; it does not keep inherited readings for them.
  std::array<uint32_t, ZelChannelCount> bits{};
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseReading(items[i], bits[i], why)) {
      // Puts the position, counted from 1, before the reason from ParseReading, so that a bad item
      // can be found in a list of up to twenty.
      why = "reading " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  // Creates the set's draft or adds to the one a signals line has already made; the two keys for a
  // set may come in either order.
  draft.Sets[set].ValueBits = bits;
  return true;
}

bool ParseSignals(const std::string &text, ScenarioDraft &draft, int set,
                  std::string &why) {
  std::vector<std::string> items = ListItems(text);
  if (items.empty() || items.size() > ZelChannelCount) {
    why = std::to_string(items.size()) + " signal codes, expected 1 to 20";
    return false;
  }
  // As with readings, codes that are not given become 0 and are not taken from the set before.
  std::array<int16_t, ZelChannelCount> signals{};
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseInt16(items[i], signals[i], why)) {
      why = "signal " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  draft.Sets[set].Signals = signals;
  return true;
}

// Keys whose value is one 16-bit status or code.
struct Int16Key {
  const char *Key;
  // A pointer to member, so that ApplyKey can parse and store all of these fields with one
  // statement. A further plain 16-bit key needs its row here, and its field in SameScenario.
  int16_t SimScenario::*Field;
};

// ApplyKey searches this table before OtherKeys and stops at the first match, so a name listed in
// both would never reach its parser in OtherKeys.
const Int16Key Int16Keys[] = {
    {"init_status", &SimScenario::InitStatus},
    {"init_status_elsewhere", &SimScenario::InitStatusElsewhere},
    {"handle", &SimScenario::Handle},
    {"tx_status", &SimScenario::TxStatus},
    {"stream3_status", &SimScenario::Stream3Status},
    {"stream0_status", &SimScenario::Stream0Status},
    {"other_stream_status", &SimScenario::OtherStreamStatus},
    {"string_status", &SimScenario::StringStatus},
    {"numeric_status", &SimScenario::NumericStatus},
    {"card_in_use", &SimScenario::CardInUse},
    {"dead_status", &SimScenario::DeadStatus},
};

bool ParseCardAddress(const std::string &text, SimScenario &s, std::string &why) {
  return ParseHexAddress(text, s.CardAddress, why);
}

// Takes "none", "all" or a list of hex addresses. The two words count just as the whole value;
// inside a list "all" is read as an address and refused for its letter l.
bool ParseConnectFails(const std::string &text, SimScenario &s, std::string &why) {
  std::vector<uint16_t> addresses;
  bool everywhere = text == "all";
  if (text != "none" && !everywhere) {
    for (const std::string &item : ListItems(text)) {
      uint16_t address = 0;
      if (!ParseHexAddress(item, address, why)) return false;
      addresses.push_back(address);
    }
    if (addresses.empty()) {
      why = "expected none, all or a list of hex addresses";
      return false;
    }
  }
  // Both fields are set together. That way connect_fails=none in a run clears an inherited "all"
  // as well as an inherited list of addresses.
  s.ConnectFailsEverywhere = everywhere;
  s.ConnectFailAddresses = addresses;
  return true;
}

bool ParseFailedHandle(const std::string &text, SimScenario &s, std::string &why) {
  int16_t handle = 0;
  if (!ParseInt16(text, handle, why)) return false;
  // Zero is refused too: a failed handle must be below it.
  if (handle >= 0) {
    why = Quoted(text) + " is not negative";
    return false;
  }
  s.FailedHandle = handle;
  return true;
}

// "table:" and 1 to 50 int16 entries, the rest 0.
bool ParseOnlineTable(const std::string &text, std::vector<int16_t> &table,
                      std::string &why) {
  std::vector<std::string> items = ListItems(text);
  if (items.empty() || items.size() > ZelUnitCount) {
    why = std::to_string(items.size()) + " table entries, expected 1 to 50";
    return false;
  }
  // The table has one entry for each unit however few are given: "table:1,0,5" yields 1, 0, 5 and
  // then 47 zeros.
  std::vector<int16_t> parsed(ZelUnitCount, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseInt16(items[i], parsed[i], why)) {
      why = "entry " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  table = parsed;
  return true;
}

// The forms are "untouched", "clear:" with units, "table:" with entries, "none", or a bare list of
// units. It serves both the online key and address.HHHH.online, so a new form added here works for
// both.
bool ParseOnlineAction(const std::string &text, SimOnlineAction &action,
                       std::string &why) {
  SimOnlineAction parsed;
  // Exact is the mode for the bare list and for "none", which is an exact list without units. The
  // other forms replace it below.
  parsed.Mode = SimOnlineExact;
  if (text == "untouched") {
    parsed.Mode = SimOnlineUntouched;
  } else if (StartsWith(text, "clear:")) {
    parsed.Mode = SimOnlineClear;
    // ParseUnitList refuses an empty list, so "clear:" needs at least one unit after it.
    if (!ParseUnitList(text.substr(6), parsed.Units, why)) return false;
  } else if (StartsWith(text, "table:")) {
    parsed.Mode = SimOnlineTable;
    if (!ParseOnlineTable(text.substr(6), parsed.Table, why)) return false;
  } else if (text != "none") {
    if (!ParseUnitList(text, parsed.Units, why)) return false;
  }
  action = parsed;
  return true;
}

bool ParseOnline(const std::string &text, SimScenario &s, std::string &why) {
  SimOnlineAction action;
  if (!ParseOnlineAction(text, action, why)) return false;
  // All three fields are copied, including the empty ones. A run that changes from a table to a
  // list thereby drops the inherited table, which would otherwise still count in SameScenario.
  s.OnlineMode = action.Mode;
  s.OnlineUnits = action.Units;
  s.OnlineTable = action.Table;
  return true;
}

bool ParseTxCommand(const std::string &text, SimScenario &s, std::string &why) {
  std::vector<uint8_t> bytes;
  if (!ParseBytes(text, bytes, why)) return false;
  s.TxCommand = bytes;
  return true;
}

bool ParseTxLength(const std::string &text, SimScenario &s, std::string &why) {
  if (text == "untouched") {
    // An empty optional stands for "untouched", which keeps it apart from a length of 0 and lets a
    // run undo a length it inherited.
    s.TxLength.reset();
    return true;
  }
  int16_t length = 0;
  if (!ParseInt16(text, length, why)) return false;
  s.TxLength = length;
  return true;
}

bool ParseString(const std::string &text, SimScenario &s, std::string &why) {
  return ParseBytes(text, s.StringBytes, why);
}

bool ParseVersion(const std::string &text, SimScenario &s, std::string &why) {
  return ParseBytes(text, s.VersionBytes, why);
}

// Shared by delay_ms and the delay.NAME keys, so both have the same range and the same refusal
// text. The text states the upper limit in figures, so it has to change along with SimMaxDelayMs.
bool ParsePause(const std::string &text, int32_t &pause, std::string &why) {
  long delay = 0;
  if (text.empty() || !ParseDecimal(text, 0, SimMaxDelayMs, delay)) {
    why = Quoted(text) + " is not a pause from 0 to 60000 ms";
    return false;
  }
  pause = static_cast<int32_t>(delay);
  return true;
}

bool ParseDelay(const std::string &text, SimScenario &s, std::string &why) {
  return ParsePause(text, s.DelayMs, why);
}

bool ParseStopAfter(const std::string &text, SimScenario &s, std::string &why) {
  long calls = 0;
  if (text == "never") {
    // "never" is stored as no value, because 0 is itself a valid number of calls.
    s.StopAfter.reset();
    return true;
  }
  if (text.empty() || !ParseDecimal(text, 0, 1000000000, calls)) {
    why = Quoted(text) + " is not never or a number of calls";
    return false;
  }
  s.StopAfter = static_cast<int32_t>(calls);
  return true;
}

bool ParseNumericX87Control(const std::string &text, SimScenario &s,
                            std::string &why) {
  uint16_t word = 0;
  // Borrows the address parser for its one to four hex digits, then replaces its reason, which
  // would speak of an address.
  if (!ParseHexAddress(text, word, why)) {
    why = Quoted(text) + " is not a 16-bit hex value (1 to 4 hex digits)";
    return false;
  }
  s.NumericX87Control = word;
  return true;
}

// The pointer arguments of each entry point, by their journal names: what
// fault_write may name.
const char *const PointerArguments[] = {
    "Zel_Init.OnlineTable",   "Zel_Init.InitStatus",     "Zel_Init.CardHandle",
    "Zel_Tx.UnitAddress",     "Zel_Tx.Command",          "Zel_Tx.UnitStatus",
    "Zel_Tx.Length",          "Zel_Tx.CardHandle",       "Zel_Test.UnitAddress",
    "Zel_Test.Stream",        "Zel_Test.UnitStatus",     "Zel_Test.CardHandle",
    "Zel_String.UnitAddress", "Zel_String.Stream",       "Zel_String.Text",
    "Zel_String.Length",      "Zel_String.UnitStatus",   "Zel_String.CardHandle",
    "Zel_Numeric.UnitAddress", "Zel_Numeric.Stream",     "Zel_Numeric.Count",
    "Zel_Numeric.UnitStatus", "Zel_Numeric.Values",      "Zel_Numeric.Signals",
    "Zel_Numeric.CardHandle", "Zel_ValToByte.Value",     "Zel_Connect.CardAddress",
    "Zel_Connect.CardHandle", "Zel_Disconnect.CardHandle", "Zel_DLLVersion.Version",
    "Zel_PowerOff.CardHandle",
};

// "ENTRY.ARGUMENT:OFFSET", offset -4096..8191, e.g. Zel_DLLVersion.Version:96.
bool ParseFaultPlaces(const std::string &text, std::vector<SimFaultWrite> &places,
                      std::string &why) {
  std::vector<SimFaultWrite> writes;
  for (const std::string &item : ListItems(text)) {
    size_t colon = item.rfind(':');
    // Without a colon this is the whole item; the colon test in the condition below then refuses
    // it.
    std::string target = item.substr(0, colon);
    bool known = false;
    for (const char *name : PointerArguments) known = known || target == name;
    long offset = 0;
    // The colon test must come first: npos + 1 is 0, so the offset would otherwise be read from
    // the start of the item. An empty offset is handed on as "x", which ParseDecimal refuses.
    if (colon == std::string::npos || !known ||
        !ParseDecimal(item.substr(colon + 1).empty() ? "x" : item.substr(colon + 1), -4096,
                      8191, offset)) {
      why = Quoted(item) +
            " is not ENTRY.ARGUMENT:OFFSET with a pointer argument and an offset from "
            "-4096 to 8191";
      return false;
    }
    // The dot is sure to be found, since target equals one of the PointerArguments names.
    // "Zel_DLLVersion.Version:96" is stored as "Zel_DLLVersion", "Version" and 96.
    size_t dot = target.find('.');
    writes.push_back({target.substr(0, dot), target.substr(dot + 1), static_cast<int>(offset)});
  }
  if (writes.empty()) {
    why = "no ENTRY.ARGUMENT:OFFSET given";
    return false;
  }
  places = writes;
  return true;
}

bool ParseFaultWrites(const std::string &text, SimScenario &s, std::string &why) {
  return ParseFaultPlaces(text, s.FaultWrites, why);
}

bool ParseFaultReads(const std::string &text, SimScenario &s, std::string &why) {
  return ParseFaultPlaces(text, s.FaultReads, why);
}

// "ENTRY:WHAT", WHAT one of SimStateBreakOf's names; one entry may be given
// several times.
bool ParseStateFaults(const std::string &text, SimScenario &s, std::string &why) {
  std::vector<SimStateFault> faults;
  for (const std::string &item : ListItems(text)) {
    size_t colon = item.find(':');
    std::string entry = item.substr(0, colon);
    // SimStateBreakOf returns 0 for a name it does not know, and a missing colon gives 0 as well,
    // so one test below covers both.
    uint32_t bit = colon == std::string::npos ? 0 : SimStateBreakOf(item.substr(colon + 1));
    bool known = false;
    // An entry point is known here when some pointer argument belongs to it. The added dot demands
    // the full name: "Zel_T" does not pass for "Zel_Tx".
    for (const char *name : PointerArguments)
      known = known || StartsWith(name, (entry + ".").c_str());
    // These two have no row in PointerArguments, so the loop cannot find them.
    known = known || entry == "Zel_CardInUse" || entry == "Zel_DLLDelay";
    if (!known || bit == 0) {
      why = Quoted(item) +
            " is not ENTRY:WHAT with WHAT one of ebx, esi, edi, ebp, direction_flag, "
            "x87_control_word, mxcsr, x87_stack";
      return false;
    }
    // Each item stays a fault with a single bit: "Zel_Tx:ebx, Zel_Tx:esi" gives two faults for the
    // same entry point, which are not merged here.
    faults.push_back({entry, bit});
  }
  if (faults.empty()) {
    why = "no ENTRY:WHAT given";
    return false;
  }
  s.StateFaults = faults;
  return true;
}

// "NAME" or "NAME:N", NAME an entry point: its N-th call (default the
// first) never returns.
bool ParseHang(const std::string &text, SimScenario &s, std::string &why) {
  size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  // Stays -1 when no entry point has this name, which the condition below refuses.
  int entry = -1;
  for (int k = 0; k < ZelEntryPointCount; ++k)
    if (name == DriverEntryNames[k]) entry = k;
  long call = 1;
  // "Zel_Tx" alone keeps call 1 and "Zel_Tx:3" gives 3. "Zel_Tx:" is refused, because ParseDecimal
  // does not accept empty text.
  if (entry < 0 || (colon != std::string::npos &&
                    !ParseDecimal(text.substr(colon + 1), 1, 1000000000, call))) {
    why = Quoted(text) + " is not NAME or NAME:N, NAME an entry point and N from 1";
    return false;
  }
  s.HangEntry = entry;
  s.HangCall = static_cast<int32_t>(call);
  return true;
}

// The crash keys: crash=NAME[:N]:KIND (the N-th call of entry point NAME,
// default the first), crash_attach=KIND and crash_detach=KIND (DllMain),
// attach_fails=0|1. KIND is a name of CrashKindNames or 0x and 1 to 8 hex
// digits, an exception code for RaiseException.
const struct {
  // The table is read both ways: ParseCrashKind goes from name to kind, SimCrashKindText from kind
  // to name. Each takes the first match, so a second name for a kind could be parsed but would not
  // be shown.
  const char *Name;
  SimCrashKind Kind;
} CrashKindNames[] = {{"read", SimCrashRead},
                      {"write", SimCrashWrite},
                      {"divide", SimCrashDivide},
                      {"illegal", SimCrashIllegal},
                      {"stack_overflow", SimCrashStackOverflow},
                      {"breakpoint", SimCrashBreakpoint},
                      {"throw", SimCrashThrow},
                      {"cxx", SimCrashCxx}};

// The choices as the refusals show them. The text is not built from CrashKindNames, so a new kind
// has to be added in both places.
const char CrashKindsText[] =
    "read, write, divide, illegal, stack_overflow, breakpoint, throw, cxx or 0x and an "
    "exception code of 1 to 8 hex digits";

// Sets Kind, and Code just for the numeric form; with a named kind Code keeps what it held.
// Callers therefore pass a newly made SimCrash and copy it once it is complete.
bool ParseCrashKind(const std::string &text, SimCrash &crash) {
  for (const auto &known : CrashKindNames)
    if (text == known.Name) {
      crash.Kind = known.Kind;
      return true;
    }
  std::string digits = StartsWith(text, "0x") ? text.substr(2) : "";
  // Text that does not begin with "0x" has left digits empty, so an unknown name and a bare "0x"
  // are both refused here. Eight digits are what 32 bits can hold.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t code = 0;
  for (char c : digits) {
    if (HexDigit(c) < 0) return false;
    code = code * 16 + static_cast<uint32_t>(HexDigit(c));
  }
  crash.Kind = SimCrashRaise;
  crash.Code = code;
  return true;
}

bool ParseCrash(const std::string &text, SimScenario &s, std::string &why) {
  SimCrash crash;
  // One colon makes first and last equal, which means no call number. In "Zel_Tx:2:read" they are
  // 6 and 8, so the text between them is "2" and the kind starts at 9.
  size_t first = text.find(':'), last = text.rfind(':');
  std::string name = text.substr(0, first);
  for (int k = 0; k < ZelEntryPointCount; ++k)
    if (name == DriverEntryNames[k]) crash.Entry = k;
  long call = 1;
  // The test for a colon stands before the substr calls, since npos + 1 would wrap to 0. With more
  // than two colons the middle part contains one, and ParseDecimal refuses it.
  bool good = crash.Entry >= 0 && first != std::string::npos &&
              ParseCrashKind(text.substr(last + 1), crash) &&
              (first == last || ParseDecimal(text.substr(first + 1, last - first - 1), 1,
                                             1000000000, call));
  if (!good) {
    why = Quoted(text) + " is not NAME:KIND or NAME:N:KIND, NAME an entry point, N from 1 and "
          "KIND one of " + CrashKindsText;
    return false;
  }
  crash.Call = static_cast<int32_t>(call);
  s.Crash = crash;
  return true;
}

// Used for attach and detach, where neither an entry point nor a call number is read. The caller's
// crash is replaced as a whole, so no code from an earlier value stays behind.
bool ParseDllMainCrash(const std::string &text, SimCrash &crash, std::string &why) {
  SimCrash parsed;
  if (!ParseCrashKind(text, parsed)) {
    why = Quoted(text) + " is not one of " + CrashKindsText;
    return false;
  }
  crash = parsed;
  return true;
}

bool ParseCrashAttach(const std::string &text, SimScenario &s, std::string &why) {
  return ParseDllMainCrash(text, s.CrashAttach, why);
}

bool ParseCrashDetach(const std::string &text, SimScenario &s, std::string &why) {
  return ParseDllMainCrash(text, s.CrashDetach, why);
}

bool ParseAttachFails(const std::string &text, SimScenario &s, std::string &why) {
  if (text != "0" && text != "1") {
    why = Quoted(text) + " is not 0 or 1";
    return false;
  }
  s.AttachFails = text == "1";
  return true;
}

struct OtherKey {
  const char *Key;
  // Returns true after storing the value. On false it must leave s as it was and put the reason in
  // why, which ReadLine appends to the line's refusal.
  bool (*Parse)(const std::string &text, SimScenario &s, std::string &why);
};

const OtherKey OtherKeys[] = {
    {"card_address", ParseCardAddress}, {"connect_fails", ParseConnectFails},
    {"failed_handle", ParseFailedHandle}, {"online", ParseOnline},
    {"tx_command", ParseTxCommand},     {"tx_length", ParseTxLength},
    {"string", ParseString},            {"version", ParseVersion},
    {"delay_ms", ParseDelay},           {"stop_after", ParseStopAfter},
    {"numeric_x87_control", ParseNumericX87Control},
    {"fault_write", ParseFaultWrites},  {"fault_read", ParseFaultReads},
    {"fault_state", ParseStateFaults},  {"hang", ParseHang},
    {"crash", ParseCrash},              {"crash_attach", ParseCrashAttach},
    {"crash_detach", ParseCrashDetach}, {"attach_fails", ParseAttachFails},
};

// KeyBadValue comes with a reason in why; KeyUnknown and KeyNotPerRun do without, as ReadLine
// words those refusals itself. KeyNotPerRun comes from CheckRunKey.
enum KeyResult { KeyApplied, KeyBadValue, KeyUnknown, KeyNotPerRun };

// Applies address.HHHH.PART=value; canonical names the address in four
// upper-case digits, so C800 and c800 are one key.
KeyResult ApplyAddressKey(const std::string &key, const std::string &value,
                          SimScenario &s, std::string &canonical, std::string &why) {
  // 8 is the length of "address.", so the search starts at the digits. In "address.C800.handle"
  // the dot is at 12 and the four characters from 8 on are the address.
  size_t dot = key.find('.', 8);
  uint16_t address = 0;
  std::string ignored;
  // A malformed address makes the key unknown rather than its value bad, so the parser's reason is
  // dropped.
  if (dot == std::string::npos || !ParseHexAddress(key.substr(8, dot - 8), address, ignored))
    return KeyUnknown;
  std::string part = key.substr(dot + 1);
  canonical = "address." + HexAddressValue(address) + "." + part;
  // The three parts of an address come on separate lines. Each starts from the answer stored so
  // far and changes its own part, so the others survive and the order of the lines does not
  // matter.
  auto found = s.Addresses.find(address);
  SimAddressAnswer answer = found == s.Addresses.end() ? SimAddressAnswer{} : found->second;
  bool good = false;
  if (part == "handle") {
    int16_t handle = 0;
    good = ParseInt16(value, handle, why);
    answer.Handle = handle;
  } else if (part == "init_status") {
    int16_t status = 0;
    good = ParseInt16(value, status, why);
    answer.InitStatus = status;
  } else if (part == "online") {
    SimOnlineAction action;
    good = ParseOnlineAction(value, action, why);
    answer.Online = action;
  } else {
    return KeyUnknown;
  }
  // Stored on success alone: a refused value neither changes an answer nor creates an empty one
  // for the address.
  if (good) s.Addresses[address] = answer;
  return good ? KeyApplied : KeyBadValue;
}

// Compares all that follows "delay.", which is 6 characters long, with the entry point names, so a
// shortened or extended name is an unknown key.
KeyResult ApplyDelayKey(const std::string &key, const std::string &value,
                        SimScenario &s, std::string &why) {
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    if (key.compare(6, std::string::npos, DriverEntryNames[entry]) == 0)
      return ParsePause(value, s.EntryDelayMs[entry], why) ? KeyApplied : KeyBadValue;
  return KeyUnknown;
}

// Applies one key=value to draft; canonical gets the key's name for the
// twice-given check (values.1 is values).
KeyResult ApplyKey(const std::string &key, const std::string &value,
                   ScenarioDraft &draft, std::string &canonical,
                   std::string &why) {
  canonical = key;
  // The two tables need the full key and go first; the prefixed families follow. What is left can
  // be a numeric set or is unknown.
  for (const Int16Key &rule : Int16Keys)
    if (key == rule.Key)
      return ParseInt16(value, draft.Scenario.*rule.Field, why) ? KeyApplied
                                                                 : KeyBadValue;
  for (const OtherKey &rule : OtherKeys)
    if (key == rule.Key)
      return rule.Parse(value, draft.Scenario, why) ? KeyApplied : KeyBadValue;
  if (StartsWith(key, "address."))
    return ApplyAddressKey(key, value, draft.Scenario, canonical, why);
  if (StartsWith(key, "delay.")) return ApplyDelayKey(key, value, draft.Scenario, why);
  int valuesSet = NumericSetOf(key, "values");
  int signalsSet = NumericSetOf(key, "signals");
  // A key cannot start with both bases, so at most one of the two numbers is not 0.
  int set = valuesSet ? valuesSet : signalsSet;
  if (set == 0) return KeyUnknown;
  // Rebuilt from the number, so that different spellings of one set meet in the twice-given check:
  // "values.1" becomes "values", and "signals.03" becomes "signals.3".
  canonical = std::string(valuesSet ? "values" : "signals") +
              (set > 1 ? "." + std::to_string(set) : "");
  bool good = valuesSet ? ParseValues(value, draft, set, why)
                        : ParseSignals(value, draft, set, why);
  if (!good) return KeyBadValue;
  // Moves up after a good value and decides how many sets ResolveNumericSets makes, including
  // those between that no line named.
  if (set > draft.HighestSet) draft.HighestSet = set;
  return KeyApplied;
}

// Keys that hold for the whole scenario, not for one run: the numeric
// sets (they go by call), the pauses, the silence and the faults.
bool SameForEveryRun(const std::string &key) {
  // The prefix tests take in whole families: "crash" also covers crash_attach and crash_detach,
  // and "run." keeps a run key from holding another run key.
  return NumericSetOf(key, "values") || NumericSetOf(key, "signals") ||
         key == "delay_ms" || StartsWith(key, "delay.") || key == "stop_after" ||
         key == "dead_status" || StartsWith(key, "fault_") || StartsWith(key, "run.") ||
         key == "hang" || StartsWith(key, "crash") || key == "attach_fails";
}

// Returns the run number of "run.N.KEY" (2..SimMaxRuns) with rest set to
// KEY, or 0 when key is not of that form.
int RunOf(const std::string &key, std::string &rest) {
  if (!StartsWith(key, "run.")) return 0;
  // 4 is the length of "run.". "run.2.handle" has its second dot at 5, which gives run 2 and the
  // rest "handle".
  size_t dot = key.find('.', 4);
  long run = 0;
  std::string number = key.substr(4, dot == std::string::npos ? std::string::npos : dot - 4);
  // Numbers start at 2 because the plain keys describe the card before the first numbered run.
  // "run.1.handle" returns 0, goes to ApplyKey as it stands and ends as an unknown key.
  if (dot == std::string::npos || number.empty() || number[0] == '+' || number[0] == '-' ||
      !ParseDecimal(number, 2, SimMaxRuns, run))
    return 0;
  rest = key.substr(dot + 1);
  return static_cast<int>(run);
}

// Applies run.N.KEY=value to a card of its own, which is only checked
// here; ResolveRuns applies it for real.
KeyResult CheckRunKey(const std::string &rest, const std::string &value,
                      std::string &canonical, std::string &why) {
  // Tested before the key is looked up, so a misspelt "run.2.crash_foo" gets the not-per-run
  // refusal, not the one for an unknown key.
  if (SameForEveryRun(rest)) return KeyNotPerRun;
  // The scratch draft is thrown away. The check still holds later, because whether a value is
  // accepted does not depend on what the card already contains.
  ScenarioDraft scratch{DefaultScenario(), {}, 0};
  return ApplyKey(rest, value, scratch, canonical, why);
}

// One run.N.KEY line, kept until the runs are resolved.
struct RunKey {
  int Run;
  std::string Key;  // KEY, without run.N.
  std::string Value;
};

// Each run's card is the one before it with the run's keys applied; the
// cards keep no numeric sets (the scenario's own are used).
void ResolveRuns(std::vector<RunKey> keys, SimScenario &scenario) {
  // Lines of different runs may be mixed in the text; sorting groups them, and the stable sort
  // keeps the lines of one run in their order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const RunKey &a, const RunKey &b) { return a.Run < b.Run; });
  // Starts from the finished scenario, so a plain key counts for the runs even when its line comes
  // after theirs. The copy is made before any card is added, so cards contain no cards of their
  // own.
  SimScenario card = scenario;
  card.NumericSets.clear();
  for (size_t i = 0; i < keys.size(); ++i) {
    ScenarioDraft draft{card, {}, 0};
    std::string canonical, why;
    // The result can be ignored: CheckRunKey has accepted this key and value while the lines were
    // read.
    ApplyKey(keys[i].Key, keys[i].Value, draft, canonical, why);
    card = draft.Scenario;
    // The last key of a run completes its card. With run.2.handle=4 and run.5.tx_status=1,
    // RunNumbers becomes 2, 5 and the second card has both changes. Runs 3 and 4 get no card.
    // RunNumbers and RunCards stay parallel, in rising order.
    if (i + 1 == keys.size() || keys[i + 1].Run != keys[i].Run) {
      scenario.RunNumbers.push_back(keys[i].Run);
      scenario.RunCards.push_back(card);
    }
  }
}

// Set n takes what the file gives for it; the rest comes from set n-1
// (set 1: from the default).
void ResolveNumericSets(ScenarioDraft &draft) {
  // There is at least one set, even when no line names any.
  int count = draft.HighestSet > 0 ? draft.HighestSet : 1;
  std::vector<SimNumericSet> sets;
  // Needs a set to start from, which DefaultScenario supplies.
  SimNumericSet previous = draft.Scenario.NumericSets.front();
  for (int n = 1; n <= count; ++n) {
    // If values.3 is the one numeric key, three sets result: 1 and 2 equal the default, and 3 has
    // the given readings with the signals of set 2.
    SimNumericSet set = previous;
    auto given = draft.Sets.find(n);
    if (given != draft.Sets.end() && given->second.ValueBits)
      set.ValueBits = *given->second.ValueBits;
    if (given != draft.Sets.end() && given->second.Signals)
      set.Signals = *given->second.Signals;
    sets.push_back(set);
    previous = set;
  }
  draft.Scenario.NumericSets = sets;
}

std::string LineError(const std::string &name, int line, const std::string &what) {
  return name + ":" + std::to_string(line) + ": " + what;
}

}  // namespace

// The card that a text is read over, so an empty text yields exactly this. A changed default
// therefore changes the meaning of each scenario that leaves the key out.
SimScenario DefaultScenario() {
  SimScenario s;
  s.CardAddress = 0xC800;
  s.InitStatus = 0;
  s.InitStatusElsewhere = 1;
  s.ConnectFailsEverywhere = false;
  s.Handle = 1;
  s.FailedHandle = -1;
  s.OnlineMode = SimOnlineClear;
  s.OnlineUnits = {1, 2};
  s.TxStatus = 0;
  s.Stream3Status = 1;
  s.Stream0Status = 1;
  s.OtherStreamStatus = 0;
  s.StringBytes = {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  s.StringStatus = 1;
  s.NumericStatus = 1;
  // The braces zero all channels. The first reading and the last signal are then set, so the
  // default has something other than 0 at both ends of the channel range.
  SimNumericSet set{};
  set.ValueBits[0] = FloatBits(1.5f);
  set.Signals[ZelChannelCount - 1] = 128;
  s.NumericSets = {set};
  // sizeof counts the terminating zero, so 26 bytes are stored for the 25 characters.
  s.VersionBytes.assign(DefaultVersion, DefaultVersion + sizeof DefaultVersion);
  s.CardInUse = 0;
  s.DelayMs = 300;
  s.DeadStatus = -1;
  // ParseHang stores indexes from 0 up, so -1 stands for no entry point.
  s.HangEntry = -1;
  s.HangCall = 0;
  s.AttachFails = false;
  s.EntryDelayMs.fill(0);
  return s;
}

namespace {

// The refusal of one line, or "" when the line is good or no key=value.
std::string ReadLine(const std::string &content, const std::string &name, int line,
                     ScenarioDraft &draft, std::vector<RunKey> &runKeys,
                     std::map<std::string, int> &seenOnLine, bool suggest) {
  // Splitting at the first '=' lets the value contain further ones. A line without '=' and one
  // with nothing before it are refused alike.
  size_t equals = content.find('=');
  std::string key = equals == std::string::npos ? "" : Trim(content.substr(0, equals));
  if (key.empty()) return LineError(name, line, "expected key=value, got " + Quoted(content));
  std::string value = Trim(content.substr(equals + 1));
  std::string canonical, why, rest;
  int run = RunOf(key, rest);
  KeyResult result = run ? CheckRunKey(rest, value, canonical, why)
                         : ApplyKey(key, value, draft, canonical, why);
  // The run number becomes part of the name, so the same key may be given once for each run and
  // once without a run.
  if (run) canonical = "run." + std::to_string(run) + "." + canonical;
  switch (result) {
    case KeyUnknown: {
      std::string near = suggest ? NearestKey(key) : "";
      return LineError(name, line, "unknown key " + Quoted(key) +
                                       (near.empty() ? "" : " (did you mean " + Quoted(near) + "?)"));
    }
    case KeyNotPerRun:
      return LineError(name, line, "key " + Quoted(key) + ": " + Quoted(rest) +
                                       " holds for every run and cannot be given per run");
    case KeyBadValue:
      return LineError(name, line, "bad value for key " + Quoted(key) + ": " + why);
    case KeyApplied:
      break;
  }
  // Checked after the value was applied, so the draft may already hold the second value; the
  // refusal keeps that draft from being used. A line refused earlier is not recorded, so a later
  // line with its key does not count as given twice.
  if (seenOnLine.count(canonical))
    return LineError(name, line, "key " + Quoted(key) + " given twice (first on line " +
                                     std::to_string(seenOnLine[canonical]) + ")");
  seenOnLine[canonical] = line;
  // Kept as text, since the card it applies to is not known until all lines are read.
  if (run) runKeys.push_back({run, rest, value});
  return "";
}

// Reads every line of text over the default card; stops at the first
// refusal unless every is set.
SimScenarioCheck ReadScenarioText(const std::string &text, const std::string &name,
                                  bool every) {
  SimScenarioCheck check;
  ScenarioDraft draft{DefaultScenario(), {}, 0};
  std::vector<RunKey> runKeys;
  std::map<std::string, int> seenOnLine;
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    std::string content = Trim(raw);
    // Skipped lines still count for the line numbers. '#' starts a comment just as the first
    // character after blanks; within a value it is kept.
    if (content.empty() || content[0] == '#') continue;
    std::string refusal = ReadLine(content, name, line, draft, runKeys, seenOnLine, every);
    if (refusal.empty()) continue;
    check.Refusals.push_back(refusal);
    if (!every) return check;
  }
  // The names come in the map's sorted order, in their canonical spelling, and are listed even
  // when other lines were refused.
  for (const auto &given : seenOnLine) check.GivenKeys.push_back(given.first);
  if (!check.Refusals.empty()) return check;
  // The sets go into the draft before it is copied, and ResolveRuns follows on the copy, because
  // it takes the complete scenario as the card that the first run builds on.
  ResolveNumericSets(draft);
  check.Scenario = draft.Scenario;
  ResolveRuns(runKeys, check.Scenario);
  return check;
}

}  // namespace

bool ParseScenario(const std::string &text, const std::string &name,
                   SimScenario &scenario, std::string &error) {
  SimScenarioCheck check = ReadScenarioText(text, name, false);
  if (!check.Refusals.empty()) {
    error = check.Refusals.front();
    return false;
  }
  // On a refusal this is not reached, so the caller's scenario keeps its former content.
  scenario = check.Scenario;
  return true;
}

// The variant for checking a text in full: it goes on after a refusal and adds the nearest known
// key to an unknown one. Callers must look at Refusals before they use Scenario, which is filled
// in only when there are none.
SimScenarioCheck CheckScenario(const std::string &text, const std::string &name) {
  return ReadScenarioText(text, name, true);
}

// The reverse of ParseCrashKind: the text it gives for a named kind or a code can be parsed again.
// Codes are padded to eight digits, so code 5 becomes "0x00000005". Any other kind gives "".
std::string SimCrashKindText(const SimCrash &crash) {
  for (const auto &known : CrashKindNames)
    if (crash.Kind == known.Kind) return known.Name;
  if (crash.Kind != SimCrashRaise) return "";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(crash.Code));
  return code;
}

// Returns one bit, or 0 for an unknown name, which ParseStateFaults relies on. Its refusal lists
// these names in a text of its own, so a new name belongs there too.
uint32_t SimStateBreakOf(const std::string &name) {
  static const struct {
    const char *Name;
    uint32_t Bit;
  } names[] = {{"ebx", SimBreakEbx},
               {"esi", SimBreakEsi},
               {"edi", SimBreakEdi},
               {"ebp", SimBreakEbp},
               {"direction_flag", SimBreakDirectionFlag},
               {"x87_control_word", SimBreakControlWord},
               {"mxcsr", SimBreakMxcsr},
               {"x87_stack", SimBreakX87Stack}};
  for (const auto &known : names)
    if (name == known.Name) return known.Bit;
  return 0;
}

// Wine shows the Unix root as drive Z: by default, so "/tmp/a.txt" becomes "Z:/tmp/a.txt". Paths
// that do not start with a slash, and the empty one, are returned unchanged.
std::string WineDrivePath(const std::string &path) {
  return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

std::string OpenablePath(const std::string &path) {
#if defined(_WIN32)
  return WineDrivePath(path);
#else
  return path;
#endif
}

bool ReadTextFile(const std::string &path, std::string &text, std::string &error) {
  std::ifstream file(OpenablePath(path), std::ios::binary);
  if (!file) {
    // Names the path as the caller gave it, not the one with the drive added.
    error = path + ": cannot open";
    return false;
  }
  std::ostringstream content;
  // Inserting an empty file sets content's fail state, yet str() still gives "", so an empty file
  // counts as read.
  content << file.rdbuf();
  text = content.str();
  return true;
}

bool ReadScenarioFile(const std::string &path, SimScenario &scenario,
                      std::string &error) {
  std::string text;
  // The text is parsed if the file could be read, so error comes from the step that failed. The
  // path serves as the name in refusals, as in "path:3: ...".
  return ReadTextFile(path, text, error) && ParseScenario(text, path, scenario, error);
}

namespace {

bool SameOnline(const SimOnlineAction &a, const SimOnlineAction &b) {
  return a.Mode == b.Mode && a.Units == b.Units && a.Table == b.Table;
}

bool SameAddresses(const std::map<uint16_t, SimAddressAnswer> &a,
                   const std::map<uint16_t, SimAddressAnswer> &b) {
  // The loop below tests the end of a alone, so equal sizes are what keeps y within b. Both maps
  // are sorted by address, so equal ones match pair by pair.
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (x->first != y->first || x->second.Handle != y->second.Handle ||
        x->second.InitStatus != y->second.InitStatus ||
        x->second.Online.has_value() != y->second.Online.has_value() ||
        (x->second.Online && !SameOnline(*x->second.Online, *y->second.Online)))
      return false;
  }
  return true;
}

// Compares readings as bit patterns: a NaN equals the same NaN, while 0.0 and -0.0 differ, unlike
// with a comparison of floats.
bool SameSets(const std::vector<SimNumericSet> &x, const std::vector<SimNumericSet> &y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].ValueBits != y[i].ValueBits || x[i].Signals != y[i].Signals) return false;
  return true;
}

}  // namespace

// The order counts: the same places listed the other way round make two scenarios different.
static bool SamePlaces(const std::vector<SimFaultWrite> &a, const std::vector<SimFaultWrite> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Entry != b[i].Entry || a[i].Argument != b[i].Argument ||
        a[i].Offset != b[i].Offset)
      return false;
  return true;
}

static bool SameFaults(const SimScenario &a, const SimScenario &b) {
  // The sizes are compared first, so the loop can index both lists by a's size.
  if (!SamePlaces(a.FaultWrites, b.FaultWrites) || !SamePlaces(a.FaultReads, b.FaultReads) ||
      a.StateFaults.size() != b.StateFaults.size())
    return false;
  for (size_t i = 0; i < a.StateFaults.size(); ++i)
    if (a.StateFaults[i].Entry != b.StateFaults[i].Entry ||
        a.StateFaults[i].Breaks != b.StateFaults[i].Breaks)
      return false;
  return true;
}

static bool SameCrash(const SimCrash &a, const SimCrash &b) {
  return a.Kind == b.Kind && a.Code == b.Code && a.Entry == b.Entry && a.Call == b.Call;
}

// Lists the fields by hand, so a field added to SimScenario must be added here or a difference in
// it goes unnoticed.
bool SameScenario(const SimScenario &a, const SimScenario &b) {
  bool sameRuns = a.RunNumbers == b.RunNumbers && a.RunCards.size() == b.RunCards.size();
  // Calls itself for the run cards. For scenarios built by the parser this ends one level down,
  // because their cards hold no cards. Once a difference is found, sameRuns stops the loop.
  for (size_t i = 0; sameRuns && i < a.RunCards.size(); ++i)
    sameRuns = SameScenario(a.RunCards[i], b.RunCards[i]);
  return a.CardAddress == b.CardAddress && a.InitStatus == b.InitStatus &&
         a.InitStatusElsewhere == b.InitStatusElsewhere &&
         a.ConnectFailsEverywhere == b.ConnectFailsEverywhere &&
         a.ConnectFailAddresses == b.ConnectFailAddresses &&
         a.Handle == b.Handle && a.FailedHandle == b.FailedHandle &&
         a.OnlineMode == b.OnlineMode && a.OnlineUnits == b.OnlineUnits &&
         a.OnlineTable == b.OnlineTable && SameAddresses(a.Addresses, b.Addresses) &&
         a.TxStatus == b.TxStatus && a.TxCommand == b.TxCommand &&
         a.TxLength == b.TxLength && a.Stream3Status == b.Stream3Status &&
         a.Stream0Status == b.Stream0Status &&
         a.OtherStreamStatus == b.OtherStreamStatus &&
         a.StringBytes == b.StringBytes && a.StringStatus == b.StringStatus &&
         a.NumericStatus == b.NumericStatus && SameSets(a.NumericSets, b.NumericSets) &&
         a.NumericX87Control == b.NumericX87Control &&
         a.VersionBytes == b.VersionBytes && a.CardInUse == b.CardInUse &&
         a.DelayMs == b.DelayMs && a.StopAfter == b.StopAfter &&
         a.DeadStatus == b.DeadStatus && a.EntryDelayMs == b.EntryDelayMs && sameRuns &&
         SameFaults(a, b) && a.HangEntry == b.HangEntry && a.HangCall == b.HangCall &&
         SameCrash(a.Crash, b.Crash) && SameCrash(a.CrashAttach, b.CrashAttach) &&
         SameCrash(a.CrashDetach, b.CrashDetach) && a.AttachFails == b.AttachFails;
}
