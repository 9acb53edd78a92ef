// The system's messages as zelcheck shows them: formatted without inserts,
// and the file a message is about put where the message names a file.
#ifndef ZELCHECK_SYSTEM_TEXT_H
#define ZELCHECK_SYSTEM_TEXT_H

#include <string>

// Returns message (the system's text, formatted without inserts) with its
// one insert %1 replaced by file, as a failed load's messages name the
// file ("Bad EXE format for %1."). A message with another insert, or %1
// twice, is returned as it stands: its inserts are not all the file's
// (error 317's are a number and a message file).
std::string WithFileInsert(const std::string &message, const std::string &file);

#endif
