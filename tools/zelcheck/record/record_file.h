// zelcheck --record: the recording of this invocation's runs, written to
// the file the option names.
#ifndef ZELCHECK_RECORD_FILE_H
#define ZELCHECK_RECORD_FILE_H

#include <string>
#include <vector>

#include "check_report.h"
#include "scenario_recorder.h"

// Writes the recording of runs (each run's calls; calls after the last
// run, such as the shutdown question, in its list), which stopped as stop
// says, to report.Options.RecordPath (a full path), whole or not at all,
// with the system's line ends. Returns true when it was written; notes
// gets the lines for stderr, shown after the result: where it went, that it is partial when the runs stopped, and
// what it cannot replay, or why it could not be written.
bool WriteRecording(const CheckReport &report, const std::vector<std::vector<CallRecord>> &runs,
                    const RecordingStop &stop, std::string &notes);

#endif
