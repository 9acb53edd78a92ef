// Turns the calls zelcheck saw into a scenario file for the simulated
// driver that answers every one of them as the driver did, run by run:
// record at the card, replay at the desk (see docs/sim.md for the keys).
#ifndef ZELCHECK_SCENARIO_RECORDER_H
#define ZELCHECK_SCENARIO_RECORDER_H

#include <string>
#include <vector>

#include "call_record.h"
#include "contract_faults.h"

// Where a recording came from, for its opening comment lines.
struct RecordingOrigin {
  std::string RecordedAt;      // "2026-12-18 13:52:53 UTC"
  std::string LibraryPath;     // the module actually loaded
  long long LibraryBytes = -1; // its size, -1 when unknown
  std::string CheckerVersion;  // ZEL_VERSION_TEXT
  std::string StartAddress;    // "C800"
};

// The call at which the runs stopped before their end (a call that hung,
// raised an exception or broke the contract so that nothing could follow):
// the last call recorded.
struct RecordingStop {
  int Run = -1;     // its run (0: the shutdown question); -1: the runs did not stop
  int Call = 0;     // its number in that run
  std::string Why;  // "it had not returned after 2 s", ...
  bool Hung = false;  // it did not return: the sim's hang replays that alike
};

struct Recording {
  std::string Text;                  // the scenario file
  std::vector<std::string> Unplayable;  // what the sim cannot answer alike
  std::string Partial;  // how a stopped recording ends and replays; "" when whole
};

// Returns the scenario for runs (each run's calls in order, as
// RunRecord::Calls keeps them; a Zel_CardInUse call after the last run
// belongs to the last run's list). The file says what each call was
// ("# call" lines in the journal's notation) and then what the card
// answered; later runs say only what changed ("run.N."). Runs that stopped
// at a call end there, and the sim is made to stop answering at that very
// call (it hangs: key hang), so that a replay does not pass for a run that
// went on. faults are the contract faults found; each is a "not replayed"
// line, since the sim keeps the contract.
Recording RecordScenario(const std::vector<std::vector<CallRecord>> &runs,
                         const RecordingOrigin &origin, const RecordingStop &stop = {},
                         const std::vector<ContractFault> &faults = {});

#endif
