/*
 * Copies text byte by byte and writes control bytes as printable escapes.
 */
#include "terminal_text.h"

#include <stdio.h>

namespace {

bool IsControlByte(unsigned char b) { return (b < 0x20 && b != '\n') || b == 0x7F; }

}  // namespace

std::string TerminalText(const std::string &text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    unsigned char b = (unsigned char)c;
    if (!IsControlByte(b)) {
      shown += c;
      continue;
    }
    // An escape takes four characters and the closing zero: 0x1B becomes \x1B.
    char escape[8];
    snprintf(escape, sizeof escape, "\\x%02X", b);
    shown += escape;
  }
  return shown;
}
