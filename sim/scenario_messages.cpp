/*
 * Renders file content for refusals and recognises text whose encoding or line ends rule it out as
 * a scenario. Both rendering functions escape through HexByte and differ only in which bytes they
 * let through. The form check tries byte-order marks first, then zero bytes, then line ends, and
 * reports the first problem it meets.
 */
#include "scenario_messages.h"

#include <cstdio>

namespace {

std::string HexByte(unsigned char b) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  return hex;
}

bool StartsWithBytes(const std::string &text, const char *bytes) {
  // A text shorter than the mark compares unequal, so no length check is needed.
  return text.compare(0, std::char_traits<char>::length(bytes), bytes) == 0;
}

const char SaveAsText[] = "save it as plain text (ANSI, or UTF-8 without a byte-order mark)";

}  // namespace

std::string ShownBytes(const std::string &text) {
  std::string shown;
  for (char c : text) {
    // Plain char may be signed; without the cast a byte such as 0xE9 could be negative and format
    // as more than two digits.
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E && b != '"' && b != '\\')
      shown += c;
    else
      shown += HexByte(b);
  }
  return shown;
}

std::string ShownControls(const std::string &message) {
  std::string shown;
  for (char c : message) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F)
      shown += HexByte(b);
    else
      shown += c;
  }
  return shown;
}

std::string TextFormProblem(const std::string &text) {
  if (StartsWithBytes(text, "\xEF\xBB\xBF"))
    return std::string("the file begins with a UTF-8 byte-order mark (bytes EF BB BF): ") +
           SaveAsText;
  if (StartsWithBytes(text, "\xFF\xFE"))
    return std::string("the file is UTF-16, little-endian (byte-order mark FF FE): ") + SaveAsText;
  if (StartsWithBytes(text, "\xFE\xFF"))
    return std::string("the file is UTF-16, big-endian (byte-order mark FE FF): ") + SaveAsText;
  // Two bytes a character, the high one zero: ASCII written as UTF-16.
  if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))
    return std::string("the file looks like UTF-16 without a byte-order mark (every other byte "
                       "is zero): ") +
           SaveAsText;
  size_t cr = text.find('\r');
  // Something must follow the first CR: "a=1\r" passes as one line, while "a=1\rb=2" is refused.
  if (text.find('\n') == std::string::npos && cr != std::string::npos && cr + 1 < text.size())
    return "the file's lines end in CR alone (no LF), so it reads as one line: end them in LF "
           "or CRLF";
  return "";
}
