/*
 * Renders recorded driver calls as text for traces, hang messages and duration tables.
 * ArgumentText formats a single value by its kind; EntryArgumentsText and WrittenArgumentsText
 * walk the entry's argument list and join such values, and TraceLine, HungCallMessage and
 * SlowCallText build their sentences on those. CallCardAddress ties a call to a card by searching
 * the calls around it. DurationRows stands apart and reduces histograms to table rows.
 */
#include "call_trace.h"

#include <stdio.h>
#include <string.h>

#include "decimal_number.h"
#include "driver/driver_table.h"
#include "search_map.h"
#include "text_formats.h"

namespace {

std::string Number(long long value) { return std::to_string(value); }

// A text buffer up to its zero; bytes outside printable ASCII as \xNN.
std::string QuotedText(const std::vector<uint8_t> &bytes) {
  std::string text = "\"";
  size_t i = 0;
  for (; i < bytes.size() && bytes[i] != 0; ++i) {
    uint8_t b = bytes[i];
    // The quote and the backslash are escaped too, so neither can be taken for the closing quote
    // or the start of an escape.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      text += (char)b;
    } else {
      text += HexEscape(b);
    }
  }
  text += "\"";
  // The loop index outlives the loop: reaching the end means that no zero was found.
  if (i == bytes.size()) text += " (no zero in " + Number((long long)bytes.size()) + " bytes)";
  return text;
}

// Values in order, three or more equal ones in a row as "v*n".
std::string ValueList(const std::vector<std::string> &values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size();) {
    size_t run = 1;
    while (i + run < values.size() && values[i + run] == values[i]) ++run;
    if (i > 0) text += " ";
    if (run >= 3) {
      text += values[i] + "*" + Number((long long)run);
    } else {
      text += values[i];
      // A pair is written one value at a time, so the step goes back to 1: 5 5 5 7 7 becomes [5*3
      // 7 7].
      run = 1;
    }
    i += run;
  }
  return text + "]";
}

std::vector<std::string> Int16Values(const std::vector<uint8_t> &bytes) {
  std::vector<std::string> values;
  for (int16_t value : Int16List(bytes)) values.push_back(Number(value));
  return values;
}

std::vector<std::string> FloatValues(const std::vector<uint8_t> &bytes) {
  std::vector<std::string> values;
  // The bound drops a tail shorter than four bytes; memcpy avoids reading a float through a byte
  // pointer.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    float value;
    memcpy(&value, &bytes[at], 4);
    values.push_back(ReadingDecimal(value));
  }
  return values;
}

bool PerCard(int entry) { return ArgumentPosition(entry, ZelArgCardHandle) >= 0; }

}  // namespace

std::string ArgumentText(const CallRecord &call, int argument, bool after) {
  const EntryArgument &info = EntryArguments[call.Entry].Arguments[argument];
  // By-value arguments live in Words, so they are handled before Pointee is asked, and after makes
  // no difference to them. The cast shows 0xFFFFFFFF as -1.
  if (info.Kind == KindValue32) return Number((int32_t)call.Words[argument]);
  const std::vector<uint8_t> &bytes = call.Pointee(argument, after);
  // An empty buffer stands for a null pointer; leaving here also keeps Int16Of from getting no
  // bytes.
  if (bytes.empty()) return "null";
  switch (info.Kind) {
    case KindInt16: return Number(Int16Of(bytes));
    // C800 is -14336 as an int16_t; the cast back to unsigned keeps its four hex digits.
    case KindCardAddress: return Hex4((uint16_t)Int16Of(bytes));
    case KindText: return QuotedText(bytes);
    case KindReadings: return ValueList(FloatValues(bytes));
    default: return ValueList(Int16Values(bytes));
  }
}

std::string EntryArgumentsText(const CallRecord &call) {
  const EntryArgumentList &list = EntryArguments[call.Entry];
  std::string text;
  for (int i = 0; i < list.Count; ++i) {
    if (list.Arguments[i].Access == AccessOut) continue;
    text += (text.empty() ? "" : " ") + std::string(list.Arguments[i].Name) + "=" +
            ArgumentText(call, i, false);
  }
  return text;
}

