// The text form of a channel reading. Works on the bit pattern of the float
// with integer arithmetic only: no floating-point operation, so neither the
// FPU, its precision nor its rounding mode can change a text.
//
// Two layers: FindSevenDigits turns a finite nonzero reading into its
// decimal exponent and its value rounded to 7 significant digits; the
// Lay... functions put those digits into fixed or exponent form.
#include "test/reading_format.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

// A finite nonzero magnitude found as decimal digits.
struct SevenDigits {
  int32_t Exponent;  // X: 10^X <= |v| < 10^(X+1), of the exact value
  uint32_t Digits;   // |v| / 10^(X-6) rounded, halves up: 10^6 to 10^7
};                   // (10^7 when the rounding carried out of digit 7)

// 10^k is close to Mantissa * 2^BinaryExponent, Mantissa in [2^63, 2^64).
struct PowerOfTen {
  uint64_t Mantissa;
  int32_t BinaryExponent;
};

enum {
  MinPowerOfTen = -32,  // 10^-32 scales the largest reading, 3.4e38
  MaxPowerOfTen = 51,   // 10^51 scales the smallest, 1.4e-45
  SevenDigitHigh = 10000000
};

// Entry k - MinPowerOfTen is ceil(10^k / 2^b), b chosen so that it has 64
// bits. Rounded up, so a product with it is never below the exact value; the
// entries for 0 <= k <= 27 (5^k < 2^64) are exact.
static const PowerOfTen PowersOfTen[MaxPowerOfTen - MinPowerOfTen + 1] = {
    {0xCFB11EAD453994BBULL, -170},  // 10^-32
    {0x81CEB32C4B43FCF5ULL, -166},  // 10^-31
    {0xA2425FF75E14FC32ULL, -163},  // 10^-30
    {0xCAD2F7F5359A3B3FULL, -160},  // 10^-29
    {0xFD87B5F28300CA0EULL, -157},  // 10^-28
    {0x9E74D1B791E07E49ULL, -153},  // 10^-27
    {0xC612062576589DDBULL, -150},  // 10^-26
    {0xF79687AED3EEC552ULL, -147},  // 10^-25
    {0x9ABE14CD44753B53ULL, -143},  // 10^-24
    {0xC16D9A0095928A28ULL, -140},  // 10^-23
    {0xF1C90080BAF72CB2ULL, -137},  // 10^-22
    {0x971DA05074DA7BEFULL, -133},  // 10^-21
    {0xBCE5086492111AEBULL, -130},  // 10^-20
    {0xEC1E4A7DB69561A6ULL, -127},  // 10^-19
    {0x9392EE8E921D5D08ULL, -123},  // 10^-18
    {0xB877AA3236A4B44AULL, -120},  // 10^-17
    {0xE69594BEC44DE15CULL, -117},  // 10^-16
    {0x901D7CF73AB0ACDAULL, -113},  // 10^-15
    {0xB424DC35095CD810ULL, -110},  // 10^-14
    {0xE12E13424BB40E14ULL, -107},  // 10^-13
    {0x8CBCCC096F5088CCULL, -103},  // 10^-12
    {0xAFEBFF0BCB24AAFFULL, -100},  // 10^-11
    {0xDBE6FECEBDEDD5BFULL, -97},  // 10^-10
    {0x89705F4136B4A598ULL, -93},  // 10^-9
    {0xABCC77118461CEFDULL, -90},  // 10^-8
    {0xD6BF94D5E57A42BDULL, -87},  // 10^-7
    {0x8637BD05AF6C69B6ULL, -83},  // 10^-6
    {0xA7C5AC471B478424ULL, -80},  // 10^-5
    {0xD1B71758E219652CULL, -77},  // 10^-4
    {0x83126E978D4FDF3CULL, -73},  // 10^-3
    {0xA3D70A3D70A3D70BULL, -70},  // 10^-2
    {0xCCCCCCCCCCCCCCCDULL, -67},  // 10^-1
    {0x8000000000000000ULL, -63},  // 10^0
    {0xA000000000000000ULL, -60},  // 10^1
    {0xC800000000000000ULL, -57},  // 10^2
    {0xFA00000000000000ULL, -54},  // 10^3
    {0x9C40000000000000ULL, -50},  // 10^4
    {0xC350000000000000ULL, -47},  // 10^5
    {0xF424000000000000ULL, -44},  // 10^6
    {0x9896800000000000ULL, -40},  // 10^7
    {0xBEBC200000000000ULL, -37},  // 10^8
    {0xEE6B280000000000ULL, -34},  // 10^9
    {0x9502F90000000000ULL, -30},  // 10^10
    {0xBA43B74000000000ULL, -27},  // 10^11
    {0xE8D4A51000000000ULL, -24},  // 10^12
    {0x9184E72A00000000ULL, -20},  // 10^13
    {0xB5E620F480000000ULL, -17},  // 10^14
    {0xE35FA931A0000000ULL, -14},  // 10^15
    {0x8E1BC9BF04000000ULL, -10},  // 10^16
    {0xB1A2BC2EC5000000ULL, -7},  // 10^17
    {0xDE0B6B3A76400000ULL, -4},  // 10^18
    {0x8AC7230489E80000ULL, 0},  // 10^19
    {0xAD78EBC5AC620000ULL, 3},  // 10^20
    {0xD8D726B7177A8000ULL, 6},  // 10^21
    {0x878678326EAC9000ULL, 10},  // 10^22
    {0xA968163F0A57B400ULL, 13},  // 10^23
    {0xD3C21BCECCEDA100ULL, 16},  // 10^24
    {0x84595161401484A0ULL, 20},  // 10^25
    {0xA56FA5B99019A5C8ULL, 23},  // 10^26
    {0xCECB8F27F4200F3AULL, 26},  // 10^27
    {0x813F3978F8940985ULL, 30},  // 10^28
    {0xA18F07D736B90BE6ULL, 33},  // 10^29
    {0xC9F2C9CD04674EDFULL, 36},  // 10^30
    {0xFC6F7C4045812297ULL, 39},  // 10^31
    {0x9DC5ADA82B70B59EULL, 43},  // 10^32
    {0xC5371912364CE306ULL, 46},  // 10^33
    {0xF684DF56C3E01BC7ULL, 49},  // 10^34
    {0x9A130B963A6C115DULL, 53},  // 10^35
    {0xC097CE7BC90715B4ULL, 56},  // 10^36
    {0xF0BDC21ABB48DB21ULL, 59},  // 10^37
    {0x96769950B50D88F5ULL, 63},  // 10^38
    {0xBC143FA4E250EB32ULL, 66},  // 10^39
    {0xEB194F8E1AE525FEULL, 69},  // 10^40
    {0x92EFD1B8D0CF37BFULL, 73},  // 10^41
    {0xB7ABC627050305AEULL, 76},  // 10^42
    {0xE596B7B0C643C71AULL, 79},  // 10^43
    {0x8F7E32CE7BEA5C70ULL, 83},  // 10^44
    {0xB35DBF821AE4F38CULL, 86},  // 10^45
    {0xE0352F62A19E306FULL, 89},  // 10^46
    {0x8C213D9DA502DE46ULL, 93},  // 10^47
    {0xAF298D050E4395D7ULL, 96},  // 10^48
    {0xDAF3F04651D47B4DULL, 99},  // 10^49
    {0x88D8762BF324CD10ULL, 103},  // 10^50
    {0xAB0E93B6EFEE0054ULL, 106},  // 10^51
};

