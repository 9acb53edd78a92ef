// The scenario reader: a file's lines, each key=value applied through the
// key's rules (scenario_key_rules.cpp), then the numeric sets and the runs
// resolved. Every input size is bounded (scenario.h), and the cost of a
// file grows with its length only.
#include <algorithm>
#include <map>

#include "scenario_messages.h"
#include "scenario_rules.h"
#include "scenario_values.h"

namespace {

enum KeyResult { KeyApplied, KeyBadValue, KeyUnknown, KeyNotPerRun };

// Returns N for a decimal number from min to max without a sign, 0 when
// text is not one.
int BoundedNumber(const std::string &text, long min, long max) {
  long number = 0;
  if (text.empty() || text[0] == '+' || text[0] == '-' || !ParseDecimal(text, min, max, number))
    return 0;
  return static_cast<int>(number);
}

// Finds the row of key and where its name points; canonical gets the
// key's one spelling (values.1 is values, address.c800 is address.C800).
bool FindKey(const std::string &key, SimKeyId &id, SimKeyPlace &place,
             std::string &canonical) {
  canonical = key;
  for (int row = 0; row < SimKeyCount; ++row) {
    const SimKeyInfo &info = SimKeys[row];
    size_t length = std::char_traits<char>::length(info.Name);
    id = static_cast<SimKeyId>(row);
    if (info.Family == SimKeyPlain && key == info.Name) return true;
    if (info.Family == SimKeySet && key.compare(0, length, info.Name) == 0) {
      if (key.size() == length) return true;
      int set = key[length] == '.' ? BoundedNumber(key.substr(length + 1), 1, SimMaxNumericSets)
                                   : 0;
      if (set > 0) {
        place.Set = set;
        canonical = SetKeyName(id, set);
        return true;
      }
    }
    if (info.Family == SimKeyEntry && key.compare(0, length, info.Name) == 0 &&
        key.size() > length && key[length] == '.') {
      place.Entry = EntryPointOf(key.substr(length + 1));
      if (place.Entry >= 0) return true;
      place.Entry = 0;
    }
    if (info.Family == SimKeyAddress && StartsWith(key, "address.")) {
      size_t dot = key.find('.', 8);
      std::string ignored;
      if (dot != std::string::npos && key.compare(dot + 1, std::string::npos, info.Name) == 0 &&
          ParseHexAddress(key.substr(8, dot - 8), place.Address, ignored)) {
        canonical = AddressKeyName(place.Address, id);
        return true;
      }
    }
  }
  return false;
}

// Applies one key=value to draft; canonical gets the key's name for the
// twice-given check. Every-run keys are refused when perRun is set.
KeyResult ApplyKey(const std::string &key, const std::string &value, bool perRun,
                   ScenarioDraft &draft, std::string &canonical, std::string &why) {
  SimKeyId id;
  SimKeyPlace place;
  if (!FindKey(key, id, place, canonical)) return KeyUnknown;
  if (perRun && SimKeys[id].Scope == SimKeyEveryRun) return KeyNotPerRun;
  return SimKeyRuleTable[id].Read(value, place, draft, why) ? KeyApplied : KeyBadValue;
}

// Returns the run number of "run.N.KEY" (2..SimMaxRuns) with rest set to
// KEY, or 0 when key is not of that form.
int RunOf(const std::string &key, std::string &rest) {
  if (!StartsWith(key, "run.")) return 0;
  size_t dot = key.find('.', 4);
  if (dot == std::string::npos) return 0;
  int run = BoundedNumber(key.substr(4, dot - 4), 2, SimMaxRuns);
  if (run) rest = key.substr(dot + 1);
  return run;
}

// One run.N.KEY line, kept until the runs are resolved.
struct RunKey {
  int Run;
  std::string Key;  // KEY, without run.N.
  std::string Value;
};

// Each run's card is the one before it with the run's keys applied; the
// cards keep no numeric sets (the scenario's own are used) and only the
// address answers their run changes.
void ResolveRuns(std::vector<RunKey> &keys, SimScenario &scenario) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const RunKey &a, const RunKey &b) { return a.Run < b.Run; });
  std::map<uint16_t, SimAddressAnswer> earlier;  // the answers before the run
  earlier.swap(scenario.Addresses);
  ScenarioDraft draft;
  draft.Scenario = scenario;  // without its addresses: those are in earlier
  draft.Scenario.NumericSets.clear();
  draft.Earlier = &earlier;
  scenario.Addresses = earlier;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string canonical, why;
    ApplyKey(keys[i].Key, keys[i].Value, true, draft, canonical, why);
    if (i + 1 < keys.size() && keys[i + 1].Run == keys[i].Run) continue;
    scenario.RunNumbers.push_back(keys[i].Run);
    scenario.RunCards.push_back(draft.Scenario);
    for (const auto &changed : draft.Scenario.Addresses) earlier[changed.first] = changed.second;
    draft.Scenario.Addresses.clear();
  }
}

