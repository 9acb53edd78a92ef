// LaySevenDigits, the layout of the reading text: fixed or exponent form
// chosen by X, the point, trimming, the sign and the exponent's three
// digits, from digits given directly (carries included that no float
// reaches), each written into a marked buffer.
#include <gtest/gtest.h>

#include <string>

#include "reading_check.h"
#include "test/reading_layout.h"

namespace {

struct LayoutCase {
  SevenDigits Found;  // X, X', the 7 digits
  int Negative;
  const char *Text;
  const char *Reason;
};

void CheckRows(const LayoutCase *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const LayoutCase &row = rows[i];
    MarkedText got = WriteIntoMarkedBuffer(
        [&row](char *text) { LaySevenDigits(row.Found, row.Negative, text); });
    EXPECT_TRUE(got.Fault.empty() && got.Text == row.Text)
        << row.Reason << ": X " << row.Found.Exponent << ", X' "
        << row.Found.RoundedExponent << ", digits " << row.Found.Digits
        << (row.Negative ? ", negative" : "") << ": expected \"" << row.Text
        << "\", got \"" << got.Text << "\" " << got.Fault;
  }
}

#define CHECK_ROWS(rows) CheckRows(rows, sizeof rows / sizeof rows[0])

TEST(ReadingLayout, FixedFormPointAndTrimming) {
  static const LayoutCase rows[] = {
      {{0, 0, 1000000}, 0, "1.", "fraction cut away, point kept (2 bytes)"},
      {{0, 0, 2500000}, 1, "-2.5", "sign"},
      {{-1, -1, 5000000}, 0, "0.5", "below 1: a '0' first"},
      {{-1, -1, 6666667}, 0, "0.6666667", "seven fraction digits"},
      {{-1, -1, 1234560}, 1, "-0.123456", "one zero cut below 1"},
      {{1, 1, 1250000}, 0, "12.5", "4 bytes"},
      {{2, 2, 1234560}, 0, "123.456", "7 bytes"},
      {{3, 3, 1000001}, 0, "1000.001", "inner zeros stay, 8 bytes"},
      {{4, 4, 9999999}, 0, "99999.99", "no cut"},
      {{5, 5, 1234563}, 0, "123456.3", "one fraction digit"},
      {{5, 5, 1234560}, 0, "123456.", "six integer digits, point kept"},
      {{6, 6, 1000000}, 0, "1000000", "no point from 10^6 on, zeros stay"},
      {{6, 6, 1234567}, 1, "-1234567", "no point, sign"},
  };
  CHECK_ROWS(rows);
}

// A carry out of the 7th digit makes the integer part one digit longer and
// leaves the fraction count as X gave it.
TEST(ReadingLayout, FixedFormAfterACarryOut) {
  static const LayoutCase rows[] = {
      {{-1, 0, 1000000}, 0, "1.", "from below 1: no leading '0'"},
      {{2, 3, 1000000}, 0, "1000.", "from below 1000"},
      {{5, 6, 1000000}, 1, "-1000000.", "F = 1 keeps the point"},
      {{6, 7, 1000000}, 0, "10000000", "F = 0: eight digits, no point"},
  };
  CHECK_ROWS(rows);
}

TEST(ReadingLayout, ExponentFormTrimmingAndExponent) {
  static const LayoutCase rows[] = {
      {{7, 7, 1000000}, 0, "1.e+007", "all fraction digits cut, point kept"},
      {{7, 7, 1677722}, 0, "1.677722e+007", "no cut"},
      {{-2, -2, 9999999}, 0, "9.999999e-002", "X = -2 is exponent form"},
      {{-5, -5, 1500000}, 0, "1.5e-005", "five zeros cut"},
      {{-10, -10, 1000010}, 0, "1.00001e-010", "inner zeros stay"},
      {{-3, -2, 1000000}, 0, "1.e-002", "carry out: X' shown, form from X"},
      {{37, 38, 1000000}, 0, "1.e+038", "carry out to the highest exponent"},
      {{38, 38, 3402823}, 1, "-3.402823e+038", "largest, negative"},
      {{-45, -45, 1401298}, 1, "-1.401298e-045", "the longest text: 14 characters"},
  };
  CHECK_ROWS(rows);
}

}  // namespace
