/*
 * Expands the scenario key list into a table of names, then builds full key texts from it by
 * adding a set number, an entry point, an address or a run to the row's name.
 */
#include "scenario_keys.h"

#include "driver/driver_table.h"
#include "sim_text.h"

// Rows and SimKeyId values expand from one list, so their order cannot drift.
const SimKeyInfo SimKeys[SimKeyCount] = {
#define ZEL_SIM_KEY_INFO(id, name, family, scope) {name, family, scope},
    ZEL_SCENARIO_KEYS(ZEL_SIM_KEY_INFO)
#undef ZEL_SIM_KEY_INFO
};

const char *SimKeyName(SimKeyId key) { return SimKeys[key].Name; }

std::string SetKeyName(SimKeyId key, int set) {
  return std::string(SimKeys[key].Name) + (set > 1 ? "." + std::to_string(set) : "");
}

std::string EntryKeyName(SimKeyId key, int entry) {
  return std::string(SimKeys[key].Name) + "." + DriverEntryNames[entry];
}

std::string AddressKeyName(uint16_t address, SimKeyId key) {
  return "address." + HexAddressValue(address) + "." + SimKeys[key].Name;
}

std::string RunKeyName(int run, const std::string &key) {
  return "run." + std::to_string(run) + "." + key;
}
