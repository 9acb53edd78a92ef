// The exact core of the reading text: a finite nonzero reading's decimal
// exponent and its value rounded to 7 significant digits, halves away from
// zero, from its bit pattern by integer arithmetic only.
//
// A reading |v| = m * 2^(b-23) is scaled by 10^(6-X) with one 24x64-bit
// product: its integer part is the 7 digits, its first fraction bit the
// rounding. X comes from b by an estimate and one exact comparison of bit
// patterns, so no step depends on the FPU, its precision or its rounding.
//
// All of it is static inline here, so that FormatReading compiles it into
// its own body: a call between the two layers costs a third of its time.
#ifndef ZEL_READING_DIGITS_H
#define ZEL_READING_DIGITS_H

#include <assert.h>
#include <stdint.h>

// A finite nonzero magnitude |v| found as decimal digits.
struct SevenDigits {
  int32_t Exponent;         // X: 10^X <= |v| < 10^(X+1), -45 to 38
  int32_t RoundedExponent;  // X': X, or X + 1 when the rounding carried out
  uint32_t Digits;          // |v| / 10^(X'-6) rounded, halves up: 10^6..10^7-1
};

enum {
  SevenDigitLow = 1000000,
  SevenDigitHigh = 10000000,
  MinReadingExponent = -45,  // X of the smallest subnormal, 1.4e-45
  MaxReadingExponent = 38    // X of the largest finite value, 3.4e38
};

// 10^k is close to Mantissa * 2^BinaryExponent, Mantissa in [2^63, 2^64).
struct PowerOfTen {
  uint64_t Mantissa;
  int32_t BinaryExponent;
};

// 10^(6-X) for every X, and 10^(5-X) for every X below MaxReadingExponent + 1.
enum {
  MinPowerOfTen = 5 - MaxReadingExponent,
  MaxPowerOfTen = 6 - MinReadingExponent
};

// Entry k - MinPowerOfTen is ceil(10^k / 2^b), b chosen so that it has 64
// bits. Rounded up, so a product with it is never below the exact value; the
// entries for 0 <= k <= 27 (5^k < 2^64) are exact.
inline constexpr PowerOfTen PowersOfTen[MaxPowerOfTen - MinPowerOfTen + 1] = {
    {0xA6274BBDD0FADD62ULL, -173},  // 10^-33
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
    {0xDBE6FECEBDEDD5BFULL, -97},   // 10^-10
    {0x89705F4136B4A598ULL, -93},   // 10^-9
    {0xABCC77118461CEFDULL, -90},   // 10^-8
    {0xD6BF94D5E57A42BDULL, -87},   // 10^-7
    {0x8637BD05AF6C69B6ULL, -83},   // 10^-6
    {0xA7C5AC471B478424ULL, -80},   // 10^-5
    {0xD1B71758E219652CULL, -77},   // 10^-4
    {0x83126E978D4FDF3CULL, -73},   // 10^-3
    {0xA3D70A3D70A3D70BULL, -70},   // 10^-2
    {0xCCCCCCCCCCCCCCCDULL, -67},   // 10^-1
    {0x8000000000000000ULL, -63},   // 10^0
    {0xA000000000000000ULL, -60},   // 10^1
    {0xC800000000000000ULL, -57},   // 10^2
    {0xFA00000000000000ULL, -54},   // 10^3
    {0x9C40000000000000ULL, -50},   // 10^4
    {0xC350000000000000ULL, -47},   // 10^5
    {0xF424000000000000ULL, -44},   // 10^6
    {0x9896800000000000ULL, -40},   // 10^7
    {0xBEBC200000000000ULL, -37},   // 10^8
    {0xEE6B280000000000ULL, -34},   // 10^9
    {0x9502F90000000000ULL, -30},   // 10^10
    {0xBA43B74000000000ULL, -27},   // 10^11
    {0xE8D4A51000000000ULL, -24},   // 10^12
    {0x9184E72A00000000ULL, -20},   // 10^13
    {0xB5E620F480000000ULL, -17},   // 10^14
    {0xE35FA931A0000000ULL, -14},   // 10^15
    {0x8E1BC9BF04000000ULL, -10},   // 10^16
    {0xB1A2BC2EC5000000ULL, -7},    // 10^17
    {0xDE0B6B3A76400000ULL, -4},    // 10^18
    {0x8AC7230489E80000ULL, 0},     // 10^19
    {0xAD78EBC5AC620000ULL, 3},     // 10^20
    {0xD8D726B7177A8000ULL, 6},     // 10^21
    {0x878678326EAC9000ULL, 10},    // 10^22
    {0xA968163F0A57B400ULL, 13},    // 10^23
    {0xD3C21BCECCEDA100ULL, 16},    // 10^24
    {0x84595161401484A0ULL, 20},    // 10^25
    {0xA56FA5B99019A5C8ULL, 23},    // 10^26
    {0xCECB8F27F4200F3AULL, 26},    // 10^27
    {0x813F3978F8940985ULL, 30},    // 10^28
    {0xA18F07D736B90BE6ULL, 33},    // 10^29
    {0xC9F2C9CD04674EDFULL, 36},    // 10^30
    {0xFC6F7C4045812297ULL, 39},    // 10^31
    {0x9DC5ADA82B70B59EULL, 43},    // 10^32
    {0xC5371912364CE306ULL, 46},    // 10^33
    {0xF684DF56C3E01BC7ULL, 49},    // 10^34
    {0x9A130B963A6C115DULL, 53},    // 10^35
    {0xC097CE7BC90715B4ULL, 56},    // 10^36
    {0xF0BDC21ABB48DB21ULL, 59},    // 10^37
    {0x96769950B50D88F5ULL, 63},    // 10^38
    {0xBC143FA4E250EB32ULL, 66},    // 10^39
    {0xEB194F8E1AE525FEULL, 69},    // 10^40
    {0x92EFD1B8D0CF37BFULL, 73},    // 10^41
    {0xB7ABC627050305AEULL, 76},    // 10^42
    {0xE596B7B0C643C71AULL, 79},    // 10^43
    {0x8F7E32CE7BEA5C70ULL, 83},    // 10^44
    {0xB35DBF821AE4F38CULL, 86},    // 10^45
    {0xE0352F62A19E306FULL, 89},    // 10^46
    {0x8C213D9DA502DE46ULL, 93},    // 10^47
    {0xAF298D050E4395D7ULL, 96},    // 10^48
    {0xDAF3F04651D47B4DULL, 99},    // 10^49
    {0x88D8762BF324CD10ULL, 103},   // 10^50
    {0xAB0E93B6EFEE0054ULL, 106},   // 10^51
};

