// What each scenario key does: how its value is read into a scenario and
// how the value it takes is shown (scenario_key_rules.cpp), one pair per
// row of ZEL_SCENARIO_KEYS. Internal to the scenario reader and listing.
#ifndef ZEL_SIM_SCENARIO_RULES_H
#define ZEL_SIM_SCENARIO_RULES_H

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "scenario.h"
#include "scenario_keys.h"

// The parts of one numeric set that a file gives.
struct NumericDraft {
  std::optional<std::array<uint32_t, ZelChannelCount>> ValueBits;
  std::optional<std::array<int16_t, ZelChannelCount>> Signals;
};

// A scenario being read: the card so far and the numeric sets the file
// names. For a run's card, Earlier holds the address answers of the runs
// before it, on which its own address keys build.
struct ScenarioDraft {
  SimScenario Scenario;
  std::map<int, NumericDraft> Sets;  // by set number, those a file names
  int HighestSet = 0;  // highest set number a file named, 0 when none
  const std::map<uint16_t, SimAddressAnswer> *Earlier = nullptr;
};

// Where a key's name points beyond its row: numeric set N (values.N), the
// entry point (delay.NAME), the card address (address.HHHH.PART) and, for
// showing an address key, the answer there.
struct SimKeyPlace {
  int Set = 1;
  int Entry = 0;
  uint16_t Address = 0;
  const SimAddressAnswer *Answer = nullptr;
};

struct SimKeyRules {
  // Applies value to draft; false with why for a bad value.
  bool (*Read)(const std::string &value, const SimKeyPlace &place, ScenarioDraft &draft,
               std::string &why);
  // Sets value to the value the key takes in s, as a file would give it,
  // or to a text in parentheses for a key not given; false when there is
  // nothing to show (an address answer without that part).
  bool (*Show)(const SimScenario &s, const SimKeyPlace &place, std::string &value);
};

// The rules of every key, indexed by SimKeyId.
extern const SimKeyRules SimKeyRuleTable[SimKeyCount];

#endif
