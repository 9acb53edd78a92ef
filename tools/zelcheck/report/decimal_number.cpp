/*
 * Converts between decimal text and whole counts of the smallest step, in integer arithmetic
 * throughout, so no value passes through floating-point rounding.
 */
#include "decimal_number.h"

#include <assert.h>

namespace {

long long PowerOfTen(int decimals) {
  long long power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  return power;
}

}  // namespace

bool ReadDecimal(const std::string &text, int decimals, long long most, long long &scaled) {
  size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // Twelve digits keep every value far from overflowing a long long.
  if (whole.empty() || whole.size() > 12) return false;
  if (point != std::string::npos && (fraction.empty() || (int)fraction.size() > decimals))
    return false;
  long long value = 0;
  for (char c : whole + fraction) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Fills up the decimals left out: "1.25" with 3 decimals is read as 125, then times 10 gives
  // 1250.
  value *= PowerOfTen(decimals - (int)fraction.size());
  if (value > most) return false;
  scaled = value;
  return true;
}

std::string DecimalText(long long scaled, int decimals) {
  assert(scaled >= 0 && decimals >= 0 && decimals <= 6);
  long long power = PowerOfTen(decimals);
  std::string text = std::to_string(scaled / power);
  // Adding power keeps the leading zeros: 1050 with 3 decimals gives 50 + 1000 = "1050", less its
  // first digit "050", trimmed to "05", so "1.05".
  std::string fraction = std::to_string(scaled % power + power).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}