// "00" to "99": two decimal digits at a time.
static const char DigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// Returns floor(e * log10(2)); requires -149 <= e <= 127 (checked exactly
// over that range). The offset 2^18 keeps the shift on a nonnegative value.
static int32_t FloorLog10Pow2(int32_t e) {
  return (int32_t)(((uint64_t)(e + 262144) * 78913u) >> 18) - 78913;
}

// Returns the decimal exponent and 7 rounded digits of the finite nonzero
// magnitude with bit pattern magnitudeBits; requires 0 < magnitudeBits <
// 0x7F800000.
static SevenDigits FindSevenDigits(uint32_t magnitudeBits) {
  assert(magnitudeBits > 0 && magnitudeBits < 0x7F800000u);
  // |v| = m * 2^e2 with m in [2^23, 2^24); subnormals are normalised here.
  uint32_t biasedExponent = magnitudeBits >> 23;
  uint32_t m = magnitudeBits & 0x7FFFFFu;
  int32_t e2;
  if (biasedExponent == 0) {
    e2 = -149;
    while (m < 0x800000u) {
      m <<= 1;
      --e2;
    }
  } else {
    m |= 0x800000u;
    e2 = (int32_t)biasedExponent - 150;
  }
  // 2^(e2+23) <= |v| < 2^(e2+24), so X is estimate or estimate + 1.
  int32_t estimate = FloorLog10Pow2(e2 + 23);
  const PowerOfTen *power = &PowersOfTen[6 - estimate - MinPowerOfTen];
  // scaled = |v| * 10^(6-estimate) = m * Mantissa / 2^shift, in [10^6, 10^8),
  // which puts shift in 60..68. The 88-bit product is taken as two 32x32-bit
  // products: high holds its bits from 32 upwards.
  int32_t shift = -(e2 + power->BinaryExponent);
  assert(shift >= 60 && shift <= 68);
  uint64_t low = (uint64_t)m * (uint32_t)power->Mantissa;
  uint64_t high = (uint64_t)m * (uint32_t)(power->Mantissa >> 32) + (low >> 32);
  // The product exceeds the exact one by less than m < 2^24, so twiceScaled
  // below is less than 2^(24-59) = 2^-35 too large before its floor. Exact
  // halves thus round up, as they should; and no reading lies that close
  // below a half or a power of ten without being one (tools/verify_readings
  // compares all 2^32 patterns with an exact reference).
  uint32_t twiceScaled = (uint32_t)(high >> (shift - 33));  // floor(2 scaled)
  uint32_t scaled = twiceScaled >> 1;
  SevenDigits found;
  if (scaled >= SevenDigitHigh) {  // X = estimate + 1: drop one more digit
    found.Exponent = estimate + 1;
    found.Digits = (scaled + 5) / 10;
  } else {
    found.Exponent = estimate;
    found.Digits = (twiceScaled + 1) >> 1;
  }
  return found;
}

