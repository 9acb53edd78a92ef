// The files an invocation is asked to write (--record, --junit,
// --write-expect): their paths made full and checked at the start, and the
// expectation file's text.
#ifndef ZELCHECK_ASKED_FILES_H
#define ZELCHECK_ASKED_FILES_H

#include <string>
#include <vector>

#include "check_options.h"

// Makes each path options name for writing a full path, against the
// current folder as it is at the start, and checks that each can be
// written, leaving nothing made or emptied. Returns false, with problem
// holding the message for the first that cannot, otherwise true.
bool PrepareOutputFiles(CheckOptions &options, std::string &problem);

// Writes lines to path (a full path), whole or not at all, each line
// ending in the system's line end; returns false, with problem holding the
// message, when it cannot.
bool WriteExpectationLines(const std::string &path, const std::vector<std::string> &lines,
                           std::string &problem);

#endif
