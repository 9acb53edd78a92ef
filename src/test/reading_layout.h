// The layout layer of the reading text: the seven digits that
// reading_digits.h finds, laid out in fixed or exponent form and trimmed,
// and the texts of zeros, infinities and NaNs.
//
// Texts are put together 8 bytes at a time in 64-bit words, but only by
// memcpy from byte tables, AND and OR, and stored by memcpy: a byte's place
// in a word never depends on the byte order, and each memcpy, of a fixed
// size, becomes one or two plain loads or stores. Every store lies within
// the text and its zero.
//
// Static inline, as reading_digits.h is, so that FormatReading has it all
// in its body.
#ifndef ZEL_READING_LAYOUT_H
#define ZEL_READING_LAYOUT_H

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "test/reading_digits.h"

enum {
  WordBytes = 8,
  TablePad = 8  // zero bytes before the first entry of a byte table
};

// Entries of 8 bytes in one run of bytes after TablePad zeros; every entry
// has its digits at its start and zeros after them. The 8 bytes that begin
// s bytes before an entry (s up to the entry's count of zeros) are thus
// that entry moved s places along: a digit put at another place with one
// load, the same on any byte order.
template <int Count>
struct ByteTable {
  unsigned char Bytes[TablePad + Count * WordBytes];
};

// Returns entry's 8 bytes moved place bytes on; requires place <= 5.
template <int Count>
inline uint64_t EntryAt(const ByteTable<Count> &table, uint32_t entry,
                        int place) {
  uint64_t word;
  memcpy(&word, table.Bytes + TablePad + entry * WordBytes - place,
         sizeof word);
  return word;
}

// Entry n: the three ASCII digits of n (000 to 999).
inline constexpr ByteTable<1000> MakeDigitTriples() {
  ByteTable<1000> table = {};
  for (int n = 0; n < 1000; ++n) {
    unsigned char *entry = table.Bytes + TablePad + n * WordBytes;
    entry[0] = (unsigned char)('0' + n / 100);
    entry[1] = (unsigned char)('0' + n / 10 % 10);
    entry[2] = (unsigned char)('0' + n % 10);
  }
  return table;
}

// Entry n: the ASCII digit of n (0 to 9).
inline constexpr ByteTable<10> MakeSingleDigits() {
  ByteTable<10> table = {};
  for (int n = 0; n < 10; ++n)
    table.Bytes[TablePad + n * WordBytes] = (unsigned char)('0' + n);
  return table;
}

inline constexpr ByteTable<1000> DigitTriples = MakeDigitTriples();
inline constexpr ByteTable<10> SingleDigits = MakeSingleDigits();

// Entry n: the place after the last digit of n's triple that is not '0'
// (0 for 000).
struct TripleLengthTable {
  uint8_t Length[1000];
};

inline constexpr TripleLengthTable MakeTripleLengths() {
  TripleLengthTable table = {};
  for (int n = 1; n < 1000; ++n)
    table.Length[n] = (uint8_t)(n % 10 ? 3 : n % 100 ? 2 : 1);
  return table;
}

inline constexpr TripleLengthTable TripleLengths = MakeTripleLengths();

// For a point at place k of a word: the bytes before it, the bytes after
// it, and the point itself.
struct PointMasks {
  unsigned char Before[WordBytes];
  unsigned char After[WordBytes];
  unsigned char Point[WordBytes];
};

struct PointMaskTable {
  PointMasks At[WordBytes];
};

inline constexpr PointMaskTable MakePointMasks() {
  PointMaskTable table = {};
  for (int k = 0; k < WordBytes; ++k)
    for (int i = 0; i < WordBytes; ++i) {
      table.At[k].Before[i] = i < k ? 0xFF : 0;
      table.At[k].After[i] = i > k ? 0xFF : 0;
      table.At[k].Point[i] = i == k ? '.' : 0;
    }
  return table;
}

inline constexpr PointMaskTable PointMaskAt = MakePointMasks();

// 'e', the sign and three digits of each exponent X', and the zero.
struct ExponentTailTable {
  char Tail[MaxReadingExponent - MinReadingExponent + 1][6];
};

inline constexpr ExponentTailTable MakeExponentTails() {
  ExponentTailTable table = {};
  for (int x = MinReadingExponent; x <= MaxReadingExponent; ++x) {
    char *tail = table.Tail[x - MinReadingExponent];
    int magnitude = x < 0 ? -x : x;
    tail[0] = 'e';
    tail[1] = x < 0 ? '-' : '+';
    tail[2] = (char)('0' + magnitude / 100);
    tail[3] = (char)('0' + magnitude / 10 % 10);
    tail[4] = (char)('0' + magnitude % 10);
  }
  return table;
}

inline constexpr ExponentTailTable ExponentTails = MakeExponentTails();

