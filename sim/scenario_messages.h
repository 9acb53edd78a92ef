// The words of the scenario reader's refusals: what a file holds is shown
// as bytes that cannot drive a terminal nor break the journal's lines, and
// a file that is not plain text with LF or CRLF line ends is named as what
// it is, not read as a stray key.
#ifndef SIM_SCENARIO_MESSAGES_H
#define SIM_SCENARIO_MESSAGES_H

#include <string>

// Returns text with printable ASCII as it stands but for the quote and the
// backslash; every other byte, and those two, as \xHH.
std::string ShownBytes(const std::string &text);

// Returns message with its control bytes (0x00 to 0x1F, 0x7F) as \xHH and
// every other byte as it stands: for a whole message, whose file name keeps
// its backslashes.
std::string ShownControls(const std::string &message);

// What makes text no scenario file at all, or "" when nothing does: a
// UTF-8 or UTF-16 byte-order mark, UTF-16 without one, lines that end in
// CR alone.
std::string TextFormProblem(const std::string &text);

#endif