// Set n takes what the file gives for it; the rest comes from set n-1
// (set 1: from the default).
void ResolveNumericSets(ScenarioDraft &draft) {
  int count = draft.HighestSet > 0 ? draft.HighestSet : 1;
  std::vector<SimNumericSet> sets;
  sets.reserve(count);
  SimNumericSet previous = draft.Scenario.NumericSets.front();
  for (int n = 1; n <= count; ++n) {
    SimNumericSet set = previous;
    auto given = draft.Sets.find(n);
    if (given != draft.Sets.end() && given->second.ValueBits)
      set.ValueBits = *given->second.ValueBits;
    if (given != draft.Sets.end() && given->second.Signals) set.Signals = *given->second.Signals;
    sets.push_back(set);
    previous = set;
  }
  draft.Scenario.NumericSets = sets;
}

std::string LineError(const std::string &name, int line, const std::string &what) {
  return name + ":" + std::to_string(line) + ": " + what;
}

// A key as a refusal quotes it: at most 40 characters, then "...".
std::string QuotedKey(const std::string &key) {
  return Quoted(key.size() <= 40 ? key : key.substr(0, 40) + "...");
}

// The state of one reading: the draft, the run keys kept for later and
// where each key was first given.
struct Reading {
  ScenarioDraft Draft;
  std::vector<RunKey> RunKeys;
  std::map<std::string, int> SeenOnLine;
};

// The refusal of one line, or "" when the line is good.
std::string ReadLine(const std::string &content, const std::string &name, int line,
                     Reading &reading, bool suggest) {
  size_t equals = content.find('=');
  std::string key = equals == std::string::npos ? "" : Trim(content.substr(0, equals));
  if (key.empty()) return LineError(name, line, "expected key=value, got " + Quoted(content));
  std::string value = Trim(content.substr(equals + 1));
  std::string canonical, why, rest;
  int run = RunOf(key, rest);
  KeyResult result;
  if (run) {
    // Only checked here, on a card of its own; ResolveRuns applies it.
    ScenarioDraft scratch;
    scratch.Scenario = DefaultScenario();
    result = ApplyKey(rest, value, true, scratch, canonical, why);
    canonical = RunKeyName(run, canonical);
  } else {
    result = ApplyKey(key, value, false, reading.Draft, canonical, why);
  }
  switch (result) {
    case KeyUnknown: {
      std::string near = suggest ? NearestKey(key) : "";
      return LineError(name, line, "unknown key " + QuotedKey(key) +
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
  auto seen = reading.SeenOnLine.find(canonical);
  if (seen != reading.SeenOnLine.end())
    return LineError(name, line, "key " + Quoted(key) + " given twice (first on line " +
                                     std::to_string(seen->second) + ")");
  reading.SeenOnLine[canonical] = line;
  if (run) reading.RunKeys.push_back({run, rest, value});
  return "";
}

// The refusal of a line longer than SimMaxLineBytes, naming its key.
std::string LongLineError(const std::string &raw, const std::string &name, int line) {
  std::string start = raw.substr(0, std::min<size_t>(raw.size(), 64));
  std::string key = Trim(start.substr(0, start.find('=')));
  return LineError(name, line, "key " + QuotedKey(key) + ": line of " +
                                   std::to_string(raw.size()) + " bytes, more than " +
                                   std::to_string(SimMaxLineBytes));
}

void Refuse(SimScenarioCheck &check, const std::string &refusal) {
  if (check.Refusals.size() < SimMaxRefusalsShown) check.Refusals.push_back(refusal);
  ++check.RefusalCount;
}

// Reads every line of text over the default card; stops at the first
// refusal unless every is set. A line ends at LF; a CR before it is part
// of the line end. A text in another form (a byte-order mark, UTF-16, CR
// line ends) is refused as such, on its line 1, before any line is read.
SimScenarioCheck ReadScenarioText(const std::string &text, const std::string &name,
                                  bool every) {
  SimScenarioCheck check;
  std::string form = TextFormProblem(text);
  if (!form.empty()) {
    Refuse(check, LineError(name, 1, form));
    return check;
  }
  Reading reading;
  reading.Draft.Scenario = DefaultScenario();
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = std::min(text.find('\n', start), text.size());
    size_t length = end - start - (end > start && text[end - 1] == '\r' ? 1 : 0);
    std::string raw = text.substr(start, length);
    start = end + 1;
    std::string refusal;
    if (length > SimMaxLineBytes) {
      refusal = LongLineError(raw, name, line);
    } else {
      std::string content = Trim(raw);
      if (content.empty() || content[0] == '#') continue;
      refusal = ReadLine(content, name, line, reading, every);
    }
    if (refusal.empty()) continue;
    Refuse(check, refusal);
    if (!every) return check;
  }
  for (const auto &given : reading.SeenOnLine) check.GivenKeys.push_back(given.first);
  if (check.RefusalCount > 0) return check;
  ResolveNumericSets(reading.Draft);
  check.Scenario = reading.Draft.Scenario;
  ResolveRuns(reading.RunKeys, check.Scenario);
  return check;
}

}  // namespace

bool ParseScenario(const std::string &text, const std::string &name, SimScenario &scenario,
                   std::string &error) {
  SimScenarioCheck check = ReadScenarioText(text, name, false);
  if (check.RefusalCount > 0) {
    error = check.Refusals.front();
    return false;
  }
  scenario = check.Scenario;
  return true;
}

SimScenarioCheck CheckScenario(const std::string &text, const std::string &name) {
  return ReadScenarioText(text, name, true);
}
