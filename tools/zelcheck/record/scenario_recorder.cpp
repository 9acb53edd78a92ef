#include "scenario_recorder.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "scenario_forms.h"
#include "scenario_keys.h"
#include "sim_text.h"

namespace {

// A card's answers as key=value, in the order first set; an empty value
// stands for a key not given (the sim's default behaviour of "left alone").
struct CardKeys {
  std::vector<std::string> Order;
  std::map<std::string, std::string> Values;
  void Set(const std::string &key, const std::string &value) {
    if (!Values.count(key)) Order.push_back(key);
    Values[key] = value;
  }
};

// What a key given in an earlier run becomes when a later run leaves it out.
std::string NotGivenValue(const std::string &key) {
  return key == SimKeyName(SimKeyTxLength) ? SimUntouchedWord : SimHexPrefix;
}

// The bytes a driver wrote into the text buffer name: as many as guarded
// memory saw it write (a zero over the program's zero included), or, where
// that is not known, as far as the buffer shows: from the start to the
// last byte it changed, and the zero right after that, if there is one (it
// ends the text). Empty: nothing written.
std::vector<uint8_t> WrittenBytes(const CallRecord &call, DriverArgumentName name) {
  const std::vector<uint8_t> &before = call.BytesBefore(name), &after = call.BytesAfter(name);
  size_t end = 0;
  if (call.BytesWritten(name) >= 0) {
    end = std::min((size_t)call.BytesWritten(name), after.size());
  } else {
    for (size_t i = 0; i < after.size() && i < before.size(); ++i)
      if (after[i] != before[i]) end = i + 1;
    if (end > 0 && end < after.size() && after[end] == 0) ++end;
  }
  return std::vector<uint8_t>(after.begin(), after.begin() + end);
}

std::string WrittenText(const CallRecord &call, DriverArgumentName name) {
  std::vector<uint8_t> written = WrittenBytes(call, name);
  return written.empty() ? SimHexPrefix : BytesValue(written);
}

// The shortest online value that turns table before into after.
std::string OnlineValue(const std::vector<uint8_t> &beforeBytes,
                        const std::vector<uint8_t> &afterBytes) {
  std::vector<int16_t> before = Int16List(beforeBytes), after = Int16List(afterBytes);
  if (before == after) return OnlineActionValue({SimOnlineUntouched, {}, {}});
  std::vector<int> ones, cleared;
  bool exact = true, clear = true;
  for (size_t k = 0; k < after.size(); ++k) {
    exact = exact && (after[k] == 0 || after[k] == 1);
    if (after[k] == 1) ones.push_back((int)k + 1);
    if (after[k] != before[k]) clear = clear && after[k] == 0;
    if (after[k] == 0 && before[k] != 0) cleared.push_back((int)k + 1);
  }
  std::string best = OnlineActionValue({SimOnlineTable, {}, after});
  if (exact) best = OnlineActionValue({SimOnlineExact, ones, {}});
  std::string clearing = OnlineActionValue({SimOnlineClear, cleared, {}});
  if (clear && !cleared.empty() && clearing.size() < best.size()) best = clearing;
  return best;
}

std::string ReadingsValue(const std::vector<uint8_t> &bytes) {
  std::string text;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t bits;
    memcpy(&bits, bytes.data() + i, sizeof bits);
    text += (i ? "," : "") + ReadingBitsValue(bits);
  }
  return text;
}

std::string SignalsValue(const std::vector<uint8_t> &bytes) {
  std::vector<int16_t> codes = Int16List(bytes);
  return Int16ListValue(codes.data(), codes.size());
}

// The call as the sim's journal shows it before its arrow, from what its
// arguments pointed to on entry.
std::string CallText(const CallRecord &call) {
  ReceivedArgument received[MaxEntryArguments] = {};
  for (int i = 0; i < EntryArguments[call.Entry].Count; ++i) {
    received[i].Pointee = call.Before[i].empty() ? nullptr : call.Before[i].data();
    received[i].Value = (int32_t)call.Words[i];
  }
  return ReceivedText(call.Entry, received);
}

