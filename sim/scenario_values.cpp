/*
 * Converts the value texts of scenario keys into typed data, and crash kinds and state bits back
 * into names. List values are split by ListItems and checked item by item into a local result.
 * Apart from ParseDecimal, the parsers write their output only once the whole text is good, so a
 * refused value leaves the caller's data as it was. Those that take why fill it on failure, and
 * some wrap the reason an inner parser gave.
 */
#include "scenario_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scenario_messages.h"
#include "driver/driver_arguments.h"
#include "text_formats.h"

namespace {

uint32_t FloatBits(float value) {
  uint32_t bits;
  // Copying the bytes keeps the exact pattern, such as the sign of -0.0, without the undefined
  // behaviour of reading a float through an integer pointer.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// "table:" and 1 to 50 int16 entries, the rest 0.
bool ParseOnlineTable(const std::string &text, std::vector<int16_t> &table,
                      std::string &why) {
  std::vector<std::string> items = ListItems(text);
  // The limit keeps parsed[i] below within its ZelUnitCount elements. The 50 in the message is
  // written out and has to follow that constant.
  if (items.empty() || items.size() > ZelUnitCount) {
    why = std::to_string(items.size()) + " table entries, expected 1 to 50";
    return false;
  }
  std::vector<int16_t> parsed(ZelUnitCount, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseInt16(items[i], parsed[i], why)) {
      // ParseInt16 has already put its reason in why; the position, counted from 1, goes in front
      // of it.
      why = "entry " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  table = parsed;
  return true;
}

// Returns true when target is "ENTRY.ARGUMENT" with ARGUMENT a pointer
// argument of ENTRY by its journal name: what fault_write and fault_read
// may name.
bool IsPointerArgument(const std::string &target) {
  // Without a dot, substr takes the whole text, which may even be an entry's name; the test for
  // npos below still refuses it.
  size_t dot = target.find('.');
  int entry = EntryPointOf(target.substr(0, dot));
  if (dot == std::string::npos || entry < 0) return false;
  // Indexed by the number EntryPointOf returns, so this table and DriverEntryNames must list the
  // entries in the same order.
  const DriverArgumentList &list = DriverEntryArguments[entry];
  for (int i = 0; i < list.Count; ++i)
    if (list.Arguments[i].Kind != KindValue32 && target.substr(dot + 1) == list.Arguments[i].Name)
      return true;
  return false;
}

// The crash kinds by their names in the crash keys.
const struct {
  // ParseCrashKind and SimCrashKindText both search this table, so one row per kind gives reading
  // and showing the same name.
  const char *Name;
  SimCrashKind Kind;
} CrashKindNames[] = {{"read", SimCrashRead},
                      {"write", SimCrashWrite},
                      {"divide", SimCrashDivide},
                      {"illegal", SimCrashIllegal},
                      {"stack_overflow", SimCrashStackOverflow},
                      {"breakpoint", SimCrashBreakpoint},
                      {"throw", SimCrashThrow},
                      {"cxx", SimCrashCxx},
                      {"hang", SimCrashHang},
                      {"heap_overrun", SimCrashHeapOverrun},
                      {"left_thread", SimCrashLeftThread}};

// The kinds with a number: exit_N (the exit code) and sleep_N (milliseconds).
const struct {
  const char *Prefix;
  SimCrashKind Kind;
} NumberedCrashKinds[] = {{"exit_", SimCrashExit}, {"sleep_", SimCrashSleep}};

bool ParseNumberedCrashKind(const std::string &text, SimCrash &crash) {
  for (const auto &known : NumberedCrashKinds) {
    if (!StartsWith(text, known.Prefix)) continue;
    std::string digits = text.substr(std::strlen(known.Prefix));
    // Nine digits reach at most 999999999, which fits in 32 bits, so the sum below cannot wrap.
    if (digits.empty() || digits.size() > 9) return false;
    uint32_t number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      // For exit_42 the number goes from 0 to 4 and then to 4 * 10 + 2 = 42.
      number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    crash.Kind = known.Kind;
    crash.Code = number;
    return true;
  }
  return false;
}

}  // namespace

// Written by hand, so a kind added to either table above, or a change to the 0x form below, has to
// be repeated here.
const char CrashKindsText[] =
    "read, write, divide, illegal, stack_overflow, breakpoint, throw, cxx, 0x and an "
    "exception code of 1 to 8 hex digits, exit_N, hang, sleep_N (milliseconds), heap_overrun "
    "or left_thread";

// Tries the plain names, then the numbered prefixes, then a 0x code. A plain name sets only Kind
// and leaves crash.Code as the caller had it.
bool ParseCrashKind(const std::string &text, SimCrash &crash) {
  for (const auto &known : CrashKindNames)
    if (text == known.Name) {
      crash.Kind = known.Kind;
      return true;
    }
  if (ParseNumberedCrashKind(text, crash)) return true;
  std::string digits = StartsWith(text, "0x") ? text.substr(2) : "";
  // Eight hex digits fill the 32-bit code exactly, so a ninth would push the first one out. The
  // prefix is accepted in lower case only.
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

// The reverse of ParseCrashKind, though not letter for letter: exit_007 is read as 7 and shown as
// exit_7. A kind that is in neither table and is not SimCrashRaise gives an empty text.
std::string SimCrashKindText(const SimCrash &crash) {
  for (const auto &known : CrashKindNames)
    if (crash.Kind == known.Kind) return known.Name;
  for (const auto &known : NumberedCrashKinds)
    if (crash.Kind == known.Kind) return known.Prefix + std::to_string(crash.Code);
  if (crash.Kind != SimCrashRaise) return "";
  return Hex8(crash.Code);
}

std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t\r");
  // A text of blanks only has no first character to cut from, and passing npos on to substr would
  // throw.
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// ShownBytes escapes quotes inside the text, so the closing quote can only be the end of it.
std::string Quoted(const std::string &text) { return "\"" + ShownBytes(text) + "\""; }

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::vector<std::string> ListItems(const std::string &text) {
  std::vector<std::string> items;
  std::string item;
  // The added comma ends the last item, so it is stored by the same branch as the others. Runs of
  // separators make no empty items: "3, 5  7" gives 3, 5 and 7, and ",," gives an empty list,
  // which callers have to test for.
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

// The -1 for any other character must be tested before the result is used in arithmetic.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseDecimal(const std::string &text, long min, long max, long &value) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // Refuses a lone sign and an empty text. The limit of 12 characters includes the sign.
  if (text.size() == i || text.size() > 12) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  // Where long has 32 bits, strtol clamps a number that is too large, and the range test then
  // refuses it as long as max lies below the limit of long. The value is stored even when that
  // test fails, so callers must go by the result.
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

bool ParseHexAddress(const std::string &text, uint16_t &value, std::string &why) {
  std::string digits = text;
  if (StartsWith(digits, "0x") || StartsWith(digits, "0X")) digits = digits.substr(2);
  // At most four digits keep the value within FFFF, so the narrowing cast at the end loses
  // nothing.
  bool good = !digits.empty() && digits.size() <= 4;
  unsigned parsed = 0;
  for (size_t i = 0; good && i < digits.size(); ++i) {
    good = HexDigit(digits[i]) >= 0;
    // A bad digit adds 0 and ends the loop through its condition, so -1 never enters the sum. "C8"
    // gives 12 * 16 + 8 = 200.
    parsed = parsed * 16 + (good ? HexDigit(digits[i]) : 0);
  }
  if (!good) {
    why = Quoted(text) + " is not a hex address from 0 to FFFF";
    return false;
  }
  value = static_cast<uint16_t>(parsed);
  return true;
}

bool ParseBytes(const std::string &text, std::vector<uint8_t> &bytes, std::string &why) {
  std::vector<uint8_t> parsed;
  if (StartsWith(text, SimHexPrefix)) {
    std::string digits;
    // The size of the prefix less its terminating zero is the number of characters to skip; this
    // works only while SimHexPrefix is an array and not a pointer.
    for (char c : text.substr(sizeof SimHexPrefix - 1)) {
      if (c == ' ' || c == '\t') continue;
      if (HexDigit(c) < 0) {
        why = Quoted(text) + ": '" + ShownBytes(std::string(1, c)) + "' is not a hex digit";
        return false;
      }
      digits += c;
    }
    // Blanks were dropped first, so they need not fall between bytes: "4 1" is the single byte 41.
    if (digits.size() % 2 != 0) {
      why = Quoted(text) + ": odd number of hex digits";
      return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2)
      parsed.push_back(
          static_cast<uint8_t>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])));
  } else {
    parsed.assign(text.begin(), text.end());
    // Plain text gets a terminating zero if there is room. Text that fills the buffer exactly goes
    // without one, and the hex form holds just the bytes given.
    if (parsed.size() < ZelTextBufferBytes) parsed.push_back(0);
  }
  if (parsed.size() > ZelTextBufferBytes) {
    why = Quoted(text) + " is " + std::to_string(parsed.size()) + " bytes, more than 80";
    return false;
  }
  bytes = parsed;
  return true;
}

bool ParseReading(const std::string &text, uint32_t &bits, std::string &why) {
  // This form has to be taken before strtof, which would read "0x10" as the hexadecimal number 16
  // and not as a bit pattern.
  if (StartsWith(text, "0x") || StartsWith(text, "0X")) {
    std::string digits = text.substr(2);
    // All eight digits are required, so leading zeros must be written out.
    bool good = digits.size() == 8;
    uint32_t parsed = 0;
    for (size_t i = 0; good && i < digits.size(); ++i) {
      good = HexDigit(digits[i]) >= 0;
      parsed = parsed * 16 + static_cast<uint32_t>(good ? HexDigit(digits[i]) : 0);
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
  // strtof also accepts leading blanks, hexadecimal numbers and words such as "inf" and "nan";
  // this character test rules them out. A number too large for a float, such as 1e39, comes back
  // infinite and fails isfinite.
  bool digitsOnly = text.find_first_not_of("0123456789+-.eE") == std::string::npos;
  if (end == text.c_str() || *end != '\0' || !digitsOnly || !std::isfinite(value)) {
    why = Quoted(text) +
          " is not a finite decimal number (use 0x and 8 hex digits for "
          "NaN or infinity)";
    return false;
  }
  bits = FloatBits(value);
  return true;
}

// Units keep the order of the text, and a unit given twice is stored twice.
bool ParseUnitList(const std::string &text, std::vector<int> &units, std::string &why) {
  std::vector<int> parsed;
  for (const std::string &item : ListItems(text)) {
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
  units = parsed;
  return true;
}

bool ParseOnlineAction(const std::string &text, SimOnlineAction &action, std::string &why) {
  SimOnlineAction parsed;
  // Exact is the mode for a plain unit list and also for SimNoUnitsWord, which matches no branch
  // below and so leaves Units empty. An empty list needs that word because ParseUnitList refuses a
  // text without units.
  parsed.Mode = SimOnlineExact;
  if (text == SimUntouchedWord) {
    parsed.Mode = SimOnlineUntouched;
  } else if (StartsWith(text, SimClearPrefix)) {
    parsed.Mode = SimOnlineClear;
    // The prefix size less its terminating zero leaves just the unit list for ParseUnitList.
    if (!ParseUnitList(text.substr(sizeof SimClearPrefix - 1), parsed.Units, why)) return false;
  } else if (StartsWith(text, SimTablePrefix)) {
    parsed.Mode = SimOnlineTable;
    if (!ParseOnlineTable(text.substr(sizeof SimTablePrefix - 1), parsed.Table, why)) return false;
  } else if (text != SimNoUnitsWord) {
    if (!ParseUnitList(text, parsed.Units, why)) return false;
  }
  action = parsed;
  return true;
}

bool ParsePause(const std::string &text, int32_t &pause, std::string &why) {
  long delay = 0;
  if (text.empty() || !ParseDecimal(text, 0, SimMaxDelayMs, delay)) {
    why = Quoted(text) + " is not a pause from 0 to " + std::to_string(SimMaxDelayMs) + " ms";
    return false;
  }
  // The range test bounds the delay from 0 to SimMaxDelayMs before it is narrowed.
  pause = static_cast<int32_t>(delay);
  return true;
}

bool ParseFaultPlaces(const std::string &text, std::vector<SimFaultWrite> &places,
                      std::string &why) {
  std::vector<SimFaultWrite> parsed;
  for (const std::string &item : ListItems(text)) {
    // The last colon separates the offset. Without one, target is the whole item and offsetText
    // stays empty, which refuses the item.
    size_t colon = item.rfind(':');
    std::string target = item.substr(0, colon);
    bool known = IsPointerArgument(target);
    std::string offsetText = colon == std::string::npos ? "" : item.substr(colon + 1);
    long offset = 0;
    if (!known || offsetText.empty() || !ParseDecimal(offsetText, -4096, 8191, offset)) {
      why = Quoted(item) +
            " is not ENTRY.ARGUMENT:OFFSET with a pointer argument and an offset from "
            "-4096 to 8191";
      return false;
    }
    // IsPointerArgument split target at this same first dot, so the two halves stored are the ones
    // it checked, and the dot is known to exist.
    size_t dot = target.find('.');
    parsed.push_back({target.substr(0, dot), target.substr(dot + 1), static_cast<int>(offset)});
  }
  if (parsed.empty()) {
    why = "no ENTRY.ARGUMENT:OFFSET given";
    return false;
  }
  places = parsed;
  return true;
}

bool ParseStateFaults(const std::string &text, std::vector<SimStateFault> &faults,
                      std::string &why) {
  std::vector<SimStateFault> parsed;
  for (const std::string &item : ListItems(text)) {
    size_t colon = item.find(':');
    // Zero stands for both a missing colon and an unknown name, as every known name gives a
    // nonzero bit.
    uint32_t bit = colon == std::string::npos ? 0 : SimStateBreakOf(item.substr(colon + 1));
    std::string entry = item.substr(0, colon);
    if (EntryPointOf(entry) < 0 || bit == 0) {
      why = Quoted(item) +
            " is not ENTRY:WHAT with WHAT one of ebx, esi, edi, ebp, direction_flag, "
            "x87_control_word, mxcsr, x87_stack";
      return false;
    }
    // Each item holds one bit; an entry with several broken states is given once for each.
    parsed.push_back({entry, bit});
  }
  if (parsed.empty()) {
    why = "no ENTRY:WHAT given";
    return false;
  }
  faults = parsed;
  return true;
}

// The match is exact, including case, and the index found is also the one used for the entry's
// argument list.
int EntryPointOf(const std::string &name) {
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    if (name == DriverEntryNames[entry]) return entry;
  return -1;
}

// The names of the SimStateBreak bits, bit 0 first.
const char *const StateBreakNames[] = {"ebx", "esi", "edi", "ebp", "direction_flag",
                                       "x87_control_word", "mxcsr", "x87_stack"};

uint32_t SimStateBreakOf(const std::string &name) {
  // The position in the name list is the bit number: mxcsr is at index 6 and gives 1 << 6 = 64.
  // Reordering the names would change what each bit means.
  for (uint32_t bit = 0; bit < sizeof StateBreakNames / sizeof *StateBreakNames; ++bit)
    if (name == StateBreakNames[bit]) return 1u << bit;
  return 0;
}

const char *SimStateBreakName(int bit) {
  // Takes a bit number, not a mask, so 6 gives mxcsr. The 8 has to match the number of names, or
  // the index could pass the end of the list.
  return bit >= 0 && bit < 8 ? StateBreakNames[bit] : "";
}
