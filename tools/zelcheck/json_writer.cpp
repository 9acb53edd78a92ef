/*
 * Appends JSON to Out as the calls come in, without checking their order. Keys and values first
 * pass through BeforeValue, which picks the separator from the innermost entry of Levels and from
 * AfterKey. The caller must pair each Begin with its End and follow each Key with one value.
 */
#include "json_writer.h"

namespace {

const char HexDigits[] = "0123456789abcdef";

std::string UnicodeEscape(unsigned char byte) {
  return std::string("\\u00") + HexDigits[byte >> 4] + HexDigits[byte & 0xF];
}

}  // namespace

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
          quoted += UnicodeEscape(byte);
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

// Needs an open level. It is popped before NewLine so that the bracket lines up with the line that
// opened it; an empty level closes at once, as {} or [].
void JsonWriter::Close(char bracket) {
  Level level = Levels.back();
  Levels.pop_back();
  if (!level.Empty && !level.Inline) NewLine();
  Out += bracket;
  if (Levels.empty()) Out += '\n';
}

void JsonWriter::BeginObject() {
  BeforeValue();
  Out += '{';
  Levels.push_back({false, true});
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray(bool inlined) {
  BeforeValue();
  Out += '[';
  Levels.push_back({inlined, true});
}

void JsonWriter::EndArray() { Close(']'); }

// The separator goes before the key, so AfterKey makes the value's own BeforeValue add none.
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

void JsonWriter::Bool(bool value) {
  BeforeValue();
  Out += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  Out += "null";
}
