// A transcript of report lines, as --expect reads it: one line per report
// line, LF or CRLF line ends.
#ifndef ZELCHECK_TRANSCRIPT_H
#define ZELCHECK_TRANSCRIPT_H

#include <string>
#include <vector>

// Returns the lines of text: split at '\n', one '\r' before it dropped; a
// final line end closes the last line rather than starting an empty one.
std::vector<std::string> SplitTranscript(const std::string &text);

// Reads the file at path (bytes as they stand) into lines, empty lines at
// its end left out; returns false when it cannot be read.
bool ReadTranscript(const std::string &path, std::vector<std::string> &lines);

// Writes lines to path, each ending in the system's line end (CRLF on
// Windows); returns false when the file cannot be written.
bool WriteTranscript(const std::string &path, const std::vector<std::string> &lines);

// The part of an expected line that stands for any text, none included.
#define EXPECT_ANY_TEXT "{*}"

// Returns true when actual is expected, each EXPECT_ANY_TEXT in expected
// standing for any text; everything else must be the same, byte for byte.
bool ExpectedLineMatches(const std::string &expected, const std::string &actual);

#endif
