// The scenario keys seen from outside: every key with the value it takes
// (for zelscn check) and the known key nearest to a mistyped one.
#include <algorithm>
#include <cstring>

#include "scenario.h"
#include "sim_text.h"

namespace {

// A list of pairs, not a map, because the order of insertion is the order of the listing and
// ScenarioKeyValues cuts the list by position.
typedef std::vector<std::pair<std::string, std::string>> KeyValues;

// Names offered for a mistyped key. They are compared in this order, and of two equally near names
// the earlier wins.
const char *const FixedKeys[] = {
    "card_address", "init_status", "init_status_elsewhere", "connect_fails", "handle",
    "failed_handle", "online", "tx_status", "tx_command", "tx_length", "stream3_status",
    "stream0_status", "other_stream_status", "string", "string_status", "numeric_status",
    "values", "signals", "version", "card_in_use", "delay_ms", "stop_after", "dead_status",
    "fault_write", "fault_read", "fault_state", "crash", "crash_attach", "crash_detach",
    "attach_fails"};

// The endings that are tried under the address as it was typed.
const char *const AddressParts[] = {"handle", "init_status", "online"};

std::string UnitList(const std::vector<int> &units) {
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) text += (i ? "," : "") + std::to_string(units[i]);
  return text;
}

std::string OnlineValue(SimOnlineMode mode, const std::vector<int> &units,
                        const std::vector<int16_t> &table) {
  switch (mode) {
    case SimOnlineUntouched: return "untouched";
    // An exact list without units would come out as an empty text, so it gets a word of its own.
    case SimOnlineExact: return units.empty() ? "none" : UnitList(units);
    // Units 1 and 2 give clear:1,2.
    case SimOnlineClear: return "clear:" + UnitList(units);
    case SimOnlineTable: return "table:" + Int16ListValue(table.data(), table.size());
  }
  return "";
}

std::string ConnectFailsValue(const SimScenario &s) {
  // Comes first, so addresses held beside the flag are not shown.
  if (s.ConnectFailsEverywhere) return "all";
  if (s.ConnectFailAddresses.empty()) return "none";
  std::string text;
  for (size_t i = 0; i < s.ConnectFailAddresses.size(); ++i)
    text += (i ? "," : "") + HexAddressValue(s.ConnectFailAddresses[i]);
  return text;
}

std::string SetReadings(const SimNumericSet &set) {
  std::string text;
  for (size_t i = 0; i < set.ValueBits.size(); ++i) {
    float value;
    std::memcpy(&value, &set.ValueBits[i], sizeof value);
    text += (i ? "," : "") + ReadingsValue(&value, 1);
  }
  return text;
}

// Must equal the number of entries in the first list of CardKeyValues, since ScenarioKeyValues
// uses it to find where the address keys begin.
enum { FixedCardKeys = 18 };  // the keys CardKeyValues always lists

// The keys that may differ from run to run, in the order of the table,
// then those of the addresses the card names.
KeyValues CardKeyValues(const SimScenario &s) {
  // Positions matter here: the first 16 entries end with numeric_status, and version and
  // card_in_use are the last two. A key added to this list shifts the places where
  // ScenarioKeyValues cuts it.
  KeyValues keys = {
      {"card_address", HexAddressValue(s.CardAddress)},
      {"init_status", std::to_string(s.InitStatus)},
      {"init_status_elsewhere", std::to_string(s.InitStatusElsewhere)},
      {"connect_fails", ConnectFailsValue(s)},
      {"handle", std::to_string(s.Handle)},
      {"failed_handle", std::to_string(s.FailedHandle)},
      {"online", OnlineValue(s.OnlineMode, s.OnlineUnits, s.OnlineTable)},
      {"tx_status", std::to_string(s.TxStatus)},
      {"tx_command", s.TxCommand ? BytesValue(*s.TxCommand) : "(not given: left alone)"},
      {"tx_length", s.TxLength ? std::to_string(*s.TxLength) : "untouched"},
      {"stream3_status", std::to_string(s.Stream3Status)},
      {"stream0_status", std::to_string(s.Stream0Status)},
      {"other_stream_status", std::to_string(s.OtherStreamStatus)},
      {"string", BytesValue(s.StringBytes)},
      {"string_status", std::to_string(s.StringStatus)},
      {"numeric_status", std::to_string(s.NumericStatus)},
      {"version", BytesValue(s.VersionBytes)},
      {"card_in_use", std::to_string(s.CardInUse)}};
  // Adds only the parts that an address gives, from none to three, so the list has no fixed length
  // beyond this point.
  for (const auto &address : s.Addresses) {
    std::string base = "address." + HexAddressValue(address.first) + ".";
    const SimAddressAnswer &answer = address.second;
    if (answer.Handle) keys.push_back({base + "handle", std::to_string(*answer.Handle)});
    if (answer.InitStatus)
      keys.push_back({base + "init_status", std::to_string(*answer.InitStatus)});
    if (answer.Online)
      keys.push_back({base + "online", OnlineValue(answer.Online->Mode, answer.Online->Units,
                                                   answer.Online->Table)});
  }
  return keys;
}

