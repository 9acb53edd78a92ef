// The reading text by the literal steps; see reading_reference.h.
#include "reading_reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const uint64_t DoubleFractionMask = (uint64_t(1) << 52) - 1;
const uint64_t DoubleQuietBit = uint64_t(1) << 51;
const uint64_t NegativeIndefinite = 0xFFF8000000000000u;  // sign + quiet bit

// A nonnegative integer in base 10^4, least significant limb first. The
// exact value of a finite double m * 2^e is the integer m * 2^e (at most
// 309 digits) or the integer m * 5^-e times 10^e (m < 2^53, -e <= 1074: at
// most 767 digits), so 200 limbs of 4 digits hold any.
const int LimbCount = 200;
const uint32_t LimbBase = 10000;
struct BigDecimal {
  uint32_t Limb[LimbCount];
  int Count;  // limbs in use
};

// number *= factor; requires factor <= 429496, so that limb * factor + carry
// < 10^4 * factor stays below 2^32.
void MultiplyBy(BigDecimal &number, uint32_t factor) {
  uint32_t carry = 0;
  for (int i = 0; i < number.Count; ++i) {
    uint32_t product = number.Limb[i] * factor + carry;
    number.Limb[i] = product % LimbBase;
    carry = product / LimbBase;
  }
  for (; carry != 0; carry /= LimbBase) {
    if (number.Count == LimbCount) std::abort();  // cannot happen, see above
    number.Limb[number.Count++] = carry % LimbBase;
  }
}

// number *= base^count, in steps of base^chunk (at most 429496).
void MultiplyByPower(BigDecimal &number, uint32_t base, int chunk, int count) {
  uint32_t chunkFactor = 1;
  for (int i = 0; i < chunk; ++i) chunkFactor *= base;
  for (; count >= chunk; count -= chunk) MultiplyBy(number, chunkFactor);
  for (; count > 0; --count) MultiplyBy(number, base);
}

// Writes the decimal digits of number, no leading '0', and returns their
// count; requires number > 0 and digits to hold 4 * LimbCount chars.
int WriteDecimal(const BigDecimal &number, char *digits) {
  int count = 0;
  char top[8];
  int topLength = std::snprintf(top, sizeof top, "%u",
                                unsigned(number.Limb[number.Count - 1]));
  for (int i = 0; i < topLength; ++i) digits[count++] = top[i];
  for (int limb = number.Count - 2; limb >= 0; --limb) {
    uint32_t rest = number.Limb[limb];
    for (int digit = 3; digit >= 0; --digit, rest /= 10)
      digits[count + digit] = char('0' + rest % 10);
    count += 4;
  }
  return count;
}

// Returns the count of digits[0..count) left once the '0's at its end are
// cut off, keeping at least one.
int TrimZerosAtEnd(const char *digits, int count) {
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

// Writes the exact decimal digits of the finite nonzero double with pattern
// bits into digits (no leading or trailing '0'), sets pointPosition to P and
// returns the count; requires digits to hold 4 * LimbCount chars.
int ExactDigits(uint64_t bits, char *digits, int *pointPosition) {
  uint32_t exponent = uint32_t(bits >> 52) & 0x7FF;
  uint64_t mantissa = bits & DoubleFractionMask;
  int binaryExponent = -1074;  // value = mantissa * 2^binaryExponent
  if (exponent != 0) {
    mantissa |= uint64_t(1) << 52;
    binaryExponent = int(exponent) - 1075;
  }
  while ((mantissa & 1) == 0) {  // same value, fewer multiplications
    mantissa >>= 1;
    ++binaryExponent;
  }
  BigDecimal number;
  number.Count = 0;
  for (uint64_t rest = mantissa; rest != 0; rest /= LimbBase)
    number.Limb[number.Count++] = uint32_t(rest % LimbBase);
  int decimalShift = 0;  // value = number * 10^decimalShift
  if (binaryExponent >= 0) {
    MultiplyByPower(number, 2, 18, binaryExponent);
  } else {  // m * 2^-n = m * 5^n * 10^-n
    MultiplyByPower(number, 5, 8, -binaryExponent);
    decimalShift = binaryExponent;
  }
  int count = WriteDecimal(number, digits);
  *pointPosition = count + decimalShift;
  return TrimZerosAtEnd(digits, count);
}

// Adds one to digits[index], a '9' passing one to its left. Returns true
// when the carry runs out past the first digit.
bool AddOneAt(char *digits, int index) {
  for (; index >= 0; --index) {
    if (digits[index] != '9') {
      ++digits[index];
      return false;
    }
    digits[index] = '0';
  }
  return true;
}

void SetDigits(ReferenceDecimal &form, const char *digits, int count) {
  std::memcpy(form.Digits, digits, size_t(count));
  form.Digits[count] = '\0';
}

}  // namespace

