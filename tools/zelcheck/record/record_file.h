// zelcheck --record: the recording of this invocation's runs, written to
// the file the option names.
#ifndef ZELCHECK_RECORD_FILE_H
#define ZELCHECK_RECORD_FILE_H

#include <string>

#include "check_report.h"

// Returns true when path can be written (it is created, or emptied);
// otherwise false, with the system's reason in why.
bool RecordingWritable(const std::string &path, std::string &why);

// Writes the recording of report's runs (and of any driver call after the
// last, such as the shutdown question) to report.Options.RecordPath, with
// the system's line ends. Returns true when it was written; notes gets the
// lines for stderr, shown after the result: where it went and what it
// cannot replay, or why it could not be written.
bool WriteRecording(const CheckReport &report, std::string &notes);

#endif