std::string WrittenArgumentsText(const CallRecord &call) {
  const EntryArgumentList &list = EntryArguments[call.Entry];
  std::string text;
  for (int i = 0; i < list.Count; ++i) {
    const EntryArgument &argument = list.Arguments[i];
    if (argument.Kind == KindValue32) continue;
    // A buffer the driver should only read shows up here once its bytes differ. An out argument is
    // listed even when unchanged, so "wrote nothing" implies that the entry has none.
    if (argument.Access != AccessOut && call.Before[i] == call.After[i]) continue;
    text += (text.empty() ? "" : " ") + std::string(list.Arguments[i].Name) + "=" +
            ArgumentText(call, i, true);
  }
  return text;
}

std::string TraceLine(const CallRecord &call) {
  std::string line = std::string(DriverEntryNames[call.Entry]) + "(" + EntryArgumentsText(call) + ")";
  // Both early returns come before the result, the time and the After bytes are used, which only a
  // returned call is shown with.
  if (call.Raised) return line + " raised an exception";
  if (!call.Returned) return line + " has not returned";
  std::string written = WrittenArgumentsText(call);
  line += written.empty() ? " wrote nothing" : " wrote " + written;
  line += "; result " + Number((int16_t)call.Result) + "; " + Number(call.Microseconds) + " us";
  if (call.StackDifference != 0)
    line += "; stack " + Number(call.StackDifference) + " bytes off";
  return line;
}

// Numbers are compared without looking at Run, so calls must be the list of a single run. Use
// address only when this returns true.
bool CallCardAddress(const std::vector<CallRecord> &calls, const CallRecord &call,
                     uint16_t &address) {
  if (call.Entry != Zel_ConnectIndex && !PerCard(call.Entry)) return false;
  const CallRecord *connect = call.Entry == Zel_ConnectIndex ? &call : nullptr;
  // Searches from the back and stops at the first match: with connects numbered 2 and 6, call 4
  // gets the address of 2. The test i-- > 0 ends the loop before the unsigned index wraps.
  for (size_t i = calls.size(); connect == nullptr && i-- > 0;)
    if (calls[i].Entry == Zel_ConnectIndex && calls[i].Number < call.Number) connect = &calls[i];
  return connect != nullptr && ConnectAddress(*connect, address);
}

std::string HungCallMessage(const std::vector<CallRecord> &calls, const CallRecord &call,
                            int timeoutMilliseconds) {
  std::string message = std::string(DriverEntryNames[call.Entry]) + "(" +
                        EntryArgumentsText(call) + ")";
  uint16_t address;
  if (CallCardAddress(calls, call, address)) message += " at " + Hex4(address);
  return message + " has not returned after " + DecimalText(timeoutMilliseconds, 3) + " s";
}

std::vector<DurationRow> DurationRows(const DurationHistogram *durations, int entries) {
  std::vector<DurationRow> rows;
  for (int entry = 0; entry < entries; ++entry) {
    const DurationHistogram &histogram = durations[entry];
    // Entries never called get no row, and no percentile is asked of an empty histogram.
    if (histogram.Count == 0) continue;
    DurationRow row;
    row.Entry = entry;
    row.Calls = histogram.Count;
    row.Minimum = histogram.Minimum;
    row.Median = DurationPercentile(histogram, 50);
    row.Percentile95 = DurationPercentile(histogram, 95);
    row.Percentile99 = DurationPercentile(histogram, 99);
    row.Maximum = histogram.Maximum;
    rows.push_back(row);
  }
  return rows;
}

std::string SlowCallText(const CallRecord &call) {
  std::string where = call.Run == 0 ? "at the end, "
                                    : "run " + Number(call.Run) + ", call " + Number(call.Number) + ", ";
  // A negative duration is shown as 0; three decimals turn 300423 us into 300.423 ms.
  return where + DriverEntryNames[call.Entry] + "(" + EntryArgumentsText(call) + ") took " +
         DecimalText(call.Microseconds < 0 ? 0 : call.Microseconds, 3) + " ms";
}
