#include "call_record.h"

#include <string.h>

namespace {

std::vector<CallRecord> Calls;  // of the current run
int CurrentRun;
CallObserver Observers[MaxCallObservers];
int ObserverCount;
void (*ReturnGate)();

// The bytes that argument word of kind points to now; empty for a value
// or a null pointer.
std::vector<uint8_t> PointeeBytes(ArgumentKind kind, uint32_t word) {
  int bytes = ArgumentPointeeBytes(kind);
  const void *address = reinterpret_cast<const void *>(static_cast<uintptr_t>(word));
  if (bytes == 0 || address == nullptr) return {};
  std::vector<uint8_t> copy(bytes);
  memcpy(copy.data(), address, bytes);
  return copy;
}

}  // namespace

void AddCallObserver(CallObserver observer) {
  if (ObserverCount < MaxCallObservers) Observers[ObserverCount++] = observer;
}

void BeginRunCalls(int run) {
  Calls.clear();
  CurrentRun = run;
}

const std::vector<CallRecord> &RunCalls() { return Calls; }

int NoteCallStarting(int entry, const uint32_t *words, const uint32_t *programWords, int count) {
  CallRecord call;
  call.Run = CurrentRun;
  call.Number = (int)Calls.size() + 1;
  call.Entry = entry;
  const EntryArgumentList &arguments = EntryArguments[entry];
  for (int i = 0; i < count && i < arguments.Count; ++i) {
    call.Words[i] = words[i];
    call.Before[i] = PointeeBytes(arguments.Arguments[i].Kind, programWords[i]);
  }
  Calls.push_back(call);
  for (int i = 0; i < ObserverCount; ++i)
    if (Observers[i].CallStarting != nullptr) Observers[i].CallStarting(Calls.back());
  return (int)Calls.size() - 1;
}

void SetCallReturnGate(void (*gate)()) { ReturnGate = gate; }

void PassCallReturnGate() {
  if (ReturnGate != nullptr) ReturnGate();
}

void NoteCallEnded(int index, const uint32_t *programWords, const int *written, uint32_t result,
                   int stackDifference, int64_t microseconds) {
  CallRecord &call = Calls[index];
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  for (int i = 0; i < arguments.Count; ++i) {
    call.After[i] = PointeeBytes(arguments.Arguments[i].Kind, programWords[i]);
    if (written != nullptr) call.Written[i] = written[i];
  }
  call.Returned = true;
  call.Result = result;
  call.StackDifference = stackDifference;
  call.Microseconds = microseconds;
  for (int i = 0; i < ObserverCount; ++i)
    if (Observers[i].CallEnded != nullptr) Observers[i].CallEnded(call);
}
