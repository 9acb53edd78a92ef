/*
 * Decodes each Windows-1252 byte to its Unicode value, then writes that value as UTF-8 or as an
 * XML escape; one loop serves both element text and attribute values, told apart by a flag.
 */
#include "xml_text.h"

#include "json_writer.h"

namespace {

const unsigned ControlPictures = 0x2400;  // U+2400 SYMBOL FOR NULL, then one a control

void AppendUtf8(std::string &out, unsigned value) {
  if (value < 0x80) {
    out += (char)value;
  } else if (value < 0x800) {
    out += (char)(0xC0 | value >> 6);
    out += (char)(0x80 | (value & 0x3F));
  } else {
    // Three bytes are enough, as nothing passed here lies above U+FFFF: the euro sign, 0x20AC,
    // becomes E2 82 AC.
    out += (char)(0xE0 | value >> 12);
    out += (char)(0x80 | (value >> 6 & 0x3F));
    out += (char)(0x80 | (value & 0x3F));
  }
}

std::string Escaped(const std::string &text, bool attribute) {
  std::string out;
  for (char c : text) {
    unsigned value = Windows1252ToUnicode((unsigned char)c);
    switch (value) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      // Tab, line feed and carriage return have cases above, so only controls XML cannot carry
      // become pictures.
      default: AppendUtf8(out, value < 0x20 ? ControlPictures + value : value);
    }
  }
  return out;
}

}  // namespace

std::string XmlText(const std::string &text) { return Escaped(text, false); }

std::string XmlAttribute(const std::string &text) { return Escaped(text, true); }
