// The text forms the sim and zelcheck both write: the reports, journals and
// recordings are compared byte for byte, so each form is pinned here at its
// edges.
#include <gtest/gtest.h>

#include <string>

#include "text_formats.h"

namespace {

TEST(TextFormats, HexDecimalAndTimeForms) {
  const struct {
    std::string Written, Expected;
    const char *Reason;
  } cases[] = {
      {Hex4(0xC800), "C800", "a card address"},
      {Hex4(0x12), "0012", "four digits, leading zeros"},
      {Hex4(0x1C800), "C800", "only the low 16 bits"},
      {Hex8(0), "0x00000000", "eight digits"},
      {Hex8(0xE06D7363), "0xE06D7363", "upper case, the top bit set"},
      {HexByte(0x0A), "0A", "one byte, two digits"},
      {HexEscape('"'), "\\x22", "a byte escaped in a quoted text"},
      {HexOffset(0), "+0x0", "an offset of 0"},
      {HexOffset(0x1A2B), "+0x1A2B", "an offset in as few digits as it takes"},
      {Decimal(4096), "4096", "a whole number"},
      {Decimal(4294967296ull), "4294967296", "past 32 bits"},
      {ReadingDecimal(1.5f), "1.5", "no more digits than it takes"},
      {ReadingDecimal(-1.0f / 3), "-0.333333343", "nine significant digits: the float exactly"},
      {ReadingDecimal(3.0e38f), "3.00000001e+38", "large: with an exponent"},
      {UtcIsoTime(0), "1970-01-01T00:00:00", "the epoch"},
      {UtcIsoTime(1797602549), "2026-12-18T14:02:29", "a day of this year"},
      {UtcReadableTime(1797602549), "2026-12-18 14:02:29 UTC", "as a recording names it"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.Expected, c.Written) << c.Reason;
}

// The band of the distance: a text far longer than the limit, with edits
// at both ends and in the middle, is measured exactly up to the limit.
TEST(TextFormats, EditDistanceWithinItsBand) {
  std::string base(60, 'a');
  for (size_t i = 0; i < base.size(); ++i) base[i] = (char)('a' + i % 26);
  std::string edited = base;
  edited[0] = 'A';
  edited.erase(30, 1);
  std::swap(edited[50], edited[51]);
  const struct {
    std::string A, B;
    bool IgnoreCase;
    int Limit, Expected;
    const char *Reason;
  } cases[] = {
      {base, edited, false, 3, 3, "three edits apart, at the limit"},
      {base, edited, false, 2, 3, "beyond the limit: limit + 1"},
      {base, edited, true, 3, 2, "the replaced letter differs only in case"},
      {base, base + "xyz", false, 3, 3, "three letters added at the end"},
      {"xyz" + base, base, false, 2, 3, "three letters dropped at the start: too far"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.Expected, EditDistance(c.A, c.B, c.IgnoreCase, c.Limit)) << c.Reason;
}

}  // namespace