// Reads the answers of one run's calls into card keys.
struct RunReader {
  int Run = 0;
  CardKeys Card;
  std::vector<std::string> NumericLines;  // values.N and signals.N, global
  int LastSet = 0;                        // the highest N among them
  uint16_t Address = 0;                   // of the last Zel_Connect
  std::vector<std::string> *Unplayable = nullptr;

  void Note(const CallRecord &call, const std::string &what) {
    Unplayable->push_back("run " + std::to_string(Run) + ", call " +
                          std::to_string(call.Number) + " (" +
                          DriverEntryNames[call.Entry] + "): " + what);
  }

  // A run's card gives one answer per key: a second, different one is
  // noted, and the first kept.
  void Answer(const CallRecord &call, const std::string &key, const std::string &value) {
    auto known = Card.Values.find(key);
    if (known != Card.Values.end() && known->second != value) {
      Note(call, key + " was " + known->second + " earlier in the run, now " + value +
                     "; the recording keeps the first");
      return;
    }
    Card.Set(key, value);
  }
};

// What the calls read so far have left, kept apart so that a run the sim
// could not read can be taken back.
struct RecorderTally {
  int EntryCalls[ZelEntryPointCount] = {};  // calls of each entry point so far, all runs
  int StopOrdinal = 0;  // the stopping call's place among its entry point's calls
  std::string StopEntry;  // and that entry point
  int NumericCalls = 0;
  std::string LastValues, LastSignals;
  std::string CardInUse;      // the last Zel_CardInUse answer
  std::string VersionText;    // the first version, for the header
  int64_t Microseconds[ZelEntryPointCount] = {};
  int Calls[ZelEntryPointCount] = {};
};

struct Recorder : RecorderTally {
  RecordingStop Stop;
  bool Cut = false;  // the recording ends before a run the sim could not read
  std::vector<std::string> Unplayable;
};

// "run 1, call 5 (Zel_Test)"; the shutdown question names no run.
std::string CallName(int run, int number, const std::string &entry) {
  std::string where = run == 0 ? "the shutdown question" : "run " + std::to_string(run) +
                                                               ", call " + std::to_string(number);
  return where + " (" + entry + ")";
}

bool IsStoppingCall(const CallRecord &call, const RecordingStop &stop) {
  return stop.Run >= 0 && call.Run == stop.Run && call.Number == stop.Call;
}

std::string ValueText(int16_t value) { return std::to_string(value); }

void ReadSearchCall(const CallRecord &call, RunReader &run) {
  if (call.Entry == Zel_ConnectIndex) {
    run.Address = (uint16_t)call.ValueBefore(ZelArgCardAddress);
    run.Answer(call, AddressKeyName(run.Address, SimKeyAddressHandle),
               ValueText(call.ValueAfter(ZelArgCardHandle)));
  } else {
    run.Answer(call, AddressKeyName(run.Address, SimKeyAddressInitStatus),
               ValueText(call.ValueAfter(ZelArgInitStatus)));
    run.Answer(call, AddressKeyName(run.Address, SimKeyAddressOnline),
               OnlineValue(call.BytesBefore(ZelArgOnlineTable), call.BytesAfter(ZelArgOnlineTable)));
  }
}