uint64_t ReferenceWidenedBits(uint32_t bits) {
  uint64_t sign = uint64_t(bits >> 31) << 63;
  uint32_t exponent = (bits >> 23) & 0xFF;
  uint64_t fraction = bits & 0x7FFFFF;
  if (exponent == 0xFF) {  // infinity, or NaN made quiet
    uint64_t wide = fraction << 29;
    if (fraction != 0) wide |= DoubleQuietBit;
    return sign | (uint64_t(0x7FF) << 52) | wide;
  }
  if (exponent == 0 && fraction == 0) return sign;
  int binaryExponent = int(exponent) - 127;  // value = 1.f * 2^binaryExponent
  if (exponent == 0) {  // subnormal: fraction * 2^-149, made normal
    binaryExponent = -126;
    while ((fraction & 0x800000) == 0) {
      fraction <<= 1;
      --binaryExponent;
    }
    fraction &= 0x7FFFFF;
  }
  return sign | (uint64_t(binaryExponent + 1023) << 52) | (fraction << 29);
}

ReferenceDecimal ReferenceDecimalForm(uint32_t bits) {
  uint64_t wide = ReferenceWidenedBits(bits);
  bool signBit = (wide >> 63) != 0;
  uint64_t magnitude = wide & ~(uint64_t(1) << 63);
  ReferenceDecimal form;
  if ((magnitude >> 52) == 0x7FF) {  // the markers
    form.Negative = signBit;
    form.PointPosition = 1;
    const char *marker = (magnitude & DoubleFractionMask) == 0 ? "1#INF"
                         : wide == NegativeIndefinite          ? "1#IND"
                                                               : "1#QNAN";
    SetDigits(form, marker, int(std::strlen(marker)));
    return form;
  }
  if (magnitude == 0) {
    form.Negative = false;
    form.PointPosition = 0;
    SetDigits(form, "0", 1);
    return form;
  }
  form.Negative = signBit;
  char exact[4 * LimbCount];
  int exactCount = ExactDigits(magnitude, exact, &form.PointPosition);
  // The first 18 significant digits; an expansion with fewer ends in zeros.
  char digits[18];
  for (int i = 0; i < 18; ++i) digits[i] = i < exactCount ? exact[i] : '0';
  int count = 17;  // the 18th digit is dropped
  if (digits[17] >= '5' && AddOneAt(digits, 16)) {
    digits[0] = '1';
    count = 1;
    ++form.PointPosition;
  }
  SetDigits(form, digits, TrimZerosAtEnd(digits, count));
  return form;
}

ReferenceWorking ReferenceWorkingDigits(uint32_t bits) {
  ReferenceDecimal form = ReferenceDecimalForm(bits);
  int digitCount = int(std::strlen(form.Digits));
  // Seven working digits, rounded on the eighth digit alone.
  ReferenceWorking working;
  std::memcpy(working.Digits, "0000000", 8);
  for (int i = 0; i < 7 && i < digitCount; ++i) working.Digits[i] = form.Digits[i];
  working.PointPosition = form.PointPosition;
  working.RoundedPointPosition = form.PointPosition;
  if (digitCount >= 8 && form.Digits[7] >= '5' && AddOneAt(working.Digits, 6)) {
    std::memcpy(working.Digits, "10000000", 9);
    ++working.RoundedPointPosition;
  }
  return working;
}

std::string ReferenceReadingText(uint32_t bits) {
  ReferenceDecimal form = ReferenceDecimalForm(bits);
  ReferenceWorking digits = ReferenceWorkingDigits(bits);
  const char *working = digits.Digits;
  int workingCount = int(std::strlen(working));
  int pointPosition = digits.PointPosition;
  int roundedPoint = digits.RoundedPointPosition;
  int exponent = pointPosition - 1;
  bool fixed = exponent >= -1 && exponent <= 6;  // chosen before rounding

  char text[32];
  int length = 0;
  if (form.Negative) text[length++] = '-';
  if (fixed) {
    int fractionCount = 7 - pointPosition;
    int integerCount = roundedPoint > 0 ? roundedPoint : 0;
    if (integerCount > 0)
      for (int i = 0; i < integerCount; ++i) text[length++] = working[i];
    else
      text[length++] = '0';
    if (fractionCount > 0) {
      text[length++] = '.';
      for (int i = 0; i < fractionCount && integerCount + i < workingCount; ++i)
        text[length++] = working[integerCount + i];
    }
  } else {
    int roundedExponent = roundedPoint - 1;
    text[length++] = working[0];
    text[length++] = '.';
    for (int i = 1; i < 7; ++i) text[length++] = working[i];
    length += std::snprintf(text + length, sizeof text - size_t(length),
                            "e%c%03d", roundedExponent < 0 ? '-' : '+',
                            roundedExponent < 0 ? -roundedExponent
                                                : roundedExponent);
  }
  text[length] = '\0';

  // The '0's before the 'e', or at the end, go when there is a '.'.
  char *point = std::strchr(text, '.');
  if (point != nullptr) {
    char *e = std::strchr(text, 'e');
    char *end = e != nullptr ? e : text + length;
    char *cut = end;
    while (cut[-1] == '0') --cut;
    std::memmove(cut, end, std::strlen(end) + 1);
  }
  return text;
}