// Writes value as 8 decimal digits into digits; requires value < 10^8.
static void WriteEightDigits(uint32_t value, char *digits) {
  assert(value < 100000000u);
  uint32_t high = value / 10000;
  uint32_t low = value % 10000;
  memcpy(digits + 0, DigitPairs + 2 * (high / 100), 2);
  memcpy(digits + 2, DigitPairs + 2 * (high % 100), 2);
  memcpy(digits + 4, DigitPairs + 2 * (low / 100), 2);
  memcpy(digits + 6, DigitPairs + 2 * (low % 100), 2);
}

// Returns the count of digits[0..count) left once the '0's at its end are
// cut off.
static int CountUntrimmed(const char *digits, int count) {
  while (count > 0 && digits[count - 1] == '0') --count;
  return count;
}

// Writes the fixed form of the digits, '-' not included, and returns its
// length (at most 9); requires -1 <= found.Exponent <= 6.
static int LayFixedForm(SevenDigits found, char *text) {
  assert(found.Exponent >= -1 && found.Exponent <= 6);
  char working[8];  // '0' and 7 digits, or the 8 of a carry
  WriteEightDigits(found.Digits, working);
  int carry = found.Digits == SevenDigitHigh;  // then 8 working digits
  const char *digits = working + 1 - carry;
  int pointPosition = found.Exponent + 1;
  int fractionCount = 7 - pointPosition;  // from X before the rounding
  int integerCount = pointPosition + carry;
  int length = 0;
  if (integerCount > 0) {
    memcpy(text, digits, (size_t)integerCount);
    length = integerCount;
  } else {
    text[length++] = '0';
  }
  if (fractionCount > 0) {
    text[length++] = '.';
    int kept = CountUntrimmed(digits + integerCount, fractionCount);
    memcpy(text + length, digits + integerCount, (size_t)kept);
    length += kept;
  }
  return length;
}

// Writes the exponent form of the digits, '-' not included, and returns its
// length (at most 13); requires -45 <= found.Exponent <= 38.
static int LayExponentForm(SevenDigits found, char *text) {
  assert(found.Exponent >= -45 && found.Exponent <= 38);
  char working[8];  // '0' and 7 digits, or the 8 of a carry
  WriteEightDigits(found.Digits, working);
  int carry = found.Digits == SevenDigitHigh;  // "10000000": 1.e+X'
  const char *digits = working + 1 - carry;
  int32_t exponent = found.Exponent + carry;
  text[0] = digits[0];
  text[1] = '.';
  int kept = CountUntrimmed(digits + 1, 6);
  memcpy(text + 2, digits + 1, (size_t)kept);
  int length = 2 + kept;
  text[length++] = 'e';
  text[length++] = exponent < 0 ? '-' : '+';
  uint32_t magnitude = (uint32_t)(exponent < 0 ? -exponent : exponent);
  text[length++] = (char)('0' + magnitude / 100);
  memcpy(text + length, DigitPairs + 2 * (magnitude % 100), 2);
  return length + 2;
}

// Returns the text of a zero, infinity or NaN with bit pattern bits;
// requires a zero exponent and fraction, or an all-ones exponent.
static const char *SpecialText(uint32_t bits) {
  uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
  int negative = (bits >> 31) != 0;
  if (magnitudeBits == 0) return "0.";
  if (magnitudeBits == 0x7F800000u) return negative ? "-1.#INF" : "1.#INF";
  if (bits == 0xFFC00000u) return "-1.#IND";
  return negative ? "-1.#QNAN" : "1.#QNAN";
}

void FormatReading(float reading, char *text) {
  uint32_t bits;
  memcpy(&bits, &reading, sizeof bits);
  uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
  if (magnitudeBits == 0 || magnitudeBits >= 0x7F800000u) {
    const char *special = SpecialText(bits);
    memcpy(text, special, strlen(special) + 1);
    return;
  }
  // Every character is written once, in its final place: at most 14 of
  // them ('-' and the 13 of the longest exponent form), then the zero.
  int length = 0;
  if (bits >> 31) text[length++] = '-';
  SevenDigits found = FindSevenDigits(magnitudeBits);
  if (found.Exponent >= -1 && found.Exponent <= 6)
    length += LayFixedForm(found, text + length);
  else
    length += LayExponentForm(found, text + length);
  text[length] = '\0';
}
