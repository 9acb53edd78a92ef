// Every key with the value it takes (zelscn check's listing), in the order
// of the key list, through each key's Show rule.
#include "driver/driver_table.h"
#include "scenario_rules.h"

namespace {

// A vector rather than a map, because the order in which pairs are added is the order of the
// listing.
typedef std::vector<std::pair<std::string, std::string>> KeyValues;

// A key whose Show rule returns false gets no pair at all, so an address answer without some part
// is listed without that key.
void ShowKey(const SimScenario &s, SimKeyId id, const std::string &key, const SimKeyPlace &place,
             KeyValues &keys) {
  std::string value;
  if (SimKeyRuleTable[id].Show(s, place, value)) keys.push_back({key, value});
}

// The keys of one address answer, in row order.
void ShowAddress(const SimScenario &s, uint16_t address, const SimAddressAnswer &answer,
                 const std::string &prefix, KeyValues &keys) {
  // The place only points at answer and lives no longer than this call. Set and Entry keep their
  // defaults, which address keys do not use to name themselves.
  SimKeyPlace place;
  place.Address = address;
  place.Answer = &answer;
  for (int row = 0; row < SimKeyCount; ++row)
    if (SimKeys[row].Family == SimKeyAddress)
      ShowKey(s, static_cast<SimKeyId>(row), prefix + AddressKeyName(address, SimKeyId(row)),
              place, keys);
}

// The numeric sets set by set, each with every set key in row order.
void ShowSets(const SimScenario &s, KeyValues &keys) {
  SimKeyPlace place;
  // place.Set is the loop counter itself and runs from 1, as set numbers do in key names; set n is
  // the element at index n-1.
  for (place.Set = 1; place.Set <= static_cast<int>(s.NumericSets.size()); ++place.Set)
    for (int row = 0; row < SimKeyCount; ++row)
      if (SimKeys[row].Family == SimKeySet)
        ShowKey(s, SimKeyId(row), SetKeyName(SimKeyId(row), place.Set), place, keys);
}

// The run card's per-run keys whose value differs from the card before,
// then the address answers it changes, part by part.
void ShowRunChanges(const SimScenario &before, const SimRunAnswers &earlier,
                    const SimScenario &card, int run, KeyValues &keys) {
  SimKeyPlace place;
  for (int row = 0; row < SimKeyCount; ++row) {
    SimKeyId id = SimKeyId(row);
    // Keys that hold for every run are refused in a run key by the reader, so they cannot differ
    // here. Address keys are compared separately below.
    if (SimKeys[row].Scope != SimKeyPerRun || SimKeys[row].Family != SimKeyPlain) continue;
    std::string was, is;
    SimKeyRuleTable[id].Show(before, place, was);
    SimKeyRuleTable[id].Show(card, place, is);
    // The shown texts are compared, so a run key that restates the value already in force adds
    // nothing.
    if (was != is) keys.push_back({RunKeyName(run, SimKeyName(id)), is});
  }
  for (const auto &changed : card.Addresses) {
    // Null when no earlier run answered this address; a default answer then stands in, and
    // whatever the new answer shows beyond it counts as changed.
    const SimAddressAnswer *old = AddressAnswerOf(earlier, changed.first);
    KeyValues was, is;
    SimAddressAnswer none;
    ShowAddress(card, changed.first, old ? *old : none, "", was);
    ShowAddress(card, changed.first, changed.second, "", is);
    // Name and value must both match for an entry to be dropped. A part that only the earlier
    // answer shows is not listed.
    for (const auto &entry : is) {
      bool same = false;
      for (const auto &w : was) same = same || w == entry;
      if (!same) keys.push_back({RunKeyName(run, entry.first), entry.second});
    }
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ScenarioKeyValues(const SimScenario &s) {
  KeyValues keys;
  SimKeyPlace place;
  bool setsShown = false, addressesShown = false;
  for (int row = 0; row < SimKeyCount; ++row) {
    SimKeyId id = SimKeyId(row);
    switch (SimKeys[row].Family) {
      case SimKeyPlain: ShowKey(s, id, SimKeyName(id), place, keys); break;
      case SimKeySet:
        // The first set row lists every set with all its set rows, so the later set rows must add
        // nothing or each key would appear again.
        if (!setsShown) ShowSets(s, keys);
        setsShown = true;
        break;
      case SimKeyEntry:
        for (place.Entry = 0; place.Entry < ZelEntryPointCount; ++place.Entry)
          ShowKey(s, id, EntryKeyName(id, place.Entry), place, keys);
        // place is shared by all rows, so the entry goes back to its default before the next row
        // is shown.
        place.Entry = 0;
        break;
      case SimKeyAddress:
        if (!addressesShown)
          for (const auto &address : s.Addresses)
            ShowAddress(s, address.first, address.second, "", keys);
        addressesShown = true;
        break;
    }
  }
  SimRunAnswers answers;
  StartRuns(s, answers);
  for (size_t i = 0; i < s.RunCards.size(); ++i) {
    // The comparison must come before AdvanceToRun, which moves answers.Card to this card and
    // merges its addresses. With run cards for 2 and 5, card 2 is compared with the scenario
    // itself and card 5 with card 2.
    const SimScenario &before = *answers.Card;
    ShowRunChanges(before, answers, s.RunCards[i], s.RunNumbers[i], keys);
    AdvanceToRun(s, s.RunNumbers[i], answers);
  }
  return keys;
}
