// Each scenario key's rules, in the order of ZEL_SCENARIO_KEYS: ReadId
// applies a value, ShowId gives the value the key takes. DefaultScenario
// is every key's default.
#include <cstring>

#include "scenario_rules.h"
#include "scenario_values.h"
#include "sim_text.h"

namespace {

// Tells a rule which numeric set, entry point or card address its key named. Rules for plain keys
// leave it unnamed and ignore it.
typedef SimKeyPlace Place;
// Collects what the Read functions accept. Most values go straight into Scenario, while numeric
// sets go into Sets by their number, so that HighestSet can tell how many were named.
typedef ScenarioDraft Draft;

const char DefaultVersion[] = "ZEL Simulated Driver 1.00";
const char NotGiven[] = "(not given)";
const char LeftAlone[] = "(not given: left alone)";

// Copies the bit pattern instead of converting the number, which a cast to an integer would do:
// 1.5f gives 0x3FC00000, not 1. memcpy also keeps to the aliasing rules.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Keys whose value is one 16-bit status, code or handle.
template <int16_t SimScenario::*Field>
bool ReadInt16Key(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // The parser gets the scenario's field itself, chosen by the member pointer, and its result and
  // reason go to the caller as they are.
  return ParseInt16(value, draft.Scenario.*Field, why);
}

// The field is a template argument, not a parameter, so each instance has the same signature as
// the handwritten rules and fits the same table.
template <int16_t SimScenario::*Field>
bool ShowInt16Key(const SimScenario &s, const Place &, std::string &value) {
  value = std::to_string(s.*Field);
  return true;
}

// Defines the two names that the table at the end pastes together from a key's id. It works only
// where the id is also the name of an int16_t member of SimScenario.
#define ZEL_SIM_INT16_KEY(id)                                 \
  constexpr auto Read##id = ReadInt16Key<&SimScenario::id>; \
  constexpr auto Show##id = ShowInt16Key<&SimScenario::id>;

ZEL_SIM_INT16_KEY(InitStatus)
ZEL_SIM_INT16_KEY(InitStatusElsewhere)
ZEL_SIM_INT16_KEY(Handle)
ZEL_SIM_INT16_KEY(TxStatus)
ZEL_SIM_INT16_KEY(Stream3Status)
ZEL_SIM_INT16_KEY(Stream0Status)
ZEL_SIM_INT16_KEY(OtherStreamStatus)
ZEL_SIM_INT16_KEY(StringStatus)
ZEL_SIM_INT16_KEY(NumericStatus)
ZEL_SIM_INT16_KEY(CardInUse)
ZEL_SIM_INT16_KEY(DeadStatus)
#undef ZEL_SIM_INT16_KEY

bool ReadCardAddress(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseHexAddress(value, draft.Scenario.CardAddress, why);
}

bool ShowCardAddress(const SimScenario &s, const Place &, std::string &value) {
  value = HexAddressValue(s.CardAddress);
  return true;
}

// none, all, or a list of hex addresses.
bool ReadConnectFails(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // Gathered in a local list first, so a bad address in the middle leaves the draft as it was.
  std::vector<uint16_t> addresses;
  bool everywhere = value == "all";
  if (value != "none" && !everywhere) {
    for (const std::string &item : ListItems(value)) {
      uint16_t address = 0;
      if (!ParseHexAddress(item, address, why)) return false;
      addresses.push_back(address);
    }
    // An empty list would have the same effect as none, so it is refused and none has to be
    // written out.
    if (addresses.empty()) {
      why = "expected none, all or a list of hex addresses";
      return false;
    }
  }
  // Both fields are set on each success. A later list therefore cancels an earlier all, and a
  // later all or none empties an earlier list.
  draft.Scenario.ConnectFailsEverywhere = everywhere;
  draft.Scenario.ConnectFailAddresses = addresses;
  return true;
}

bool ShowConnectFails(const SimScenario &s, const Place &, std::string &value) {
  // The words all and none are complete values. The empty text is only the start for the list that
  // the loop appends.
  value = s.ConnectFailsEverywhere ? "all" : s.ConnectFailAddresses.empty() ? "none" : "";
  // The loop is skipped for all, even if addresses are held too. Addresses 0xC800 and 0xD000 give
  // C800,D000.
  for (size_t i = 0; !s.ConnectFailsEverywhere && i < s.ConnectFailAddresses.size(); ++i)
    value += (i ? "," : "") + HexAddressValue(s.ConnectFailAddresses[i]);
  return true;
}

bool ReadFailedHandle(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // Parsed into a local so that the sign can be checked before the draft changes.
  int16_t handle = 0;
  if (!ParseInt16(value, handle, why)) return false;
  // Zero is refused together with the positive numbers, so -1 is the highest value that passes.
  if (handle >= 0) {
    why = Quoted(value) + " is not negative";
    return false;
  }
  draft.Scenario.FailedHandle = handle;
  return true;
}

bool ShowFailedHandle(const SimScenario &s, const Place &, std::string &value) {
  value = std::to_string(s.FailedHandle);
  return true;
}

bool ReadOnline(const std::string &value, const Place &, Draft &draft, std::string &why) {
  SimOnlineAction action;
  if (!ParseOnlineAction(value, action, why)) return false;
  // Mode, units and table are one value in three fields and are replaced together. Setting only
  // some of them would mix an earlier action with the new one.
  draft.Scenario.OnlineMode = action.Mode;
  draft.Scenario.OnlineUnits = action.Units;
  draft.Scenario.OnlineTable = action.Table;
  return true;
}

bool ShowOnline(const SimScenario &s, const Place &, std::string &value) {
  value = OnlineActionValue({s.OnlineMode, s.OnlineUnits, s.OnlineTable});
  return true;
}

bool ReadTxCommand(const std::string &value, const Place &, Draft &draft, std::string &why) {
  std::vector<uint8_t> bytes;
  if (!ParseBytes(value, bytes, why)) return false;
  draft.Scenario.TxCommand = bytes;
  return true;
}

bool ShowTxCommand(const SimScenario &s, const Place &, std::string &value) {
  // The field is optional, so a command that was given, even one without bytes, is told apart from
  // one that was never given.
  value = s.TxCommand ? BytesValue(*s.TxCommand) : LeftAlone;
  return true;
}

// A length, or untouched (as when not given).
bool ReadTxLength(const std::string &value, const Place &, Draft &draft, std::string &why) {
  if (value == SimUntouchedWord) {
    // Clearing the optional returns to the state of a key not given, so untouched can undo a
    // length set before.
    draft.Scenario.TxLength.reset();
    return true;
  }
  int16_t length = 0;
  if (!ParseInt16(value, length, why)) return false;
  draft.Scenario.TxLength = length;
  return true;
}

bool ShowTxLength(const SimScenario &s, const Place &, std::string &value) {
  value = s.TxLength ? std::to_string(*s.TxLength) : SimUntouchedWord;
  return true;
}

bool ReadString(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseBytes(value, draft.Scenario.StringBytes, why);
}

bool ShowString(const SimScenario &s, const Place &, std::string &value) {
  value = BytesValue(s.StringBytes);
  return true;
}

bool ReadValues(const std::string &value, const Place &place, Draft &draft, std::string &why) {
  std::vector<std::string> items = ListItems(value);
  // The upper limit is also the size of the array below, so the loop cannot run past it. The 20 in
  // the message is written out and has to follow ZelChannelCount.
  if (items.empty() || items.size() > ZelChannelCount) {
    why = std::to_string(items.size()) + " readings, expected 1 to 20";
    return false;
  }
  // The braces zero the whole array, so channels without a reading get bit pattern 0, which is
  // 0.0. Three readings fill elements 0 to 2 and leave the others at zero.
  std::array<uint32_t, ZelChannelCount> bits{};
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseReading(items[i], bits[i], why)) {
      // Readings are numbered from 1 in messages: a fault in items[2] is reported as reading 3.
      // The parser's own reason follows.
      why = "reading " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  // Only the readings of the set are replaced. The signals of the same set come from a separate
  // key and must survive, whichever of the two is read first.
  draft.Sets[place.Set].ValueBits = bits;
  // The number only rises, so sets may be given in any order: set 3 followed by set 2 leaves it at
  // 3.
  if (place.Set > draft.HighestSet) draft.HighestSet = place.Set;
  return true;
}

bool ShowValues(const SimScenario &s, const Place &place, std::string &value) {
  // Set numbers start at 1 and the vector at 0, so values.2 reads NumericSets[1]. The caller must
  // pass a set from 1 to NumericSets.size().
  const SimNumericSet &set = s.NumericSets[place.Set - 1];
  value.clear();
  // Lists every channel, so a set given with three readings is shown at full length with zeros
  // after them.
  for (size_t i = 0; i < set.ValueBits.size(); ++i) {
    float reading;
    // Turns the stored bits back into a float, the reverse of FloatBits.
    std::memcpy(&reading, &set.ValueBits[i], sizeof reading);
    value += (i ? "," : "") + ReadingsValue(&reading, 1);
  }
  return true;
}

bool ReadSignals(const std::string &value, const Place &place, Draft &draft, std::string &why) {
  std::vector<std::string> items = ListItems(value);
  if (items.empty() || items.size() > ZelChannelCount) {
    why = std::to_string(items.size()) + " signal codes, expected 1 to 20";
    return false;
  }
  // Channels without a code of their own get signal code 0.
  std::array<int16_t, ZelChannelCount> signals{};
  for (size_t i = 0; i < items.size(); ++i) {
    if (!ParseInt16(items[i], signals[i], why)) {
      why = "signal " + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  // Leaves the set's readings alone, as ReadValues leaves its signals, and raises HighestSet in
  // the same way. Signals alone are enough to bring a set into being.
  draft.Sets[place.Set].Signals = signals;
  if (place.Set > draft.HighestSet) draft.HighestSet = place.Set;
  return true;
}

bool ShowSignals(const SimScenario &s, const Place &place, std::string &value) {
  const std::array<int16_t, ZelChannelCount> &signals = s.NumericSets[place.Set - 1].Signals;
  value = Int16ListValue(signals.data(), signals.size());
  return true;
}

// A finite decimal number (or bit pattern) added to readings.
bool ReadStep(const std::string &value, float &step, std::string &why) {
  uint32_t bits = 0;
  // A 32-bit float whose exponent bits are all ones is an infinity or a NaN. Infinity, 0x7F800000,
  // keeps all eight bits under the mask and is refused, while 1.0, 0x3F800000, loses none but
  // lacks the top one and passes.
  if (!ParseReading(value, bits, why) || (bits & 0x7F800000u) == 0x7F800000u) {
    // Replaces whatever reason the parser left, so both kinds of failure read alike.
    why = Quoted(value) + " is not a finite number";
    return false;
  }
  // Written only after both checks, so a refused number leaves the scenario's step unchanged.
  std::memcpy(&step, &bits, sizeof step);
  return true;
}

std::string StepValue(float step) { return ReadingsValue(&step, 1); }

bool ReadValuesPerRun(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ReadStep(value, draft.Scenario.ValuesPerRun, why);
}

bool ShowValuesPerRun(const SimScenario &s, const Place &, std::string &value) {
  value = StepValue(s.ValuesPerRun);
  return true;
}

bool ReadValuesPerUnit(const std::string &value, const Place &, Draft &draft,
                       std::string &why) {
  return ReadStep(value, draft.Scenario.ValuesPerUnit, why);
}

bool ShowValuesPerUnit(const SimScenario &s, const Place &, std::string &value) {
  value = StepValue(s.ValuesPerUnit);
  return true;
}

bool ReadNumericX87Control(const std::string &value, const Place &, Draft &draft,
                           std::string &why) {
  uint16_t word = 0;
  // Borrows the address parser, since both values are up to four hex digits, but gives a reason of
  // its own that does not speak of addresses.
  if (!ParseHexAddress(value, word, why)) {
    why = Quoted(value) + " is not a 16-bit hex value (1 to 4 hex digits)";
    return false;
  }
  draft.Scenario.NumericX87Control = word;
  return true;
}

bool ShowNumericX87Control(const SimScenario &s, const Place &, std::string &value) {
  value = s.NumericX87Control ? HexAddressValue(*s.NumericX87Control) : LeftAlone;
  return true;
}

bool ReadVersion(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseBytes(value, draft.Scenario.VersionBytes, why);
}

bool ShowVersion(const SimScenario &s, const Place &, std::string &value) {
  value = BytesValue(s.VersionBytes);
  return true;
}

bool ReadDelayMs(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // The same parser serves the delay of a single entry point, so both kinds of delay accept the
  // same values.
  return ParsePause(value, draft.Scenario.DelayMs, why);
}

bool ShowDelayMs(const SimScenario &s, const Place &, std::string &value) {
  value = std::to_string(s.DelayMs);
  return true;
}

// never, or a number of calls.
bool ReadStopAfter(const std::string &value, const Place &, Draft &draft, std::string &why) {
  long calls = 0;
  if (value == "never") {
    draft.Scenario.StopAfter.reset();
    return true;
  }
  // Zero is accepted and differs from never: it is stored as a number, while never clears the
  // field.
  if (value.empty() || !ParseDecimal(value, 0, 1000000000, calls)) {
    why = Quoted(value) + " is not never or a number of calls";
    return false;
  }
  // The limit of 1000000000 lies below the int32_t maximum of 2147483647, so the cast keeps the
  // value.
  draft.Scenario.StopAfter = static_cast<int32_t>(calls);
  return true;
}

bool ShowStopAfter(const SimScenario &s, const Place &, std::string &value) {
  value = s.StopAfter ? std::to_string(*s.StopAfter) : "never";
  return true;
}

std::string PlacesValue(const std::vector<SimFaultWrite> &places) {
  // The text is empty only before the first place, which is how the loop knows where a comma
  // belongs.
  std::string text;
  for (const SimFaultWrite &place : places)
    text += (text.empty() ? "" : ",") + place.Entry + "." + place.Argument + ":" +
            std::to_string(place.Offset);
  return places.empty() ? NotGiven : text;
}

bool ReadFaultWrite(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseFaultPlaces(value, draft.Scenario.FaultWrites, why);
}

bool ShowFaultWrite(const SimScenario &s, const Place &, std::string &value) {
  value = PlacesValue(s.FaultWrites);
  return true;
}

bool ReadFaultRead(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseFaultPlaces(value, draft.Scenario.FaultReads, why);
}

bool ShowFaultRead(const SimScenario &s, const Place &, std::string &value) {
  value = PlacesValue(s.FaultReads);
  return true;
}

bool ReadFaultState(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ParseStateFaults(value, draft.Scenario.StateFaults, why);
}

bool ShowFaultState(const SimScenario &s, const Place &, std::string &value) {
  // Breaks is a bit mask, and each set bit becomes an item of its own. A mask of 5 has bits 0 and
  // 2 set, so that one fault gives two items with the same entry point, the lower bit first.
  value.clear();
  for (const SimStateFault &fault : s.StateFaults)
    for (int bit = 0; bit < 8; ++bit)
      if (fault.Breaks & (1u << bit))
        value += (value.empty() ? "" : ",") + fault.Entry + ":" + SimStateBreakName(bit);
  if (s.StateFaults.empty()) value = NotGiven;
  return true;
}

// crash=NAME:KIND or NAME:N:KIND: the N-th call (default the first) of
// entry point NAME crashes as KIND says.
bool ReadCrash(const std::string &value, const Place &, Draft &draft, std::string &why) {
  SimCrash crash;
  // The first and last colon tell the two forms apart: when they are the same one, no N was given.
  // In Zel_Tx:3:KIND they stand at 6 and 8, which leaves one character, the 3, between them.
  size_t first = value.find(':'), last = value.rfind(':');
  // Without a colon substr takes the whole text, so a bare entry point name still gets this far.
  // The npos test below refuses it.
  crash.Entry = EntryPointOf(value.substr(0, first));
  long call = 1;
  // The order of the tests matters. The colon test must precede the use of last, because npos + 1
  // wraps to 0 and the whole text would be read as a kind.
  bool good = crash.Entry >= 0 && first != std::string::npos &&
              ParseCrashKind(value.substr(last + 1), crash) &&
              (first == last ||
               ParseDecimal(value.substr(first + 1, last - first - 1), 1, 1000000000, call));
  if (!good) {
    why = Quoted(value) + " is not NAME:KIND or NAME:N:KIND, NAME an entry point, N from 1 and "
          "KIND one of " + CrashKindsText;
    return false;
  }
  crash.Call = static_cast<int32_t>(call);
  // Stored in one piece after all checks, so a refused value keeps the crash given before it.
  draft.Scenario.Crash = crash;
  return true;
}

// A crash as its key gives it: NAME:N:KIND, or the kind alone for DllMain's.
std::string CrashValue(const SimCrash &crash) {
  // The kind decides whether there is a crash at all, so it is tested before Entry.
  if (crash.Kind == SimCrashNone) return NotGiven;
  std::string kind = SimCrashKindText(crash);
  if (crash.Entry < 0) return kind;
  // The call number is written even when it was left out: a crash given as NAME:KIND is shown as
  // NAME:1:KIND.
  return std::string(DriverEntryNames[crash.Entry]) + ":" + std::to_string(crash.Call) + ":" +
         kind;
}

bool ShowCrash(const SimScenario &s, const Place &, std::string &value) {
  value = CrashValue(s.Crash);
  return true;
}

// crash_attach=KIND, crash_detach=KIND: DllMain crashes as the library
// loads or is released.
bool ReadDllMainCrash(const std::string &value, SimCrash &crash, std::string &why) {
  // No entry point is set here. CrashValue shows the kind alone only while Entry is negative, so a
  // new SimCrash has to start that way.
  SimCrash parsed;
  if (!ParseCrashKind(value, parsed)) {
    why = Quoted(value) + " is not one of " + CrashKindsText;
    return false;
  }
  crash = parsed;
  return true;
}

bool ReadCrashAttach(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ReadDllMainCrash(value, draft.Scenario.CrashAttach, why);
}

bool ShowCrashAttach(const SimScenario &s, const Place &, std::string &value) {
  value = CrashValue(s.CrashAttach);
  return true;
}

bool ReadCrashDetach(const std::string &value, const Place &, Draft &draft, std::string &why) {
  return ReadDllMainCrash(value, draft.Scenario.CrashDetach, why);
}

bool ShowCrashDetach(const SimScenario &s, const Place &, std::string &value) {
  value = CrashValue(s.CrashDetach);
  return true;
}

// attach_fails=1: DllMain refuses the load.
bool ReadAttachFails(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // The comparison is with the exact text, so spellings such as 01 or true are refused.
  if (value != "0" && value != "1") {
    why = Quoted(value) + " is not 0 or 1";
    return false;
  }
  draft.Scenario.AttachFails = value == "1";
  return true;
}

bool ShowAttachFails(const SimScenario &s, const Place &, std::string &value) {
  value = s.AttachFails ? "1" : "0";
  return true;
}

// The entry points whose buffers write_past may overrun: the command, the
// text, the readings and signals, the version.
bool WritesBuffers(int entry) {
  // An unknown name arrives as a negative number, which must be caught before it is used as an
  // index.
  return entry >= 0 && (std::strcmp(DriverEntryNames[entry], "Zel_Tx") == 0 ||
                        std::strcmp(DriverEntryNames[entry], "Zel_String") == 0 ||
                        std::strcmp(DriverEntryNames[entry], "Zel_Numeric") == 0 ||
                        std::strcmp(DriverEntryNames[entry], "Zel_DLLVersion") == 0);
}

// A list of "ENTRY:N", N zero bytes from 1 to SimMaxWritePast.
bool ReadWritePast(const std::string &value, const Place &, Draft &draft, std::string &why) {
  // One count for each entry point, all zero at the start. Zero stands for no overrun, which is
  // why N begins at 1.
  std::array<int32_t, ZelEntryPointCount> bytes{};
  std::vector<std::string> items = ListItems(value);
  for (const std::string &item : items) {
    size_t colon = item.find(':');
    int entry = EntryPointOf(item.substr(0, colon));
    long count = 0;
    // The colon test comes before the number is cut out, since npos + 1 would wrap to 0 and hand
    // the whole item to the parser.
    if (!WritesBuffers(entry) || colon == std::string::npos ||
        !ParseDecimal(item.substr(colon + 1), 1, SimMaxWritePast, count)) {
      why = Quoted(item) +
            " is not ENTRY:N with ENTRY one of Zel_Tx, Zel_String, Zel_Numeric, "
            "Zel_DLLVersion and N from 1 to 4096";
      return false;
    }
    // A later item for the same entry point overwrites the earlier one, so Zel_Tx:4 followed by
    // Zel_Tx:8 leaves 8.
    bytes[entry] = static_cast<int32_t>(count);
  }
  // With no items the loop finds nothing to refuse, so the empty list needs a test of its own.
  if (items.empty()) {
    why = "no ENTRY:N given";
    return false;
  }
  // Replaces all the counts, so entry points named by an earlier value but not by this one go back
  // to zero.
  draft.Scenario.WritePastBytes = bytes;
  return true;
}

bool ShowWritePast(const SimScenario &s, const Place &, std::string &value) {
  value.clear();
  // Items come out in the order of the entry points, which may differ from the order in which they
  // were given.
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    if (s.WritePastBytes[entry] > 0)
      value += (value.empty() ? "" : ",") + std::string(DriverEntryNames[entry]) + ":" +
               std::to_string(s.WritePastBytes[entry]);
  if (value.empty()) value = NotGiven;
  return true;
}

// "NAME" or "NAME:N", NAME an entry point: its N-th call (default the
// first) never returns.
bool ReadHang(const std::string &value, const Place &, Draft &draft, std::string &why) {
  size_t colon = value.find(':');
  int entry = EntryPointOf(value.substr(0, colon));
  long call = 1;
  // The number is checked only if there is a colon. Zel_Tx alone keeps call at 1, Zel_Tx:3 makes
  // it 3, and Zel_Tx: with nothing after it still goes to the parser.
  if (entry < 0 || (colon != std::string::npos &&
                    !ParseDecimal(value.substr(colon + 1), 1, 1000000000, call))) {
    why = Quoted(value) + " is not NAME or NAME:N, NAME an entry point and N from 1";
    return false;
  }
  draft.Scenario.HangEntry = entry;
  draft.Scenario.HangCall = static_cast<int32_t>(call);
  return true;
}

bool ShowHang(const SimScenario &s, const Place &, std::string &value) {
  // A negative entry means that no call hangs, and testing for it keeps the name table from being
  // indexed with it.
  value = s.HangEntry < 0 ? NotGiven
                          : std::string(DriverEntryNames[s.HangEntry]) + ":" +
                                std::to_string(s.HangCall);
  return true;
}

bool ReadLeakHandles(const std::string &value, const Place &, Draft &draft, std::string &why) {
  long count = 0;
  // The message spells out the limit, so it has to change along with SimMaxLeakHandles.
  if (!ParseDecimal(value, 0, SimMaxLeakHandles, count)) {
    why = Quoted(value) + " is not a number of handles from 0 to 1000";
    return false;
  }
  draft.Scenario.LeakHandles = static_cast<int32_t>(count);
  return true;
}

bool ShowLeakHandles(const SimScenario &s, const Place &, std::string &value) {
  value = std::to_string(s.LeakHandles);
  return true;
}

bool ReadLeakMemory(const std::string &value, const Place &, Draft &draft, std::string &why) {
  long bytes = 0;
  // As for the handles, the limit in the message must be kept equal to SimMaxLeakBytes.
  if (!ParseDecimal(value, 0, SimMaxLeakBytes, bytes)) {
    why = Quoted(value) + " is not a number of bytes from 0 to 16777216";
    return false;
  }
  draft.Scenario.LeakMemoryBytes = static_cast<int32_t>(bytes);
  return true;
}

bool ShowLeakMemory(const SimScenario &s, const Place &, std::string &value) {
  value = std::to_string(s.LeakMemoryBytes);
  return true;
}

bool ReadEntryDelay(const std::string &value, const Place &place, Draft &draft,
                    std::string &why) {
  // Entry is used as an index into the delays, in the same order as DriverEntryNames, so it must
  // be a valid entry point number.
  return ParsePause(value, draft.Scenario.EntryDelayMs[place.Entry], why);
}

bool ShowEntryDelay(const SimScenario &s, const Place &place, std::string &value) {
  value = std::to_string(s.EntryDelayMs[place.Entry]);
  return true;
}

// The answer at place's address so far: this card's, else that of the
// runs before it, else none.
SimAddressAnswer AnswerSoFar(const Place &place, const Draft &draft) {
  // Looked up here first, so a second key for the same address builds on what the first one
  // stored.
  auto own = draft.Scenario.Addresses.find(place.Address);
  if (own != draft.Scenario.Addresses.end()) return own->second;
  // Earlier may be null. If it holds the address, a copy is returned, so a later run starts from
  // that answer without changing it.
  if (draft.Earlier) {
    auto earlier = draft.Earlier->find(place.Address);
    if (earlier != draft.Earlier->end()) return earlier->second;
  }
  return SimAddressAnswer{};
}

bool ReadAddressHandle(const std::string &value, const Place &place, Draft &draft,
                       std::string &why) {
  int16_t handle = 0;
  if (!ParseInt16(value, handle, why)) return false;
  // Only one part of the answer changes. If an earlier run gave this address an online action and
  // this run gives a handle, the stored answer has both; starting from an empty one would lose the
  // action.
  SimAddressAnswer answer = AnswerSoFar(place, draft);
  answer.Handle = handle;
  // From now on this card has an answer of its own for the address, and AnswerSoFar no longer
  // turns to Earlier for it.
  draft.Scenario.Addresses[place.Address] = answer;
  return true;
}

bool ShowAddressHandle(const SimScenario &, const Place &place, std::string &value) {
  // Returning false says that the address has no handle of its own and the key has nothing to
  // show. Answer must point to an answer when an address key is shown.
  if (!place.Answer->Handle) return false;
  value = std::to_string(*place.Answer->Handle);
  return true;
}

bool ReadAddressInitStatus(const std::string &value, const Place &place, Draft &draft,
                           std::string &why) {
  int16_t status = 0;
  if (!ParseInt16(value, status, why)) return false;
  // Merged as for the handle, so the parts of an address may be given in any order.
  SimAddressAnswer answer = AnswerSoFar(place, draft);
  answer.InitStatus = status;
  draft.Scenario.Addresses[place.Address] = answer;
  return true;
}

bool ShowAddressInitStatus(const SimScenario &, const Place &place, std::string &value) {
  if (!place.Answer->InitStatus) return false;
  value = std::to_string(*place.Answer->InitStatus);
  return true;
}

bool ReadAddressOnline(const std::string &value, const Place &place, Draft &draft,
                       std::string &why) {
  SimOnlineAction action;
  if (!ParseOnlineAction(value, action, why)) return false;
  // Fetched after the value has parsed, so a refused action adds no entry for the address.
  SimAddressAnswer answer = AnswerSoFar(place, draft);
  answer.Online = action;
  draft.Scenario.Addresses[place.Address] = answer;
  return true;
}

bool ShowAddressOnline(const SimScenario &, const Place &place, std::string &value) {
  if (!place.Answer->Online) return false;
  value = OnlineActionValue(*place.Answer->Online);
  return true;
}

}  // namespace

// Rows come from the same list as SimKeyId, so a key's number is also its row, and reordering the
// list moves both.
const SimKeyRules SimKeyRuleTable[SimKeyCount] = {
#define ZEL_SIM_KEY_RULES(id, name, family, scope) {Read##id, Show##id},
    ZEL_SCENARIO_KEYS(ZEL_SIM_KEY_RULES)
#undef ZEL_SIM_KEY_RULES
};

// TxCommand, TxLength and StopAfter are among the fields not assigned here: as optional values
// they stand for not given until a key sets them.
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
  // Twelve bytes: three letters and nine zeros.
  s.StringBytes = {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  s.StringStatus = 1;
  s.NumericStatus = 1;
  SimNumericSet set{};
  // The braces above zero the set, so the first channel reads 1.5 and the others 0.0.
  set.ValueBits[0] = FloatBits(1.5f);
  // Marks the last channel as invalid, while the others keep signal code 0.
  set.Signals[ZelChannelCount - 1] = ZelInvalidSignal;
  s.NumericSets = {set};
  // sizeof counts the terminating zero, so the bytes include it: 25 characters make 26 bytes.
  s.VersionBytes.assign(DefaultVersion, DefaultVersion + sizeof DefaultVersion);
  s.CardInUse = 0;
  s.DelayMs = 300;
  s.DeadStatus = -1;
  // Negative means no hang. It cannot be 0, which is the index of the first entry point.
  s.HangEntry = -1;
  s.HangCall = 0;
  s.EntryDelayMs.fill(0);
  s.AttachFails = false;
  s.WritePastBytes.fill(0);
  s.ValuesPerRun = 0;
  s.ValuesPerUnit = 0;
  s.LeakHandles = 0;
  s.LeakMemoryBytes = 0;
  return s;
}
