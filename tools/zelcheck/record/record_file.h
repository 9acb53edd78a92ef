// zelcheck --record: the recording of this invocation's runs, written to
// the file the option names.
#ifndef ZELCHECK_RECORD_FILE_H
#define ZELCHECK_RECORD_FILE_H

#include <string>

#include "check_report.h"

// Returns true when path can be written (it is created, or emptied).
bool RecordingWritable(const std::string &path);

// Writes the recording of report's runs (and of any driver call after the
// last, such as the shutdown question) to report.Options.RecordPath, and
// says on stderr where it went and what it cannot replay.
void WriteRecording(const CheckReport &report);

#endif