// Entry x - MinReadingExponent is the lowest bit pattern of a float not below
// 10^x, for x up to MaxReadingExponent + 1. Floats are ordered as their
// patterns, so one comparison with it tells whether |v| >= 10^x, exactly.
inline constexpr uint32_t
    PowerOfTenPatterns[MaxReadingExponent - MinReadingExponent + 2] = {
        0x00000001, 0x00000008, 0x00000048, 0x000002CA, 0x00001BE1, 0x000116C3,
        0x000AE398, 0x006CE3EF, 0x02081CEB, 0x03AA2425, 0x0554AD2E, 0x0704EC3D,
        0x08A6274C, 0x0A4FB11F, 0x0C01CEB4, 0x0DA24260, 0x0F4AD2F8, 0x10FD87B6,
        0x129E74D2, 0x14461207, 0x15F79688, 0x179ABE15, 0x19416D9B, 0x1AF1C901,
        0x1C971DA1, 0x1E3CE509, 0x1FEC1E4B, 0x219392EF, 0x233877AB, 0x24E69595,
        0x26901D7D, 0x283424DD, 0x29E12E14, 0x2B8CBCCD, 0x2D2FEC00, 0x2EDBE6FF,
        0x30897060, 0x322BCC78, 0x33D6BF95, 0x358637BE, 0x3727C5AD, 0x38D1B718,
        0x3A83126F, 0x3C23D70B, 0x3DCCCCCD, 0x3F800000, 0x41200000, 0x42C80000,
        0x447A0000, 0x461C4000, 0x47C35000, 0x49742400, 0x4B189680, 0x4CBEBC20,
        0x4E6E6B28, 0x501502F9, 0x51BA43B8, 0x5368D4A6, 0x551184E8, 0x56B5E621,
        0x58635FAA, 0x5A0E1BCA, 0x5BB1A2BD, 0x5D5E0B6C, 0x5F0AC724, 0x60AD78EC,
        0x6258D727, 0x64078679, 0x65A96817, 0x6753C21C, 0x69045952, 0x6AA56FA6,
        0x6C4ECB90, 0x6E013F3A, 0x6FA18F08, 0x7149F2CA, 0x72FC6F7D, 0x749DC5AE,
        0x7645371A, 0x77F684E0, 0x799A130C, 0x7B4097CF, 0x7CF0BDC3, 0x7E96769A,
        0x7F800000,
};

// Returns floor(e * log10(2)) for -149 <= e <= 127 (EstimatesAreSound
// checks what depends on it). The offset 2^18 keeps the shift on a
// nonnegative value.
constexpr int32_t FloorLog10Pow2(int32_t e) {
  return (int32_t)(((uint64_t)(e + 262144) * 78913u) >> 18) - 78913;
}

// |v| = m * 2^(b-23) with m in [2^23, 2^24), b from -149 to 127.
enum { MinBinaryExponent = -149, MaxBinaryExponent = 127 };

// Returns the lowest bit pattern of a float not below 2^b; requires
// MinBinaryExponent <= b <= MaxBinaryExponent + 1.
constexpr uint32_t PowerOfTwoPattern(int32_t b) {
  return b < -126 ? (uint32_t)1 << (b + 149) : (uint32_t)(b + 127) << 23;
}