void ReadUnitCall(const CallRecord &call, RunReader &run) {
  if (call.Entry == Zel_TxIndex) {
    run.Answer(call, SimKeyName(SimKeyTxStatus), ValueText(call.ValueAfter(ZelArgUnitStatus)));
    std::vector<uint8_t> command = WrittenBytes(call, ZelArgCommand);
    run.Answer(call, SimKeyName(SimKeyTxCommand), command.empty() ? "" : BytesValue(command));
    bool lengthWritten = call.BytesAfter(ZelArgLength) != call.BytesBefore(ZelArgLength);
    run.Answer(call, SimKeyName(SimKeyTxLength),
               lengthWritten ? ValueText(call.ValueAfter(ZelArgLength)) : "");
  } else if (call.Entry == Zel_TestIndex) {
    int16_t stream = call.ValueBefore(ZelArgStream);
    SimKeyId key = stream == ZelStringStream    ? SimKeyStream3Status
                   : stream == ZelNumericStream ? SimKeyStream0Status
                                                : SimKeyOtherStreamStatus;
    run.Answer(call, SimKeyName(key), ValueText(call.ValueAfter(ZelArgUnitStatus)));
  } else if (call.Entry == Zel_StringIndex) {
    run.Answer(call, SimKeyName(SimKeyString), WrittenText(call, ZelArgText));
    run.Answer(call, SimKeyName(SimKeyStringStatus), ValueText(call.ValueAfter(ZelArgUnitStatus)));
  }
}

// Numeric answers go by call (values.N): a set only where it changes.
void ReadNumericCall(const CallRecord &call, RunReader &run, Recorder &recorder) {
  run.Answer(call, SimKeyName(SimKeyNumericStatus), ValueText(call.ValueAfter(ZelArgUnitStatus)));
  int set = ++recorder.NumericCalls;
  std::string values = ReadingsValue(call.BytesAfter(ZelArgValues));
  std::string signals = SignalsValue(call.BytesAfter(ZelArgSignals));
  if (set == 1 || values != recorder.LastValues) {
    run.NumericLines.push_back(SetKeyName(SimKeyValues, set) + "=" + values);
    run.LastSet = set;
  }
  if (set == 1 || signals != recorder.LastSignals) {
    run.NumericLines.push_back(SetKeyName(SimKeySignals, set) + "=" + signals);
    run.LastSet = set;
  }
  recorder.LastValues = values;
  recorder.LastSignals = signals;
}

// Arguments the driver may only read, yet changed: the sim cannot do that.
void NoteChangedInputs(const CallRecord &call, RunReader &run) {
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  for (int i = 0; i < arguments.Count; ++i)
    if (arguments.Arguments[i].Access == AccessIn && call.After[i] != call.Before[i])
      run.Note(call, std::string("the driver changed ") + arguments.Arguments[i].Name +
                         ", which it only reads; the sim leaves it");
}

void ReadCall(const CallRecord &call, RunReader &run, Recorder &recorder) {
  int ordinal = ++recorder.EntryCalls[call.Entry];
  if (IsStoppingCall(call, recorder.Stop)) {
    // The sim hangs there on replay: what the call answered is not needed,
    // and only a hang is replayed alike.
    recorder.StopOrdinal = ordinal;
    recorder.StopEntry = DriverEntryNames[call.Entry];
    if (!recorder.Stop.Hung) run.Note(call, recorder.Stop.Why + "; the sim hangs there instead");
    return;
  }
  if (!call.Returned) {
    run.Note(call, call.Raised ? "raised an exception; its answer is not recorded"
                               : "did not return; its answer is not recorded");
    return;
  }
  recorder.Microseconds[call.Entry] += call.Microseconds;
  recorder.Calls[call.Entry] += 1;
  NoteChangedInputs(call, run);
  switch (call.Entry) {
    case Zel_ConnectIndex:
    case Zel_InitIndex: ReadSearchCall(call, run); break;
    case Zel_TxIndex:
    case Zel_TestIndex:
    case Zel_StringIndex: ReadUnitCall(call, run); break;
    case Zel_NumericIndex: ReadNumericCall(call, run, recorder); break;
    case Zel_DLLVersionIndex: {
      const std::vector<uint8_t> &version = call.BytesAfter(ZelArgVersion);
      run.Answer(call, SimKeyName(SimKeyVersion), WrittenText(call, ZelArgVersion));
      if (recorder.VersionText.empty() && !version.empty())
        recorder.VersionText = TextField("version", (const char *)version.data()).substr(9);
      break;
    }
    case Zel_CardInUseIndex: recorder.CardInUse = std::to_string((int16_t)call.Result); break;
    case Zel_ValToByteIndex: run.Note(call, "answered by the sim's own rule"); break;
    default: break;  // Zel_DLLDelay (its time is its delay), Zel_PowerOff, Zel_Disconnect
  }
}

