// A transcript of report lines, as --expect reads it: one line per report
// line, LF or CRLF line ends. A byte that a text file cannot carry as it
// is (a control byte: CR, LF, NUL, tab, ...; DEL; a byte past ASCII) is
// written {xHH}, its value in two hex digits, so that a file --write-expect
// wrote always matches the report it was written from; a '{' that would
// read as {*} or as such an escape is written {x7B}.
#ifndef ZELCHECK_TRANSCRIPT_H
#define ZELCHECK_TRANSCRIPT_H

#include <string>
#include <vector>

// Returns the lines of text: split at '\n', one '\r' before it dropped; a
// final line end closes the last line rather than starting an empty one.
std::vector<std::string> SplitTranscript(const std::string &text);

// The most an expectation file may hold. A report has about a dozen lines
// of at most 79 characters; these leave ample room for wildcards and
// comments while keeping the file's reading and its diff against the
// report (every line against every line) small.
enum {
  ExpectationMaxBytes = 1 << 20,   // the whole file
  ExpectationMaxLines = 1000,      // empty lines at its end not counted
  ExpectationMaxLineBytes = 1000,  // one line, without its line end
};

// Splits text as SplitTranscript does, empty lines at its end left out,
// into lines; returns false, with problem saying why and lines empty, when
// it holds more than the lines or a line more than the bytes above. name names the text
// in problem ("the expectation file x.txt holds more than 1000 lines").
bool ReadExpectationText(const std::string &text, const std::string &name,
                         std::vector<std::string> &lines, std::string &problem);

// Also refuses a text that is not one byte per character: one that starts
// with a UTF-16 byte-order mark, or a line that holds a zero byte (UTF-16
// without the mark, or a binary file), which problem names.

// Reads the expectation file at path (bytes as they stand) into lines, as
// ReadExpectationText does; returns false, with problem saying why, when it
// cannot be read, holds more than ExpectationMaxBytes or breaks a bound of
// its lines.
bool ReadExpectationFile(const std::string &path, std::vector<std::string> &lines,
                         std::string &problem);

// Returns line as an expectation file holds it: the bytes a text file
// cannot carry, and a '{' that would read as a wildcard or an escape,
// written {xHH}.
std::string ExpectationLineText(const std::string &line);

// Returns an expectation file's text: each line as ExpectationLineText
// gives it, ending in the system's line end (CRLF on Windows).
std::string ExpectationFileText(const std::vector<std::string> &lines);

// Writes lines to path as ExpectationLineText gives them, each ending in
// the system's line end (CRLF on Windows); returns false, with problem
// giving the system's reason, when the file cannot be written.
bool WriteTranscript(const std::string &path, const std::vector<std::string> &lines,
                     std::string &problem);

// The part of an expected line that stands for any text, none included.
#define EXPECT_ANY_TEXT "{*}"

// Returns true when actual is expected, each EXPECT_ANY_TEXT in expected
// standing for any text and each {xHH} for the byte HH (hex digits of
// either case); everything else must be the same, byte for byte.
// Takes time in proportion to the lengths' product at most, however many
// wildcards expected holds.
bool ExpectedLineMatches(const std::string &expected, const std::string &actual);

#endif
