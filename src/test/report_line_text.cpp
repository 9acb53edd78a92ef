/*
 * Builds a report line piece by piece. Each append, whether text, decimal or hexadecimal, ends in
 * AppendCharacters, which copies until a zero, the source size or the limit stops it, then closes
 * the line with a zero. StartReportLine must come first because appends continue at Length. What
 * does not fit is dropped silently.
 */
#include "test/report_line_text.h"

static const int MaxLineLength = ReportLineSize - 1;

void StartReportLine(ReportLineText *line) {
  line->Length = 0;
  line->Text[0] = 0;
}

static void AppendCharacters(ReportLineText *line, const char *text,
                             int textSize, int limit) {
  int index = 0;
  while (index < textSize && text[index] != 0 && line->Length < limit) {
    line->Text[line->Length++] = text[index++];
  }
  line->Text[line->Length] = 0;
}

void AppendLineText(ReportLineText *line, const char *text) {
  AppendCharacters(line, text, ReportLineSize, MaxLineLength);
}

void AppendDriverText(ReportLineText *line, const char *text, int textSize,
                      int room) {
  int limit = MaxLineLength - room;
  if (limit < line->Length) limit = line->Length;
  AppendCharacters(line, text, textSize, limit);
}

void AppendLineDecimal(ReportLineText *line, int value) {
  char digits[12];  // "-2147483648" and a zero
  int count = 0;
  // Work on the negative magnitude so the most negative value needs no care.
  int rest = value < 0 ? value : -value;
  do {
    // rest is zero or negative here, so subtracting its remainder gives the digit: -42 yields '2',
    // then '4', reversed below.
    digits[count++] = (char)('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  char text[12];
  int length = 0;
  if (value < 0) text[length++] = '-';
  while (count > 0) text[length++] = digits[--count];
  text[length] = 0;
  AppendLineText(line, text);
}

void AppendLineHex4(ReportLineText *line, unsigned value) {
  static const char HexDigits[] = "0123456789ABCDEF";
  char text[5];
  // Fills from the right, lowest four bits first: 0x2A0 becomes "02A0".
  for (int position = 3; position >= 0; --position) {
    text[position] = HexDigits[value & 0xF];
    value >>= 4;
  }
  text[4] = 0;
  AppendLineText(line, text);
}
