// Turns the calls zelcheck saw into a scenario file for the simulated
// driver that answers every one of them as the driver did, run by run:
// record at the card, replay at the desk (see sim/README.md for the keys).
#ifndef ZELCHECK_SCENARIO_RECORDER_H
#define ZELCHECK_SCENARIO_RECORDER_H

#include <string>
#include <vector>

#include "call_record.h"

// Where a recording came from, for its opening comment lines.
struct RecordingOrigin {
  std::string RecordedAt;      // "2026-12-18 13:52:53 UTC"
  std::string LibraryPath;     // the module actually loaded
  long long LibraryBytes = -1; // its size, -1 when unknown
  std::string CheckerVersion;  // ZEL_VERSION_TEXT
  std::string StartAddress;    // "C800"
};

struct Recording {
  std::string Text;                  // the scenario file
  std::vector<std::string> Unplayable;  // what the sim cannot answer alike
};

// Returns the scenario for runs (each run's calls in order, as
// RunRecord::Calls keeps them; a Zel_CardInUse call after the last run
// belongs to the last run's list). The file says what each call was
// ("# call" lines in the journal's notation) and then what the card
// answered; later runs say only what changed ("run.N.").
Recording RecordScenario(const std::vector<std::vector<CallRecord>> &runs,
                         const RecordingOrigin &origin);

#endif
