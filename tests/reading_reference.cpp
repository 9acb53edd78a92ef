// The reading text by the literal steps; see reading_reference.h.
#include "reading_reference.h"

#include <cstdio>
#include <vector>

namespace {

const uint64_t DoubleFractionMask = (uint64_t(1) << 52) - 1;
const uint64_t DoubleQuietBit = uint64_t(1) << 51;
const uint64_t NegativeIndefinite = 0xFFF8000000000000u;  // sign + quiet bit

// A nonnegative integer in base 10^9, least significant limb first.
typedef std::vector<uint32_t> BigDecimal;
const uint32_t LimbBase = 1000000000;

void MultiplyBy(BigDecimal &number, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t &limb : number) {
    uint64_t product = uint64_t(limb) * factor + carry;
    limb = uint32_t(product % LimbBase);
    carry = product / LimbBase;
  }
  while (carry != 0) {
    number.push_back(uint32_t(carry % LimbBase));
    carry /= LimbBase;
  }
}

// number *= base^count, in steps of base^chunk (which fits in 32 bits).
void MultiplyByPower(BigDecimal &number, uint32_t base, int chunk, int count) {
  uint32_t chunkFactor = 1;
  for (int i = 0; i < chunk; ++i) chunkFactor *= base;
  for (; count >= chunk; count -= chunk) MultiplyBy(number, chunkFactor);
  for (; count > 0; --count) MultiplyBy(number, base);
}

std::string DecimalString(const BigDecimal &number) {
  std::string text = std::to_string(number.back());
  for (size_t i = number.size() - 1; i-- > 0;) {
    char limb[9];  // nine digits, leading zeros included
    uint32_t rest = number[i];
    for (int digit = 8; digit >= 0; --digit, rest /= 10)
      limb[digit] = char('0' + rest % 10);
    text.append(limb, sizeof limb);
  }
  return text;
}

// Adds one to digits[index], a '9' passing one to its left. Returns true
// when the carry runs out past the first digit.
bool AddOneAt(std::string &digits, int index) {
  for (; index >= 0; --index) {
    if (digits[index] != '9') {
      ++digits[index];
      return false;
    }
    digits[index] = '0';
  }
  return true;
}

void TrimZerosAtEnd(std::string &digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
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

std::string ReferenceExactDigits(uint64_t bits, int *pointPosition) {
  uint32_t exponent = uint32_t(bits >> 52) & 0x7FF;
  uint64_t mantissa = bits & DoubleFractionMask;
  int binaryExponent = -1074;  // value = mantissa * 2^binaryExponent
  if (exponent != 0) {
    mantissa |= uint64_t(1) << 52;
    binaryExponent = int(exponent) - 1075;
  }
  if (mantissa == 0) {
    *pointPosition = 0;
    return "0";
  }
  while ((mantissa & 1) == 0) {  // same value, fewer multiplications
    mantissa >>= 1;
    ++binaryExponent;
  }
  BigDecimal number;
  for (uint64_t rest = mantissa; rest != 0; rest /= LimbBase)
    number.push_back(uint32_t(rest % LimbBase));
  int decimalShift = 0;  // value = number * 10^decimalShift
  if (binaryExponent >= 0) {
    MultiplyByPower(number, 2, 31, binaryExponent);
  } else {  // m * 2^-n = m * 5^n * 10^-n
    MultiplyByPower(number, 5, 13, -binaryExponent);
    decimalShift = binaryExponent;
  }
  std::string digits = DecimalString(number);
  *pointPosition = int(digits.size()) + decimalShift;
  TrimZerosAtEnd(digits);
  return digits;
}

ReferenceDecimal ReferenceDecimalForm(uint32_t bits) {
  uint64_t wide = ReferenceWidenedBits(bits);
  bool signBit = (wide >> 63) != 0;
  uint64_t magnitude = wide & ~(uint64_t(1) << 63);
  ReferenceDecimal form;
  if ((magnitude >> 52) == 0x7FF) {  // the markers
    form.Negative = signBit;
    form.PointPosition = 1;
    if ((magnitude & DoubleFractionMask) == 0)
      form.Digits = "1#INF";
    else if (wide == NegativeIndefinite)
      form.Digits = "1#IND";
    else
      form.Digits = "1#QNAN";
    return form;
  }
  if (magnitude == 0) {
    form.Negative = false;
    form.PointPosition = 0;
    form.Digits = "0";
    return form;
  }
  form.Negative = signBit;
  std::string exact = ReferenceExactDigits(magnitude, &form.PointPosition);
  // The first 18 significant digits; an expansion with fewer ends in zeros.
  std::string digits = (exact + std::string(18, '0')).substr(0, 18);
  bool roundUp = digits[17] >= '5';
  digits.pop_back();
  if (roundUp && AddOneAt(digits, 16)) {
    digits = "1";
    ++form.PointPosition;
  }
  TrimZerosAtEnd(digits);
  form.Digits = digits;
  return form;
}

std::string ReferenceReadingText(uint32_t bits) {
  ReferenceDecimal form = ReferenceDecimalForm(bits);
  int pointPosition = form.PointPosition;
  int exponent = pointPosition - 1;
  bool fixed = exponent >= -1 && exponent <= 6;  // chosen before rounding

  // Seven working digits, rounded on the eighth digit alone.
  std::string working = (form.Digits + std::string(7, '0')).substr(0, 7);
  int roundedPoint = pointPosition;
  if (form.Digits.size() >= 8 && form.Digits[7] >= '5' &&
      AddOneAt(working, 6)) {
    working = "10000000";
    ++roundedPoint;
  }

  std::string text = form.Negative ? "-" : "";
  if (fixed) {
    int fractionCount = 7 - pointPosition;
    if (roundedPoint > 0) {
      text += working.substr(0, roundedPoint);
      if (fractionCount > 0)
        text += "." + working.substr(roundedPoint, fractionCount);
    } else {
      text += "0";
      if (fractionCount > 0) text += "." + working.substr(0, fractionCount);
    }
    if (text.find('.') != std::string::npos)
      while (text.back() == '0') text.pop_back();
  } else {
    int roundedExponent = roundedPoint - 1;
    std::string mantissa = working.substr(0, 1) + "." + working.substr(1, 6);
    while (mantissa.back() == '0') mantissa.pop_back();
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%03d", roundedExponent < 0 ? '-' : '+',
                  roundedExponent < 0 ? -roundedExponent : roundedExponent);
    text += mantissa + tail;
  }
  return text;
}