inline uint64_t LoadWord(const unsigned char *bytes) {
  uint64_t word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

// The 8 working digits of found as ASCII, and how many of the first 7 are
// left once the '0's at their end are cut.
struct WorkingDigits {
  uint64_t Word;     // digit i at byte i: the 7 digits, then '0'
  uint64_t MovedOn;  // the same one byte on: digit i at byte i + 1
  int Significant;   // 1 to 7
};

inline WorkingDigits FindWorkingDigits(SevenDigits found) {
  uint32_t first = found.Digits / 1000000;       // digit 0
  uint32_t middle = found.Digits / 1000 % 1000;  // digits 1 to 3
  uint32_t last = found.Digits % 1000;           // digits 4 to 6
  const unsigned char EighthZero[WordBytes] = {0, 0, 0, 0, 0, 0, 0, '0'};
  WorkingDigits digits;
  digits.Word = EntryAt(SingleDigits, first, 0) |
                EntryAt(DigitTriples, middle, 1) |
                EntryAt(DigitTriples, last, 4) | LoadWord(EighthZero);
  digits.MovedOn = EntryAt(SingleDigits, first, 1) |
                   EntryAt(DigitTriples, middle, 2) |
                   EntryAt(DigitTriples, last, 5);
  digits.Significant = last != 0     ? 4 + TripleLengths.Length[last]
                       : middle != 0 ? 1 + TripleLengths.Length[middle]
                                     : 1;
  return digits;
}

// Returns the digits with a point after the first k: k digits, '.', then
// the digits from k on (7 - k of them in the word); requires 0 <= k <= 7.
inline uint64_t WithPointAfter(const WorkingDigits &digits, int k) {
  assert(k >= 0 && k < WordBytes);
  const PointMasks &masks = PointMaskAt.At[k];
  return (digits.Word & LoadWord(masks.Before)) |
         (digits.MovedOn & LoadWord(masks.After)) | LoadWord(masks.Point);
}

// Writes the first length bytes of word and a zero after them: text[0]
// to text[length] and nothing more; requires 2 <= length <= 8.
inline void StoreText(uint64_t word, int length, char *text) {
  assert(length >= 2 && length <= WordBytes);
  if (length >= WordBytes - 1) {
    memcpy(text, &word, sizeof word);
  } else {
    // Two overlapping stores of 4 (or 2) bytes cover the length bytes.
    unsigned char bytes[WordBytes];
    memcpy(bytes, &word, sizeof bytes);
    if (length >= 4) {
      memcpy(text, bytes, 4);
      memcpy(text + length - 4, bytes + length - 4, 4);
    } else {
      memcpy(text, bytes, 2);
      memcpy(text + length - 2, bytes + length - 2, 2);
    }
  }
  text[length] = '\0';
}

// Writes the fixed form of found with its digits, '-' not included, and
// its zero: at most 10 bytes ("0.ddddddd"); requires -1 <= found.Exponent
// <= 6.
inline void LayFixedForm(SevenDigits found, const WorkingDigits &digits,
                         char *text) {
  assert(found.Exponent >= -1 && found.Exponent <= 6);
  int fractionCount = 6 - found.Exponent;        // 7 - P, P before rounding
  int integerCount = found.RoundedExponent + 1;  // P', 0 to 8
  uint64_t laid = digits.Word;  // ddddddd: no point, zeros stay
  int length = integerCount;
  if (fractionCount > 0) {
    if (integerCount == 0) *text++ = '0';          // 0.ddddddd
    int kept = digits.Significant - integerCount;  // fraction digits left
    if (kept < 0) kept = 0;
    // integerCount + kept <= 7: a carry leaves no fraction digit but '0's.
    laid = WithPointAfter(digits, integerCount);
    length = integerCount + 1 + kept;
  }
  StoreText(laid, length, text);
}

// Writes the exponent form of found with its digits, '-' not included, and
// its zero: 8 to 14 bytes; requires MinReadingExponent <=
// found.RoundedExponent <= MaxReadingExponent.
inline void LayExponentForm(SevenDigits found, const WorkingDigits &digits,
                            char *text) {
  assert(found.RoundedExponent >= MinReadingExponent &&
         found.RoundedExponent <= MaxReadingExponent);
  // "d.dddddd", then the tail over the '0's cut from its end.
  uint64_t mantissa = WithPointAfter(digits, 1);
  memcpy(text, &mantissa, sizeof mantissa);
  memcpy(text + 1 + digits.Significant,
         ExponentTails.Tail[found.RoundedExponent - MinReadingExponent],
         sizeof ExponentTails.Tail[0]);
}

// Writes the text of a finite nonzero reading from its seven digits, with
// a '-' first when negative is nonzero: fixed form for -1 <= Exponent <= 6,
// exponent form otherwise, '0's cut from the end of a fraction. Requires
// found as FindSevenDigits gives it, and text as for FormatReading.
static inline void LaySevenDigits(SevenDigits found, int negative, char *text) {
  // The '-' goes first and the text after it; without a sign the text
  // overwrites it. At most 1 + 13 characters and the zero: 15 bytes.
  text[0] = '-';
  text += negative != 0;
  WorkingDigits digits = FindWorkingDigits(found);
  if (found.Exponent >= -1 && found.Exponent <= 6)
    LayFixedForm(found, digits, text);
  else
    LayExponentForm(found, digits, text);
}

// Writes the text of a zero, infinity or NaN with bit pattern bits:
// "0.", "1.#INF", "-1.#INF", "-1.#IND" for the negative NaN whose only
// fraction bit is the quiet bit, else "1.#QNAN" or "-1.#QNAN" (signalling
// NaNs too). Requires a zero exponent and fraction, or an all-ones
// exponent, and text as for FormatReading.
static inline void LaySpecialText(uint32_t bits, char *text) {
  uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
  int negative = (bits >> 31) != 0;
  const char *special = negative ? "-1.#QNAN" : "1.#QNAN";
  if (magnitudeBits == 0)
    special = "0.";
  else if (magnitudeBits == 0x7F800000u)
    special = negative ? "-1.#INF" : "1.#INF";
  else if (bits == 0xFFC00000u)
    special = "-1.#IND";
  memcpy(text, special, strlen(special) + 1);
}

#endif