std::string PlacesValue(const std::vector<SimFaultWrite> &places) {
  std::string text;
  for (const SimFaultWrite &place : places)
    text += (text.empty() ? "" : ",") + place.Entry + "." + place.Argument + ":" +
            std::to_string(place.Offset);
  return places.empty() ? "(not given)" : text;
}

std::string StateFaultsValue(const std::vector<SimStateFault> &faults) {
  // Indexed by bit number, so the order must follow the bits of Breaks. A mask of 0x11 has bits 0
  // and 4 set and gives ebx and direction_flag.
  static const char *const names[] = {"ebx", "esi", "edi", "ebp", "direction_flag",
                                      "x87_control_word", "mxcsr", "x87_stack"};
  std::string text;
  for (const SimStateFault &fault : faults)
    for (int bit = 0; bit < 8; ++bit)
      if (fault.Breaks & (1u << bit))
        text += (text.empty() ? "" : ",") + fault.Entry + ":" + names[bit];
  return faults.empty() ? "(not given)" : text;
}

// crash=NAME:N:KIND, or the kind alone for DllMain's.
std::string CrashValue(const SimCrash &crash) {
  if (crash.Kind == SimCrashNone) return "(not given)";
  std::string kind = SimCrashKindText(crash);
  if (crash.Entry < 0) return kind;
  return std::string(DriverEntryNames[crash.Entry]) + ":" + std::to_string(crash.Call) + ":" + kind;
}

std::string Lookup(const KeyValues &keys, const std::string &key) {
  for (const auto &entry : keys)
    if (entry.first == key) return entry.second;
  // An unknown key gives an empty text. When runs are compared, a key that the card before did not
  // have therefore counts as changed, unless its own value is empty.
  return "";
}

// Counts the fewest insertions, deletions and substitutions that turn one text into the other. A
// single row is enough: row[j] is the distance from the part of a handled so far to the first j
// characters of b.
size_t EditDistance(const std::string &a, const std::string &b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value at j - 1, which the inner loop has overwritten by the time it
    // is needed.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      // Takes the cheapest of a deletion, an insertion and a substitution, the last being free
      // when the characters match. Two swapped letters cost 2, as in handel for handle.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The keys a mistyped key is compared with: the fixed ones, the delays,
// and for an address or a run key those of its own address or run.
std::vector<std::string> Candidates(const std::string &key) {
  std::vector<std::string> keys(std::begin(FixedKeys), std::end(FixedKeys));
  for (const char *entry : DriverEntryNames) keys.push_back(std::string("delay.") + entry);
  // Starts behind the prefix, whose own dot is at index 7, to find the dot that ends the address.
  // For address.C800.handel the text up to and including that dot is kept and each part is
  // appended.
  size_t dot = key.find('.', 8);
  if (key.compare(0, 8, "address.") == 0 && dot != std::string::npos)
    for (const char *part : AddressParts) keys.push_back(key.substr(0, dot + 1) + part);
  return keys;
}

}  // namespace

