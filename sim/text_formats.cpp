/*
 * Formats numbers, readings and UTC times through small fixed buffers, and measures how far apart
 * two strings are. The hex forms share Printed and the time forms share UtcTime. EditDistance
 * stands apart: it fills a table row by row and gives up once the limit is out of reach.
 */
#include "text_formats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The buffer fits the longest form used here, +0x with eight digits: 11 characters and the zero.
std::string Printed(const char *format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string UtcTime(time_t moment, const char *format) {
  char text[32] = "";
  struct tm *utc = std::gmtime(&moment);
  if (utc != nullptr) std::strftime(text, sizeof text, format, utc);
  return text;
}

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Hex4(unsigned value) { return Printed("%04X", value & 0xFFFF); }

std::string Hex8(uint32_t value) { return Printed("0x%08X", static_cast<unsigned>(value)); }

std::string HexByte(uint8_t value) { return Printed("%02X", value); }

std::string HexEscape(uint8_t value) { return Printed("\\x%02X", value); }

std::string HexOffset(uint32_t value) { return Printed("+0x%X", static_cast<unsigned>(value)); }

std::string Decimal(unsigned long long value) { return std::to_string(value); }

std::string ReadingDecimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string UtcIsoTime(time_t moment) { return UtcTime(moment, "%Y-%m-%dT%H:%M:%S"); }

std::string UtcReadableTime(time_t moment) { return UtcTime(moment, "%Y-%m-%d %H:%M:%S UTC"); }

int EditDistance(const std::string &a, const std::string &b, bool ignoreCase, int limit) {
  // limit must be zero or more, since the cast would turn a negative one into a huge band.
  size_t n = a.size(), m = b.size(), band = static_cast<size_t>(limit);
  if ((n > m ? n - m : m - n) > band) return limit + 1;
  auto same = [ignoreCase](char x, char y) {
    return ignoreCase ? LowerCase(x) == LowerCase(y) : x == y;
  };
  const size_t far = band + 1;
  // Three rows of the table of distances between prefixes: two back (for
  // a swap of neighbours), one back and the current one.
  std::vector<size_t> older(m + 1, far), previous(m + 1, far), current(m + 1, far);
  for (size_t j = 0; j <= std::min(m, band); ++j) previous[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    // Only the band is written; the cells either side of it read as far.
    size_t low = i > band ? i - band : 0, high = std::min(m, i + band);
    // The three rows are reused, so the cells beside the band may hold values of an earlier row
    // until they are reset.
    if (low > 0) current[low - 1] = far;
    if (high < m) current[high + 1] = far;
    current[0] = low == 0 ? i : far;
    size_t best = current[0];
    for (size_t j = std::max<size_t>(low, 1); j <= high; ++j) {
      size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      size_t value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // For ab and ba, i = j = 2 takes older[0] + 1 = 1, where two replacements would cost 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        value = std::min(value, older[j - 2] + 1);
      current[j] = std::min(value, far);
      best = std::min(best, current[j]);
    }
    // Later rows cannot fall below best: even a swap that skips this row costs no less than a
    // replacement into it.
    if (best > band) return limit + 1;
    older.swap(previous);
    previous.swap(current);
  }
  return static_cast<int>(std::min(previous[m], far));
}