std::string Header(const RecordingOrigin &origin, const Recorder &recorder, size_t runs) {
  std::string size = origin.LibraryBytes >= 0 ? std::to_string(origin.LibraryBytes) + " bytes"
                                              : "size unknown";
  return "# A recording for the simulated ZEL driver: with it as ZELSIM, the sim's\n"
         "# ZELDRVR.DLL answers every call as the driver below did (its keys:\n"
         "# demo\\scenarios\\keys.txt in the zeltest package).\n"
         "# recorded " + origin.RecordedAt + " by zelcheck " + origin.CheckerVersion + "\n"
         "# library " + origin.LibraryPath + ", " + size + ", version " +
         (recorder.VersionText.empty() ? "(not asked)" : recorder.VersionText) + "\n"
         "# " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
         ", card search from " + origin.StartAddress + "\n";
}

// Addresses that no key names do not connect; Zel_Init touches the table
// only where a key says so.
std::string FirstRunKeys() {
  return std::string(SimKeyName(SimKeyConnectFails)) + "=all\n" + SimKeyName(SimKeyOnline) +
         "=" + SimUntouchedWord + "\n";
}

// Run 1 gives every key it knows; a later run what differs from the card
// so far (a key it leaves out that was given becomes "not given" again).
std::string CardLines(int run, const CardKeys &card, const CardKeys &sofar) {
  std::string text = run == 1 ? FirstRunKeys() : "";
  for (const std::string &key : card.Order) {
    const std::string &value = card.Values.at(key);
    auto known = sofar.Values.find(key);
    std::string was = known == sofar.Values.end() ? "" : known->second;
    if (value == was) continue;
    text += (run == 1 ? key : RunKeyName(run, key)) + "=" +
            (value.empty() ? NotGivenValue(key) : value) + "\n";
  }
  return text;
}

// Takes a run's card into the card so far.
void RememberCard(const CardKeys &card, CardKeys &sofar) {
  for (const std::string &key : card.Order) sofar.Set(key, card.Values.at(key));
}

// How long calls took, as delays: Zel_DLLDelay's time is the sim's own
// pause (delay_ms); every other entry point waits its mean time first, at
// most as long as the sim waits (a longer mean is noted).
std::string DelayLines(Recorder &recorder) {
  std::string text = "\n# how long the calls took (mean, rounded to ms)\n";
  for (int entry = 0; entry < ZelEntryPointCount; ++entry) {
    if (recorder.Calls[entry] == 0) continue;
    int64_t ms = (recorder.Microseconds[entry] / recorder.Calls[entry] + 500) / 1000;
    std::string key = entry == Zel_DLLDelayIndex ? std::string(SimKeyName(SimKeyDelayMs))
                                                 : EntryKeyName(SimKeyEntryDelay, entry);
    if (ms > SimMaxDelayMs) {
      recorder.Unplayable.push_back(std::string(DriverEntryNames[entry]) + ": its calls took " +
                                    std::to_string(ms) + " ms on average; " + key + " waits " +
                                    std::to_string(SimMaxDelayMs) + " at most");
      ms = SimMaxDelayMs;
    }
    text += key + "=" + std::to_string(ms) + "\n";
  }
  if (recorder.Calls[Zel_DLLDelayIndex] == 0)
    text += std::string(SimKeyName(SimKeyDelayMs)) + "=0\n";
  return text;
}

// The key that makes the sim stop answering where the runs stopped, with
// the comment lines that say so; "" when the runs did not stop or the
// stopping call is not among those recorded.
std::string StopLines(const Recorder &recorder, const std::string &where) {
  if (recorder.StopOrdinal == 0) return "";
  const std::string &entry = recorder.StopEntry;
  return std::string(recorder.Cut ? "\n# the recording ends at " : "\n# the runs stopped at ") +
         where + ": " + recorder.Stop.Why + "\n# the sim stops answering there: " + entry +
         "'s call " + std::to_string(recorder.StopOrdinal) +
         " (counted from the library's load) never returns\n" + SimKeyName(SimKeyHang) + "=" +
         entry + ":" + std::to_string(recorder.StopOrdinal) + "\n";
}

