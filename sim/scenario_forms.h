// What the sim can read, for everyone who writes scenario files: the
// limits of a scenario, the words of the value forms (sim/README.md,
// "Value forms") and the writers of the forms that take more than one
// word. The reader parses by these words and the listing and zelcheck's
// recorder write by these writers, so a form is spelt in one place.
// Portable and without iostreams, so zelcheck can use it too.
#ifndef ZEL_SIM_SCENARIO_FORMS_H
#define ZEL_SIM_SCENARIO_FORMS_H

#include <cstdint>
#include <string>
#include <vector>

// What a scenario may hold, at most. Anything larger is refused with its
// file and line.
enum {
  SimMaxNumericSets = 10000,  // values.N / signals.N, N = 1..10000
  SimMaxRuns = 10000,         // run.N.KEY, N = 2..10000
  SimMaxDelayMs = 60000,      // delay_ms and delay.NAME
  SimMaxWritePast = 4096,     // zero bytes per write_past item
  SimMaxLeakHandles = 1000,   // leak_handles per connection
  SimMaxLeakBytes = 16 << 20, // leak_memory per connection
  SimMaxLineBytes = 4096,     // one line, without its line end
  SimMaxFileBytes = 64 << 20  // a whole file
};

// The words of the value forms.
inline constexpr char SimUntouchedWord[] = "untouched";  // online, tx_length
inline constexpr char SimNoUnitsWord[] = "none";         // online
inline constexpr char SimClearPrefix[] = "clear:";       // and a unit list: online
inline constexpr char SimTablePrefix[] = "table:";       // and 1..50 entries: online
inline constexpr char SimHexPrefix[] = "hex:";           // and digit pairs: texts

// What Zel_Init does to the online table at the card's address.
enum SimOnlineMode {
  SimOnlineUntouched,  // left as the program filled it
  SimOnlineExact,      // listed units 1, every other entry 0
  SimOnlineClear,      // listed units 0, the rest left
  SimOnlineTable       // the 50 entries exactly as given
};

// What Zel_Init writes into the online table.
struct SimOnlineAction {
  SimOnlineMode Mode = SimOnlineUntouched;
  std::vector<int> Units;       // unit addresses 1..50 (exact and clear)
  std::vector<int16_t> Table;   // ZelUnitCount entries (table)
};

// "3,7": unit addresses as a list.
std::string UnitListValue(const std::vector<int> &units);

// An online action as the online keys take it: untouched, none, a unit
// list, clear: and a list, or table: and the entries.
std::string OnlineActionValue(const SimOnlineAction &action);

#endif
