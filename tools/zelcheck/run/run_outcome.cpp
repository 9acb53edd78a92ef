/*
 * Turns a run's record into sentences, failures and remarks apart. TestFailures goes through the
 * report lines first and then the calls, so its messages come in that order; RunRemarks reads the
 * calls alone and hands the numeric ones to NoteNumericSignals. Neither changes the run.
 */
#include "run_outcome.h"

#include "driver/driver_arguments.h"
#include "driver/driver_table.h"

namespace {

const char ErrorPrefix[] = "ERROR - ";

void NoteNumericSignals(const CallRecord &call, std::vector<std::string> &remarks) {
  std::vector<int16_t> signals = Int16List(call.BytesAfter(ZelArgSignals));
  for (int channel : ZelShownChannels) {  // the channels the report shows
    // The list may be shorter than the shown channels need; a channel without an entry gets no
    // remark.
    if (signals.size() <= (size_t)channel) continue;
    int16_t signal = signals[channel];
    if (signal >= ZelInvalidSignal)
      remarks.push_back("channel " + std::to_string(channel + 1) + " is marked not valid (signal " +
                        std::to_string(signal) + ")");
  }
}

}  // namespace

std::vector<std::string> TestFailures(const RunRecord &run) {
  std::vector<std::string> failures;
  // sizeof counts the prefix's closing null, hence the - 1; a line shorter than the prefix
  // compares unequal.
  for (const std::string &line : run.Lines)
    if (line.compare(0, sizeof ErrorPrefix - 1, ErrorPrefix) == 0)
      failures.push_back("the report says \"" + line + "\"");
  for (const CallRecord &call : run.Calls) {
    // A call that did not return has no status to judge, so it adds no failure here.
    if (call.Entry != Zel_TxIndex || !call.Returned) continue;
    int16_t status = call.ValueAfter(ZelArgUnitStatus);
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
      int16_t status = call.ValueAfter(ZelArgUnitStatus);
      if (status != 1)
        remarks.push_back("stream " + std::to_string(call.ValueBefore(ZelArgStream)) +
                          " gave status " + std::to_string(status) + ", not 1: it was not read");
    } else if (call.Entry == Zel_NumericIndex) {
      NoteNumericSignals(call, remarks);
    }
  }
  return remarks;
}
