// Whether everything zelcheck printed reached its standard output: a full
// disk, a closed output or a pipe whose reader has gone fail the
// invocation as an unwritten file does.
#ifndef ZELCHECK_STANDARD_OUTPUT_H
#define ZELCHECK_STANDARD_OUTPUT_H

#include <string>

// Call after each write to stdout: keeps the reason of its first failure.
void NoteStandardOutput();

// Flushes stdout; returns true when every write to it so far succeeded,
// else false with the system's reason for the first that failed.
bool StandardOutputWhole(std::string &reason);

#endif