std::string FaultNote(const ContractFault &fault) {
  return CallName(fault.Run, fault.Call, fault.EntryPoint) + ": the contract fault \"" +
         fault.Message + "\"; the sim keeps the contract";
}

// Each contract fault of the runs recorded (of runs.size() runs when the
// recording is whole) as what the sim will not do.
void NoteFaults(const std::vector<ContractFault> &faults, size_t runs, Recorder &recorder) {
  for (const ContractFault &fault : faults) {
    bool recorded = !recorder.Cut || (fault.Run > 0 && fault.Run <= (int)runs);
    if (!IsContractNote(fault.Kind) && recorded) recorder.Unplayable.push_back(FaultNote(fault));
  }
}

// The bytes text takes in a file, each line ending in CRLF at most.
size_t FileBytes(const std::string &text) {
  return text.size() + (size_t)std::count(text.begin(), text.end(), '\n');
}

std::string NoteLine(const std::string &note) { return "# not replayed: " + note + "\n"; }

// The bytes the notes of each run's contract faults take, by run.
std::map<int, size_t> FaultNoteBytes(const std::vector<ContractFault> &faults) {
  std::map<int, size_t> bytes;
  for (const ContractFault &fault : faults)
    if (!IsContractNote(fault.Kind)) bytes[fault.Run] += FileBytes(NoteLine(FaultNote(fault)));
  return bytes;
}

// What the header, the closing keys and the comments around them may take
// at most, beside the runs and the notes.
const size_t FrameBytes = 16 * 1024;

// The limit of the sim's that a run would pass, or "" when the sim reads
// it: run.N keys up to run SimMaxRuns (cardLines: what the run changes),
// numeric sets up to SimMaxNumericSets, and the file within
// SimMaxFileBytes (bytes: what the runs up to this one take, with their
// notes).
std::string SimLimitPassed(const RunReader &run, const std::string &cardLines, size_t bytes) {
  if (run.Run > SimMaxRuns && !cardLines.empty())
    return "the sim reads the answers of at most " + std::to_string(SimMaxRuns) +
           " runs (run.N.KEY)";
  if (run.LastSet > SimMaxNumericSets)
    return "the sim reads at most " + std::to_string(SimMaxNumericSets) +
           " sets of readings (values.N, signals.N)";
  if (bytes + FrameBytes > (size_t)SimMaxFileBytes)
    return "the sim reads files of at most " + std::to_string(SimMaxFileBytes >> 20) + " MB";
  return "";
}

// Ends the recording before run (of runs in all), whose first call is
// first: the sim is made to stop answering at that call.
void CutBefore(int run, size_t runs, const CallRecord &first, const std::string &limit,
               Recorder &recorder) {
  recorder.Cut = true;
  recorder.StopOrdinal = recorder.EntryCalls[first.Entry] + 1;
  recorder.StopEntry = DriverEntryNames[first.Entry];
  recorder.Stop = {run, first.Number, limit, false};
  std::string left = run == (int)runs ? "run " + std::to_string(run) + " is"
                                      : "runs " + std::to_string(run) + " to " +
                                            std::to_string(runs) + " are";
  recorder.Unplayable.push_back(CallName(run, first.Number, recorder.StopEntry) + ": " + limit +
                                ": " + left + " not recorded; the sim hangs there instead");
}

// The runs read so far: the file's body, the card they leave and the
// bytes the file takes with their notes.
struct RecordedRuns {
  std::string Body;
  CardKeys SoFar;
  size_t Bytes = 0;
  size_t Count = 0;
};

