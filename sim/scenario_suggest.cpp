// The known key nearest to a mistyped one (zelscn check's "did you mean").
// The candidates come from the key list; the distance (text_formats.h) has
// a cut-off, so a long key costs in proportion to its length.
#include <algorithm>
#include <vector>

#include "driver/driver_table.h"
#include "scenario.h"
#include "scenario_keys.h"
#include "text_formats.h"

namespace {

// The keys a mistyped key is compared with: every row's key, each entry
// point's for the entry family, and for an address key the parts at its
// own address.
std::vector<std::string> Candidates(const std::string &key) {
  std::vector<std::string> keys;
  size_t dot = key.find('.', 8);
  bool address = key.compare(0, 8, "address.") == 0 && dot != std::string::npos;
  for (int row = 0; row < SimKeyCount; ++row) {
    const SimKeyInfo &info = SimKeys[row];
    if (info.Family == SimKeyPlain || info.Family == SimKeySet) keys.push_back(info.Name);
    if (info.Family == SimKeyEntry)
      for (int entry = 0; entry < ZelEntryPointCount; ++entry)
        keys.push_back(EntryKeyName(static_cast<SimKeyId>(row), entry));
    if (info.Family == SimKeyAddress && address) keys.push_back(key.substr(0, dot + 1) + info.Name);
  }
  return keys;
}

}  // namespace

std::string NearestKey(const std::string &key) {
  // A run key: the rest after run.N. is compared, once.
  size_t dot = key.find('.', 4);
  if (key.compare(0, 4, "run.") == 0 && dot != std::string::npos) {
    std::string rest = key.substr(dot + 1);
    std::string near = rest.compare(0, 4, "run.") == 0 ? "" : NearestKey(rest);
    return near.empty() ? "" : key.substr(0, dot + 1) + near;
  }
  int allowed = (int)std::max<size_t>(1, std::min<size_t>(3, key.size() / 3));
  std::string best;
  int bestDistance = allowed + 1;
  for (const std::string &candidate : Candidates(key)) {
    int distance = EditDistance(key, candidate, false, allowed);
    if (distance > 0 && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}
