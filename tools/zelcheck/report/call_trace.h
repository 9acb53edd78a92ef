// Driver calls in words: each argument's value as the trace shows it, the
// trace line of a call, the message for a call that hangs, and the table
// of durations over repeated runs.
#ifndef ZELCHECK_CALL_TRACE_H
#define ZELCHECK_CALL_TRACE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "call_record.h"
#include "duration_histogram.h"

// Returns the value of the call's argument on entry (after false) or on
// return: a number, a card address in hex, a quoted text, or a list with
// runs of one value written "v*n".
std::string ArgumentText(const CallRecord &call, int argument, bool after);

// Returns "Name=value ..." of the arguments the driver reads, on entry.
std::string EntryArgumentsText(const CallRecord &call);

// Returns "Name=value ..." on return of the arguments the driver is to
// write, and of any other pointer argument whose bytes it changed; "" for
// none.
std::string WrittenArgumentsText(const CallRecord &call);

// Returns the trace line of a returned, a hung or a raising call, without
// the line end: "Zel_Connect(CardAddress=C800) wrote CardHandle=1; result
// 0; 12 us", "Zel_Init(...) raised an exception".
std::string TraceLine(const CallRecord &call);

// Returns true with address set to the card address the call was made
// for: its own for Zel_Connect, for a per-card call the one the last
// earlier Zel_Connect of calls was given.
bool CallCardAddress(const std::vector<CallRecord> &calls, const CallRecord &call,
                     uint16_t &address);

// Returns "Zel_Init(OnlineTable=[1*50]) at C900 has not returned after 30 s"
// for the call, made among calls, and the timeout in milliseconds.
std::string HungCallMessage(const std::vector<CallRecord> &calls, const CallRecord &call,
                            int timeoutMilliseconds);

struct DurationRow {
  int Entry = 0;
  uint64_t Calls = 0;
  // Microseconds; the median and the percentiles by nearest rank
  // (DurationPercentile), so the median of an even count is the lower middle.
  int64_t Minimum = 0, Median = 0, Percentile95 = 0, Percentile99 = 0, Maximum = 0;
};

// Returns one row per entry point with any duration, in binding order.
std::vector<DurationRow> DurationRows(const DurationHistogram *durations, int entries);

// Returns "run 2, call 4, Zel_DLLDelay(Delay=300) took 300.423 ms" for a
// returned call (run 0: "at the end, ...").
std::string SlowCallText(const CallRecord &call);

#endif