// Reads run number (its calls) into its lines: the calls, what its card
// changes from the runs before and its numeric sets; cardLines gets the
// changes alone.
std::string ReadRun(int number, const std::vector<CallRecord> &calls, const CardKeys &sofar,
                    RunReader &run, Recorder &recorder, std::string &cardLines) {
  run.Run = number;
  run.Unplayable = &recorder.Unplayable;
  std::string lines =
      "\n# run " + std::to_string(number) + ": " + std::to_string(calls.size()) + " calls\n";
  for (const CallRecord &call : calls) {
    lines += "# call " + CallText(call) + "\n";
    ReadCall(call, run, recorder);
  }
  cardLines = CardLines(number, run.Card, sofar);
  lines += cardLines;
  for (const std::string &line : run.NumericLines) lines += line + "\n";
  return lines;
}

// Adds run number (of all runs) to recorded when the sim can read it;
// otherwise takes back what reading it noted, ends the recording before it
// and returns false.
bool RecordRun(const std::vector<std::vector<CallRecord>> &all, size_t number,
               const std::map<int, size_t> &faultBytes, RecordedRuns &recorded,
               Recorder &recorder) {
  const std::vector<CallRecord> &calls = all[number - 1];
  RecorderTally before = recorder;
  size_t notesBefore = recorder.Unplayable.size();
  RunReader run;
  std::string cardLines;
  std::string lines = ReadRun((int)number, calls, recorded.SoFar, run, recorder, cardLines);
  size_t bytes = recorded.Bytes + FileBytes(lines);
  for (size_t i = notesBefore; i < recorder.Unplayable.size(); ++i)
    bytes += FileBytes(NoteLine(recorder.Unplayable[i]));
  auto faults = faultBytes.find((int)number);
  if (faults != faultBytes.end()) bytes += faults->second;
  std::string limit = SimLimitPassed(run, cardLines, bytes);
  if (!limit.empty() && !calls.empty()) {
    static_cast<RecorderTally &>(recorder) = before;
    recorder.Unplayable.resize(notesBefore);
    CutBefore((int)number, all.size(), calls.front(), limit, recorder);
    return false;
  }
  RememberCard(run.Card, recorded.SoFar);
  recorded.Body += lines;
  recorded.Bytes = bytes;
  recorded.Count = number;
  return true;
}

std::string ShutdownLines(const Recorder &recorder) {
  if (recorder.CardInUse.empty())
    return "\n# Zel_CardInUse was not asked: card_in_use keeps the sim's default\n";
  return "\n# the shutdown question\n" + std::string(SimKeyName(SimKeyCardInUse)) + "=" +
         recorder.CardInUse + "\n";
}

}  // namespace

Recording RecordScenario(const std::vector<std::vector<CallRecord>> &runs,
                         const RecordingOrigin &origin, const RecordingStop &stop,
                         const std::vector<ContractFault> &faults) {
  Recorder recorder;
  recorder.Stop = stop;
  RecordedRuns recorded;
  std::map<int, size_t> faultBytes = FaultNoteBytes(faults);
  for (size_t number = 1; number <= runs.size(); ++number)
    if (!RecordRun(runs, number, faultBytes, recorded, recorder)) break;
  std::string body = recorded.Body + ShutdownLines(recorder);
  const RecordingStop &stopped = recorder.Stop;
  std::string where = CallName(stopped.Run, stopped.Call,
                               recorder.StopOrdinal ? recorder.StopEntry : std::string());
  body += StopLines(recorder, where);
  body += DelayLines(recorder);
  NoteFaults(faults, recorded.Count, recorder);
  Recording recording;
  recording.Runs = (int)recorded.Count;
  if (recorder.StopOrdinal != 0)
    recording.Partial = (recorder.Cut ? "the recording ends at " : "the runs stopped at ") + where +
                        ": " + stopped.Why + "; replayed, the sim stops answering at that call";
  recording.Text = Header(origin, recorder, recorded.Count);
  for (const std::string &note : recorder.Unplayable) recording.Text += NoteLine(note);
  recording.Text += body;
  recording.Unplayable = recorder.Unplayable;
  return recording;
}