std::string NearestKey(const std::string &key) {
  size_t dot = key.find('.', 4);
  if (key.compare(0, 4, "run.") == 0 && dot != std::string::npos) {
    // The rest is matched as a key of its own and the prefix is put back, so run.2.handel gives
    // run.2.handle. The run number itself is not checked.
    std::string near = NearestKey(key.substr(dot + 1));
    return near.empty() ? "" : key.substr(0, dot + 1) + near;
  }
  // A third of the length, held between 1 and 3: five characters allow 1 edit, six allow 2, and
  // nine or more allow 3. Short keys would otherwise match unrelated names.
  size_t allowed = std::max<size_t>(1, std::min<size_t>(3, key.size() / 3));
  std::string best;
  // One more than allowed, so the strict comparison below accepts distances up to the limit. If
  // none is that near, best stays empty.
  size_t bestDistance = allowed + 1;
  for (const std::string &candidate : Candidates(key)) {
    size_t distance = EditDistance(key, candidate);
    // Distance 0 is skipped, so a key is not suggested as its own correction.
    if (distance > 0 && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::vector<std::pair<std::string, std::string>> ScenarioKeyValues(const SimScenario &s) {
  KeyValues card = CardKeyValues(s);  // FixedCardKeys, then the addresses
  // The numeric sets are listed between numeric_status and version, so the card's fixed keys are
  // copied in two pieces, entries 0 to 15 here and 16 to 17 after the sets.
  KeyValues keys(card.begin(), card.begin() + 16);  // up to numeric_status
  for (size_t n = 0; n < s.NumericSets.size(); ++n) {
    // The first set has no suffix and index 1 becomes .2, the same numbering as in SetKeyName.
    std::string suffix = n ? "." + std::to_string(n + 1) : "";
    const std::array<int16_t, ZelChannelCount> &signals = s.NumericSets[n].Signals;
    keys.push_back({"values" + suffix, SetReadings(s.NumericSets[n])});
    keys.push_back({"signals" + suffix, Int16ListValue(signals.data(), signals.size())});
  }
  keys.insert(keys.end(), card.begin() + 16, card.begin() + FixedCardKeys);
  keys.push_back({"delay_ms", std::to_string(s.DelayMs)});
  keys.push_back({"stop_after", s.StopAfter ? std::to_string(*s.StopAfter) : "never"});
  keys.push_back({"dead_status", std::to_string(s.DeadStatus)});
  keys.push_back({"fault_write", PlacesValue(s.FaultWrites)});
  keys.push_back({"fault_read", PlacesValue(s.FaultReads)});
  keys.push_back({"fault_state", StateFaultsValue(s.StateFaults)});
  keys.push_back({"crash", CrashValue(s.Crash)});
  keys.push_back({"crash_attach", CrashValue(s.CrashAttach)});
  keys.push_back({"crash_detach", CrashValue(s.CrashDetach)});
  keys.push_back({"attach_fails", s.AttachFails ? "1" : "0"});
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    keys.push_back({std::string("delay.") + DriverEntryNames[entry],
                    std::to_string(s.EntryDelayMs[entry])});
  // Address keys of the first card follow the keys of the whole scenario, and those of the runs
  // come last.
  keys.insert(keys.end(), card.begin() + FixedCardKeys, card.end());
  // RunNumbers and RunCards go together by index, so each card needs a number at the same place.
  for (size_t i = 0; i < s.RunCards.size(); ++i) {
    KeyValues next = CardKeyValues(s.RunCards[i]);
    for (const auto &entry : next)
      if (Lookup(card, entry.first) != entry.second)
        keys.push_back({"run." + std::to_string(s.RunNumbers[i]) + "." + entry.first,
                        entry.second});
    // Each run is compared with the card before it, not with the first. If the handle is 1, then
    // 2, then 2 again, only the change to 2 is listed, and a later return to 1 is listed too.
    card = next;
  }
  return keys;
}
