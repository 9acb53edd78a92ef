// The known key nearest to a mistyped one (zelscn check's "did you mean").
// The candidates come from the key list; the distance has a cut-off, so a
// long key costs in proportion to its length.
#include <algorithm>
#include <vector>

#include "driver/driver_table.h"
#include "scenario.h"
#include "scenario_keys.h"

namespace {

// Returns the edit distance of a and b, a swap of two neighbouring
// characters counting one edit, or limit + 1 when it is more than limit.
// Only the band of width 2 * limit + 1 around the diagonal is computed.
size_t BoundedDistance(const std::string &a, const std::string &b, size_t limit) {
  size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  const size_t far = limit + 1;
  // Three rows of the table: two back, one back and the current one.
  std::vector<size_t> older(m + 1, far), previous(m + 1, far), current(m + 1, far);
  for (size_t j = 0; j <= std::min(m, limit); ++j) previous[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    // Only the band is written; the cells either side of it read as far.
    size_t low = i > limit ? i - limit : 0, high = std::min(m, i + limit);
    if (low > 0) current[low - 1] = far;
    if (high < m) current[high + 1] = far;
    current[0] = low == 0 ? i : far;
    size_t best = current[0];
    for (size_t j = std::max<size_t>(low, 1); j <= high; ++j) {
      size_t cost = a[i - 1] != b[j - 1];
      size_t value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        value = std::min(value, older[j - 2] + 1);
      current[j] = std::min(value, far);
      best = std::min(best, current[j]);
    }
    if (best > limit) return far;
    older.swap(previous);
    previous.swap(current);
  }
  return std::min(previous[m], far);
}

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
  size_t allowed = std::max<size_t>(1, std::min<size_t>(3, key.size() / 3));
  std::string best;
  size_t bestDistance = allowed + 1;
  for (const std::string &candidate : Candidates(key)) {
    size_t distance = BoundedDistance(key, candidate, allowed);
    if (distance > 0 && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}
