/*
 * Keeps the list of driver calls of the active run and reads argument values back out of it.
 * BeginRunCalls empties the list; each call is then appended by NoteCallStarting and completed
 * through its index, either by PassCallReturnGate and later NoteCallEnded, or by NoteCallRaised
 * alone. List, run number and observer live in the context ActiveRun returns, so nothing here
 * works across two runs. The accessors find an argument by name through the entry's argument table
 * or take its position directly.
 */
#include "call_record.h"

#include <string.h>

#include "run_context.h"

namespace {

const std::vector<uint8_t> NoBytes;  // what a name an entry lacks reads as

// The bytes that argument word of kind points to now; empty for a value
// or a null pointer.
std::vector<uint8_t> PointeeBytes(ArgumentKind kind, uint32_t word) {
  // The size comes from the kind alone, so a non-null pointer must be readable for that many bytes
  // even when the call passes a smaller length.
  int bytes = ArgumentPointeeBytes(kind);
  const void *address = reinterpret_cast<const void *>(static_cast<uintptr_t>(word));
  if (bytes == 0 || address == nullptr) return {};
  std::vector<uint8_t> copy(bytes);
  memcpy(copy.data(), address, bytes);
  return copy;
}

}  // namespace

const std::vector<uint8_t> &CallRecord::Pointee(int argument, bool after) const {
  return after ? After[argument] : Before[argument];
}

const std::vector<uint8_t> &CallRecord::BytesBefore(DriverArgumentName name) const {
  int argument = ArgumentPosition(Entry, name);
  // Position 0 is a valid argument; only a negative one means the name is absent. NoBytes outlives
  // the call, so returning a reference to it is sound.
  return argument < 0 ? NoBytes : Before[argument];
}

const std::vector<uint8_t> &CallRecord::BytesAfter(DriverArgumentName name) const {
  int argument = ArgumentPosition(Entry, name);
  return argument < 0 ? NoBytes : After[argument];
}

int16_t CallRecord::ValueBefore(DriverArgumentName name) const { return Int16Of(BytesBefore(name)); }

int16_t CallRecord::ValueAfter(DriverArgumentName name) const { return Int16Of(BytesAfter(name)); }

int CallRecord::BytesWritten(DriverArgumentName name) const {
  int argument = ArgumentPosition(Entry, name);
  return argument < 0 ? -1 : Written[argument];
}

int16_t CallRecord::ValueBefore(int argument) const { return Int16Of(Before[argument]); }

int16_t CallRecord::ValueAfter(int argument) const { return Int16Of(After[argument]); }

int16_t Int16Of(const std::vector<uint8_t> &bytes) {
  // The low byte comes first: FE FF gives 0xFFFE, which is -2.
  return bytes.size() < 2 ? 0 : (int16_t)(bytes[0] | bytes[1] << 8);
}

std::vector<int16_t> Int16List(const std::vector<uint8_t> &bytes) {
  std::vector<int16_t> values;
  // Adding to at, not subtracting from the unsigned size, keeps an empty list from wrapping round;
  // five bytes give two values.
  for (size_t at = 0; at + 2 <= bytes.size(); at += 2)
    values.push_back((int16_t)(bytes[at] | bytes[at + 1] << 8));
  return values;
}

void BeginRunCalls(int run, const RunObserver *observer) {
  RunContext &context = ActiveRun();
  context.Calls.clear();
  context.Run = run;
  context.Observer = observer;
}

const std::vector<CallRecord> &RunCalls() { return ActiveRun().Calls; }

int NoteCallStarting(int entry, const uint32_t *words, const uint32_t *programWords, int count) {
  std::vector<CallRecord> &calls = ActiveRun().Calls;
  const RunObserver *observer = ActiveRun().Observer;
  CallRecord call;
  call.Run = ActiveRun().Run;
  call.Number = (int)calls.size() + 1;
  call.Entry = entry;
  const EntryArgumentList &arguments = EntryArguments[entry];
  for (int i = 0; i < count && i < arguments.Count; ++i) {
    call.Words[i] = words[i];
    call.Before[i] = PointeeBytes(arguments.Arguments[i].Kind, programWords[i]);
  }
  // Appending may move earlier records, so callers keep the returned index and not a reference
  // across calls.
  calls.push_back(call);
  if (observer != nullptr && observer->CallStarting != nullptr)
    observer->CallStarting(calls.back());
  return (int)calls.size() - 1;
}

void PassCallReturnGate() {
  const RunObserver *observer = ActiveRun().Observer;
  if (observer != nullptr && observer->CallReturning != nullptr) observer->CallReturning();
}

void NoteCallEnded(int index, const uint32_t *programWords, const int *written, uint32_t result,
                   int stackDifference, int64_t microseconds) {
  CallRecord &call = ActiveRun().Calls[index];
  const RunObserver *observer = ActiveRun().Observer;
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  // Runs to the table's count, so programWords must hold that many words.
  for (int i = 0; i < arguments.Count; ++i) {
    call.After[i] = PointeeBytes(arguments.Arguments[i].Kind, programWords[i]);
    if (written != nullptr) call.Written[i] = written[i];
  }
  call.Returned = true;
  call.Result = result;
  call.StackDifference = stackDifference;
  call.Microseconds = microseconds;
  if (observer != nullptr && observer->CallEnded != nullptr) observer->CallEnded(call);
}

void NoteCallRaised(int index) {
  const RunObserver *observer = ActiveRun().Observer;
  // The gate comes before the record changes; Returned stays false and After stays empty.
  if (observer != nullptr && observer->CallReturning != nullptr) observer->CallReturning();
  ActiveRun().Calls[index].Raised = true;
}
