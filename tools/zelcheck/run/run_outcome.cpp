#include "run_outcome.h"

#include <string.h>

#include "entry_index.h"

namespace {

const char ErrorPrefix[] = "ERROR - ";

// Zel_Tx and Zel_Test write the unit status into their third argument;
// Zel_Numeric's signal codes are its sixth.
enum { UnitStatusArgument = 2, StreamArgument = 1, SignalsArgument = 5 };

void NoteNumericSignals(const CallRecord &call, std::vector<std::string> &remarks) {
  const std::vector<uint8_t> &bytes = call.After[SignalsArgument];
  const int shown[] = {1, ZelChannelCount};  // the two channels the report shows
  for (int channel : shown) {
    size_t at = (size_t)(channel - 1) * 2;
    if (bytes.size() < at + 2) continue;
    int16_t signal;
    memcpy(&signal, &bytes[at], 2);
    if (signal >= 128)
      remarks.push_back("channel " + std::to_string(channel) + " is marked not valid (signal " +
                        std::to_string(signal) + ")");
  }
}

}  // namespace

int16_t ArgumentInt16(const CallRecord &call, int argument, bool after) {
  const std::vector<uint8_t> &bytes = after ? call.After[argument] : call.Before[argument];
  int16_t value = 0;
  if (bytes.size() >= 2) memcpy(&value, bytes.data(), 2);
  return value;
}

std::vector<std::string> TestFailures(const RunRecord &run) {
  std::vector<std::string> failures;
  for (const std::string &line : run.Lines)
    if (line.compare(0, sizeof ErrorPrefix - 1, ErrorPrefix) == 0)
      failures.push_back("the report says \"" + line + "\"");
  for (const CallRecord &call : run.Calls) {
    if (call.Entry != Zel_TxIndex || !call.Returned) continue;
    int16_t status = ArgumentInt16(call, UnitStatusArgument, true);
    if (status != 0)
      failures.push_back("Zel_Tx gave status " + std::to_string(status) + ", not 0: the command "
                         "was not sent");
  }
  return failures;
}

std::vector<std::string> RunRemarks(const RunRecord &run) {
  std::vector<std::string> remarks;
  for (const CallRecord &call : run.Calls) {
    if (!call.Returned) continue;
    if (call.Entry == Zel_TestIndex) {
      int16_t status = ArgumentInt16(call, UnitStatusArgument, true);
      if (status != 1)
        remarks.push_back("stream " + std::to_string(ArgumentInt16(call, StreamArgument, false)) +
                          " gave status " + std::to_string(status) + ", not 1: it was not read");
    } else if (call.Entry == Zel_NumericIndex) {
      NoteNumericSignals(call, remarks);
    }
  }
  return remarks;
}
