/*
 * Builds JSON text by appending to one string, with a stack of open levels that decides commas,
 * line breaks and indents. Value writers, Key and the Begin calls go through BeforeValue first,
 * which writes the separator; Key then sets a flag so that the value after it gets none. Callers
 * must pair Begin with End and call Key before a member's value, as the nesting is not checked
 * here.
 */
#include "json_writer.h"

#include "decimal_number.h"

namespace {

const char HexDigits[] = "0123456789abcdef";

// Windows-1252's bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
const unsigned short High1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string UnicodeEscape(unsigned value) {
  std::string text = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) text += HexDigits[(value >> shift) & 0xF];
  return text;
}

}  // namespace

unsigned Windows1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? High1252[byte - 0x80] : byte;
}

std::string HexBytes(const std::string &text) {
  static const char Upper[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index before Upper without
    // this cast.
    unsigned char byte = (unsigned char)c;
    if (!hex.empty()) hex += ' ';
    hex += Upper[byte >> 4];
    hex += Upper[byte & 0xF];
  }
  return hex;
}

std::string JsonQuote(const std::string &text) {
  std::string quoted = "\"";
  for (char c : text) {
    unsigned char byte = (unsigned char)c;
    switch (byte) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\b': quoted += "\\b"; break;
      case '\f': quoted += "\\f"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 0x20 || byte >= 0x7F)
          quoted += UnicodeEscape(Windows1252ToUnicode(byte));
        else
          quoted += c;
    }
  }
  return quoted + "\"";
}

void JsonWriter::NewLine() {
  Out += '\n';
  Out.append(2 * Levels.size(), ' ');
}

// Writes what separates this value from the one before: a comma, and in a
// block a new line at the level's indent. A member's value follows its key.
void JsonWriter::BeforeValue() {
  // Key has already written the separator, so the value only uses up the flag.
  if (AfterKey) {
    AfterKey = false;
    return;
  }
  if (Levels.empty()) return;
  Level &level = Levels.back();
  if (!level.Empty) Out += level.Inline ? ", " : ",";
  if (!level.Inline) NewLine();
  level.Empty = false;
}

void JsonWriter::Close(char bracket) {
  // Popped before NewLine, so that the bracket lands at the enclosing level's indent. Needs an
  // open level.
  Level level = Levels.back();
  Levels.pop_back();
  if (!level.Empty && !level.Inline) NewLine();
  Out += bracket;
  if (Levels.empty()) Out += '\n';
}

void JsonWriter::BeginObject() {
  BeforeValue();
  Out += '{';
  // Pushed after BeforeValue, which must still see the enclosing level.
  Levels.push_back({false, true});
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray(bool inlined) {
  BeforeValue();
  Out += '[';
  Levels.push_back({inlined, true});
}

void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(const std::string &name) {
  BeforeValue();
  Out += JsonQuote(name) + ": ";
  AfterKey = true;
}

void JsonWriter::String(const std::string &text) {
  BeforeValue();
  Out += JsonQuote(text);
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  Out += std::to_string(value);
}

void JsonWriter::Decimal(long long scaled, int decimals) {
  BeforeValue();
  Out += DecimalText(scaled, decimals);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  Out += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  Out += "null";
}

void JsonWriter::Member(const std::string &name, const std::string &text) {
  Key(name);
  String(text);
}

// Without this overload a string literal would convert to bool rather than std::string and be
// written as true.
void JsonWriter::Member(const std::string &name, const char *text) {
  Key(name);
  String(text);
}

void JsonWriter::Member(const std::string &name, bool value) {
  Key(name);
  Bool(value);
}