// Returns true when for every b, 10^e <= 2^b and 2^(b+1) <= 10^(e+2) with
// e = FloorLog10Pow2(b): X is then e or e + 1 for all |v| from 2^b on.
constexpr bool EstimatesAreSound() {
  for (int32_t b = MinBinaryExponent; b <= MaxBinaryExponent; ++b) {
    int32_t e = FloorLog10Pow2(b);
    if (e < MinReadingExponent || e > MaxReadingExponent) return false;
    if (PowerOfTenPatterns[e - MinReadingExponent] > PowerOfTwoPattern(b))
      return false;
    if (e + 2 <= MaxReadingExponent + 1 &&
        PowerOfTenPatterns[e + 2 - MinReadingExponent] <
            PowerOfTwoPattern(b + 1))
      return false;
  }
  return true;
}
static_assert(EstimatesAreSound(), "X must be the estimate or one more");

// Scaling for the magnitudes from 2^b up to 2^(b+1): X is Estimate below
// Threshold and Estimate + 1 from there on; the scale is 10^(6-X).
struct ScaleRow {
  uint64_t MantissaBelow;  // of 10^(6-Estimate)
  uint64_t MantissaAbove;  // of 10^(5-Estimate)
  uint32_t Threshold;      // lowest pattern of a float >= 10^(Estimate+1)
  int8_t Estimate;         // floor(b * log10(2))
  uint8_t ShiftBelow;      // m * Mantissa >> (32 + Shift) is twice the
  uint8_t ShiftAbove;      // scaled value, below or above Threshold
};

struct ScaleTable {
  ScaleRow Row[MaxBinaryExponent - MinBinaryExponent + 1];
};

// Returns the rows for every b, made from the tables above.
constexpr ScaleTable MakeScaleTable() {
  ScaleTable table = {};
  for (int32_t b = MinBinaryExponent; b <= MaxBinaryExponent; ++b) {
    ScaleRow &row = table.Row[b - MinBinaryExponent];
    int32_t estimate = FloorLog10Pow2(b);
    const PowerOfTen &below = PowersOfTen[6 - estimate - MinPowerOfTen];
    const PowerOfTen &above = PowersOfTen[5 - estimate - MinPowerOfTen];
    row.MantissaBelow = below.Mantissa;
    row.MantissaAbove = above.Mantissa;
    row.Threshold = PowerOfTenPatterns[estimate + 1 - MinReadingExponent];
    row.Estimate = (int8_t)estimate;
    // 2 |v| 10^k = m * Mantissa * 2^(b - 22 + BinaryExponent), and the
    // shift takes that down from the product's bits 32 and up.
    row.ShiftBelow = (uint8_t)(-(b - 22 + below.BinaryExponent) - 32);
    row.ShiftAbove = (uint8_t)(-(b - 22 + above.BinaryExponent) - 32);
  }
  return table;
}

inline constexpr ScaleTable ScaleRows = MakeScaleTable();

// Returns the decimal exponent and 7 rounded digits of the finite nonzero
// magnitude with bit pattern magnitudeBits; requires 0 < magnitudeBits <
// 0x7F800000 (the sign bit clear).
static inline SevenDigits FindSevenDigits(uint32_t magnitudeBits) {
  assert(magnitudeBits > 0 && magnitudeBits < 0x7F800000u);
  // |v| = m * 2^(b-23); subnormals are normalised here.
  uint32_t biasedExponent = magnitudeBits >> 23;
  uint32_t m = magnitudeBits & 0x7FFFFFu;
  int32_t b;
  if (biasedExponent == 0) {
    b = -126;
    while (m < 0x800000u) {
      m <<= 1;
      --b;
    }
  } else {
    m |= 0x800000u;
    b = (int32_t)biasedExponent - 127;
  }
  const ScaleRow &row = ScaleRows.Row[b - MinBinaryExponent];
  int32_t above = magnitudeBits >= row.Threshold;  // X = Estimate + 1
  uint64_t mantissa = above ? row.MantissaAbove : row.MantissaBelow;
  int shift = above ? row.ShiftAbove : row.ShiftBelow;
  // scaled = |v| * 10^(6-X) is in [10^6, 10^7), and 2 scaled is
  // m * mantissa >> (32 + shift), shift from 30 to 35. The 88-bit product
  // is taken as two 32x32-bit products; high holds its bits from 32 up.
  assert(shift >= 30 && shift <= 35);
  uint64_t low = (uint64_t)m * (uint32_t)mantissa;
  uint64_t high = (uint64_t)m * (uint32_t)(mantissa >> 32) + (low >> 32);
  // The product exceeds the exact one by less than m < 2^24, so
  // twiceScaled is less than 2^(24-62) = 2^-38 too large before its floor.
  // Exact halves thus round up, as they should; and no reading lies that
  // close below a half without being one (tools/verify_readings compares
  // all 2^32 patterns with an exact reference).
  uint32_t twiceScaled = (uint32_t)(high >> shift);  // floor(2 scaled)
  uint32_t digits = (twiceScaled + 1) >> 1;
  int32_t carry = digits == SevenDigitHigh;  // 9999999.5 and up
  SevenDigits found;
  found.Exponent = row.Estimate + above;
  found.RoundedExponent = found.Exponent + carry;
  found.Digits = carry ? (uint32_t)SevenDigitLow : digits;
  return found;
}

#endif

