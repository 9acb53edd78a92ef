// A transcript of report lines, as --expect reads it: one line per report
// line, LF or CRLF line ends.
#ifndef ZELCHECK_TRANSCRIPT_H
#define ZELCHECK_TRANSCRIPT_H

#include <string>
#include <vector>

// Returns the lines of text: split at '\n', one '\r' before it dropped; a
// final line end closes the last line rather than starting an empty one.
std::vector<std::string> SplitTranscript(const std::string &text);

// Reads the file at path (bytes as they stand) into lines; returns false
// when it cannot be read.
bool ReadTranscript(const std::string &path, std::vector<std::string> &lines);

#endif
