/*
 * Turns unit lists and online actions into scenario value text, the action writer putting a word
 * or prefix before the joined list.
 */
#include "scenario_forms.h"

#include "sim_text.h"

std::string UnitListValue(const std::vector<int> &units) {
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) text += (i ? "," : "") + std::to_string(units[i]);
  return text;
}

std::string OnlineActionValue(const SimOnlineAction &action) {
  switch (action.Mode) {
    case SimOnlineUntouched: return SimUntouchedWord;
    // Without units UnitListValue would give empty text, so the word stands in.
    case SimOnlineExact: return action.Units.empty() ? SimNoUnitsWord : UnitListValue(action.Units);
    case SimOnlineClear: return SimClearPrefix + UnitListValue(action.Units);
    case SimOnlineTable:
      return SimTablePrefix + Int16ListValue(action.Table.data(), action.Table.size());
  }
  return "";
}
