// Text for a terminal: what a driver hands back (report lines, exported
// names, texts in messages) may hold control bytes, and an escape sequence
// among them would drive the terminal. Every control byte but the line
// feed that ends each line is shown as \xNN instead.
#ifndef ZELCHECK_TERMINAL_TEXT_H
#define ZELCHECK_TERMINAL_TEXT_H

#include <string>

// Returns text with the bytes 0x00 to 0x1F, but the line feed, and 0x7F
// written as \xNN (upper-case hex); every other byte as it stands, so
// applying it twice changes nothing more.
std::string TerminalText(const std::string &text);

#endif
