/*
 * Turns the records that zelcheck and its worker exchange into bytes and back, and wraps them in
 * messages. Each Fields overload hands a record's fields to whatever visitor it is given, so
 * Packer writes and Unpacker reads in the same order by construction. Pack and Unpack drive that
 * walk for a whole record, and AppendEvent puts the kind and length in front of the result. On the
 * reading side ReadStreamHeader must succeed first, because it sets the position from which
 * NextEvent cuts one message at a time; the unpacking function for that kind then opens the
 * message's bytes.
 */
#include "worker_events.h"

#include <string.h>

#include <type_traits>

// Fields travel without names or tags, so a reader built with another field order could misread
// them unnoticed. Any change to a Fields list or a field's form changes the layout this version
// stands for.
const char WorkerStreamHeader[] = "zelcheck worker events 2\n";

namespace {

// Packs the fields it is handed, in order: integers as 8 bytes, low byte
// first, texts and byte lists with their length before them.
// With Fixed set, into that buffer instead, without allocating (for a
// process whose heap may be damaged).
struct Packer {
  std::string Out;
  // Null sends the bytes to Out; otherwise Out stays empty and needs no heap.
  char *Fixed = nullptr;
  size_t FixedSize = 0, FixedAt = 0;
  // Stays set once a byte found no room. What the buffer then holds is a cut prefix that must not
  // be sent.
  bool Overflow = false;
  void Put(char c) {
    if (Fixed == nullptr) {
      Out += c;
    } else if (FixedAt < FixedSize) {
      Fixed[FixedAt++] = c;
    } else {
      Overflow = true;
    }
  }
  void PutBytes(const uint8_t *bytes, size_t size) {
    if (Fixed == nullptr) return (void)Out.append((const char *)bytes, size);
    // Goes byte by byte through Put so that each one is checked against the buffer's end.
    for (size_t i = 0; i < size; ++i) Put((char)bytes[i]);
  }
  // 258 (0x0102) goes out as 02 01 00 00 00 00 00 00, whatever the machine's own byte order.
  void Integer(uint64_t value) {
    for (int i = 0; i < 8; ++i) Put((char)(uint8_t)(value >> (8 * i)));
  }
  void operator()(bool &value) { Put(value ? '\1' : '\0'); }
  // Takes integers of any width; enums are not integral to the compiler and go through Kind. A
  // bool prefers the plain overload above and takes one byte, not eight.
  template <class Number, class = typename std::enable_if<std::is_integral<Number>::value>::type>
  void operator()(Number &value) {
    // Passing through int64_t extends the sign: an int of -1 becomes eight FF bytes, and
    // Unpacker's matching casts give -1 back.
    Integer((uint64_t)(int64_t)value);
  }
  void operator()(std::string &text) {
    Integer(text.size());
    PutBytes((const uint8_t *)text.data(), text.size());
  }
  void operator()(std::vector<uint8_t> &bytes) {
    Integer(bytes.size());
    PutBytes(bytes.data(), bytes.size());
  }
  template <class Enum>
  void Kind(Enum &value) {
    Integer((uint64_t)(int64_t)value);
  }
  template <class Item>
  void List(std::vector<Item> &items);
};

// Unpacks the same fields; a field that runs past the bytes, or a length
// larger than what is left, marks the whole as bad and reads zeros.
struct Unpacker {
  // A reference, not a copy: the bytes must outlive the Unpacker.
  const std::string &In;
  // Never passes In.size(), since each read checks what is left before moving it. The subtractions
  // In.size() - At rely on this, as they would wrap otherwise.
  size_t At = 0;
  bool Bad = false;
  explicit Unpacker(const std::string &in) : In(in) {}
  uint64_t Integer() {
    if (Bad || In.size() - At < 8) {
      Bad = true;
      return 0;
    }
    uint64_t value = 0;
    // The cast to uint8_t comes first because char may be signed: a byte of FF would otherwise
    // spread ones over the higher bytes.
    for (int i = 0; i < 8; ++i) value |= (uint64_t)(uint8_t)In[At + i] << (8 * i);
    At += 8;
    return value;
  }
  // A count of things of at least one byte each that are still to come.
  size_t Count() {
    uint64_t count = Integer();
    // With 10 bytes left, a count of 11 is refused before anything is allocated for it. After an
    // earlier failure Integer gives 0, so texts and lists come out empty.
    if (count > In.size() - At) {
      Bad = true;
      return 0;
    }
    return (size_t)count;
  }
  void operator()(bool &value) {
    // A byte above 1 is refused, not taken as true. On failure the value keeps what it had, which
    // is the record's default after Unpack's reset.
    if (Bad || At >= In.size() || (uint8_t)In[At] > 1) {
      Bad = true;
      return;
    }
    value = In[At++] != 0;
  }
  template <class Number, class = typename std::enable_if<std::is_integral<Number>::value>::type>
  void operator()(Number &value) {
    // Narrows to the field's own type without a range check; a field used as an index needs its
    // own check afterwards, as UnpackCall does for Entry.
    value = (Number)(int64_t)Integer();
  }
  void operator()(std::string &text) {
    size_t size = Count();
    text.assign(In, At, size);
    At += size;
  }
  void operator()(std::vector<uint8_t> &bytes) {
    size_t size = Count();
    bytes.assign(In.begin() + At, In.begin() + At + size);
    At += size;
  }
  template <class Enum>
  void Kind(Enum &value) {
    // The number is not compared with the enumerators, so the caller may get a value that has no
    // name.
    value = (Enum)(int)(int64_t)Integer();
  }
  template <class Item>
  void List(std::vector<Item> &items);
};

// Each record's fields, for both: the one list of what goes on the stream.
template <class V>
void Fields(V &v, NearMiss &miss) {
  v(miss.Name);
  v(miss.Reason);
}

template <class V>
void Fields(V &v, EntryBinding &entry) {
  v(entry.Name);
  v(entry.Found);
  v.List(entry.NearMisses);
  v(entry.LookedUp);
  v(entry.Unnamed);
  v(entry.Data);
  v(entry.DataSection);
}

template <class V>
void Fields(V &v, BindingFinding &finding) {
  v(finding.Kind);
  v(finding.EntryPoint);
  v(finding.Message);
}

template <class V>
void Fields(V &v, FolderLook &look) {
  v(look.Folder);
  v(look.Role);
  v(look.Holds);
  v(look.What);
}

template <class V>
void Fields(V &v, SearchFolder &folder) {
  v(folder.Path);
  v(folder.Role);
}

template <class V>
void Fields(V &v, ImportLook &look) {
  v(look.Name);
  v(look.Found);
  v(look.Where);
  v(look.InFolder);
  v(look.Depth);
  v(look.ImportedBy);
}

// Lets List, which calls Fields for each item, carry plain texts as well as records.
template <class V>
void Fields(V &v, std::string &text) {
  v(text);
}

template <class V>
void Fields(V &v, PeImage &image) {
  v(image.IsImage);
  v(image.NotImageWhy);
  v(image.Machine);
  v(image.Is64Bit);
  v(image.IsLibrary);
  v.List(image.Imports);
  v(image.ImportsCut);
  v(image.Unread);
}

template <class V>
void Fields(V &v, LoadDiagnosis &diagnosis) {
  v(diagnosis.Made);
  v(diagnosis.ByName);
  v.List(diagnosis.Folders);
  v(diagnosis.SkippedCopy);
  v(diagnosis.File);
  v(diagnosis.FileExists);
  v(diagnosis.ImageRead);
  // A nested record goes in place, with no length or marker of its own.
  Fields(v, diagnosis.Image);
  v.List(diagnosis.Imports);
  v.List(diagnosis.ImportFolders);
  v(diagnosis.LoadError);
  v(diagnosis.RaisedAtLoad);
  v(diagnosis.IsFolder);
}

template <class V>
void Fields(V &v, BindingReport &binding) {
  v(binding.Requested);
  v(binding.SafeSearch);
  v(binding.Loaded);
  v(binding.LoadedPath);
  v(binding.LoadError);
  v(binding.LoadErrorText);
  v.List(binding.Entries);
  Fields(v, binding.Diagnosis);
  v.List(binding.Findings);
}

template <class V>
void Fields(V &v, CallRecord &call) {
  v(call.Run);
  v(call.Number);
  v(call.Entry);
  // All MaxEntryArguments slots are sent, used or not, and no count goes with them. Both ends must
  // therefore be built with the same MaxEntryArguments.
  for (int i = 0; i < MaxEntryArguments; ++i) {
    v(call.Words[i]);
    v(call.Before[i]);
    v(call.After[i]);
    v(call.Written[i]);
  }
  v(call.Returned);
  v(call.Raised);
  v(call.Result);
  v(call.StackDifference);
  v(call.Microseconds);
}

template <class V>
void Fields(V &v, DriverException &raised) {
  v(raised.Happened);
  v.Kind(raised.Place);
  v(raised.Abort);
  v(raised.Code);
  v(raised.Address);
  v(raised.Module);
  v(raised.Offset);
  v(raised.Access);
  v(raised.AccessAddress);
  v(raised.CaughtFirst);
  Fields(v, raised.Call);
  v(raised.Message);
  v(raised.MisalignedBy);
}

template <class V>
void Fields(V &v, ContractFault &fault) {
  v(fault.Run);
  v(fault.Call);
  v(fault.EntryPoint);
  v.Kind(fault.Kind);
  v(fault.Subject);
  v(fault.Before);
  v(fault.After);
  v(fault.Message);
  v(fault.StoppedRun);
  v(fault.ArgumentBytes);
  v(fault.StackDifference);
  v(fault.FirstRun);
  v(fault.GrownRuns);
  v(fault.Growth);
  v.Kind(fault.When);
}

template <class V>
void Fields(V &v, ResourceSample &sample) {
  // Also a fixed number of entries without a count: a change of AllResourceKinds changes the
  // layout.
  for (int kind = 0; kind < AllResourceKinds; ++kind) {
    v(sample.Counted[kind]);
    v(sample.Value[kind]);
  }
}

template <class V>
void Fields(V &v, ResourceTrack &track) {
  v(track.Counted);
  v(track.Source);
  v(track.Runs);
  v(track.FirstRun);
  v(track.LastRun);
  v(track.BeforeFirst);
  v(track.AfterFirst);
  v(track.AfterLast);
  v(track.LaterRuns);
  v(track.GrewRuns);
  v(track.Growth);
  v(track.LastGrew);
}

template <class V>
void Fields(V &v, ResourceReport &report) {
  v(report.Taken);
  // No count is sent for the tracks or holders, so both sides must already have the same number of
  // them.
  for (ResourceTrack &track : report.Tracks) Fields(v, track);
  for (std::string &holders : report.Holders) v(holders);
}

template <class V>
void Fields(V &v, BoundEvent &event) {
  Fields(v, event.Binding);
  Fields(v, event.Raised);
  v(event.Microseconds);
  v(event.Guarded);
  v(event.PatternSeed);
  v.List(event.Findings);
}

template <class V>
void Fields(V &v, RunEndEvent &event) {
  v(event.Faulted);
  Fields(v, event.Raised);
  v.List(event.Findings);
  v(event.Microseconds);
  v(event.UnitAddress);
  Fields(v, event.Before);
  Fields(v, event.After);
  for (std::string &holders : event.Holders) v(holders);
}

template <class V>
void Fields(V &v, AnswerEvent &event) {
  v(event.Answered);
  v(event.InUse);
  v.List(event.Findings);
  Fields(v, event.Raised);
}

template <class V>
void Fields(V &v, BindCommand &command) {
  v(command.DriverPath);
  v(command.CheckContract);
  v(command.StartAddress);
  v(command.Seed);
  v(command.WatchImports);
  v(command.FailAllocation);
  v(command.FailLaterToo);
}

template <class V>
void Fields(V &v, ReleasedEvent &event) {
  Fields(v, event.Raised);
  v.List(event.Findings);
}

template <class V>
void Fields(V &v, RunCommand &command) {
  v(command.Run);
  v(command.Unit);
  v(command.Counting);
  v(command.Live);
}

template <class Item>
void Packer::List(std::vector<Item> &items) {
  Integer(items.size());
  for (Item &item : items) Fields(*this, item);
}

template <class Item>
void Unpacker::List(std::vector<Item> &items) {
  size_t count = Count();
  items.clear();
  // Items are added one by one, not sized from count at once, since an item can take far more
  // memory than the single byte Count assumes. The first bad field stops the loop and may leave a
  // half-filled last item.
  for (size_t i = 0; i < count && !Bad; ++i) {
    items.emplace_back();
    Fields(*this, items.back());
  }
}

template <class Record>
std::string Pack(const Record &record) {
  Packer packer;
  // Fields takes a changeable record because Unpacker writes through it; Packer only reads, so the
  // const_cast changes nothing.
  Fields(packer, const_cast<Record &>(record));
  return packer.Out;
}

// Unpacks record, which must take every byte.
template <class Record>
bool Unpack(const std::string &bytes, Record &record) {
  Unpacker unpacker(bytes);
  // Clears what an earlier use left, so a failed unpacking cannot mix old fields with new ones.
  record = Record();
  Fields(unpacker, record);
  // Bytes left over are refused too: they mean that the two sides disagree on the layout.
  return !unpacker.Bad && unpacker.At == bytes.size();
}

void PutLength(std::string &out, uint32_t length) {
  for (int i = 0; i < 4; ++i) out += (char)(uint8_t)(length >> (8 * i));
}

}  // namespace

// Kind 3 with 10 bytes of fields becomes 03 0A 00 00 00 and then the ten bytes, 15 in all. The
// size is not checked here, but NextEvent refuses more than MaxEventBytes.
void AppendEvent(std::string &stream, int kind, const std::string &bytes) {
  stream += (char)(uint8_t)kind;
  PutLength(stream, (uint32_t)bytes.size());
  stream += bytes;
}

std::string PackBound(const BoundEvent &event) { return Pack(event); }
bool UnpackBound(const std::string &bytes, BoundEvent &event) { return Unpack(bytes, event); }

// Serves a call's start as well as its end: the reader opens both with UnpackCall, so the list's
// count must be there even when it has no findings.
std::string PackCall(const CallRecord &call, const std::vector<ContractFault> &findings) {
  Packer packer;
  Fields(packer, const_cast<CallRecord &>(call));
  packer.List(const_cast<std::vector<ContractFault> &>(findings));
  return packer.Out;
}

bool UnpackCall(const std::string &bytes, CallRecord &call, std::vector<ContractFault> &findings) {
  Unpacker unpacker(bytes);
  call = CallRecord();
  Fields(unpacker, call);
  unpacker.List(findings);
  // Entry is later used as an index into the table of entry names, so one out of range fails here.
  return !unpacker.Bad && unpacker.At == bytes.size() && call.Entry >= 0 &&
         call.Entry < ZelEntryPointCount;
}

std::string PackRunEnd(const RunEndEvent &event) { return Pack(event); }
bool UnpackRunEnd(const std::string &bytes, RunEndEvent &event) { return Unpack(bytes, event); }
std::string PackAnswer(const AnswerEvent &event) { return Pack(event); }
bool UnpackAnswer(const std::string &bytes, AnswerEvent &event) { return Unpack(bytes, event); }

std::string PackException(const DriverException &raised) { return Pack(raised); }

bool UnpackException(const std::string &bytes, DriverException &raised) {
  // Checked wherever the exception was raised, so Call.Entry must be in range even when no call
  // was in flight.
  return Unpack(bytes, raised) && raised.Call.Entry >= 0 && raised.Call.Entry < ZelEntryPointCount;
}

size_t PackEventInto(int kind, const DriverException &raised, char *buffer, size_t size) {
  if (size < 5) return 0;
  Packer packer;
  // Leaves room for the kind and length, which are written last because the length is known only
  // once the fields are in.
  packer.Fixed = buffer + 5;
  packer.FixedSize = size - 5;
  Fields(packer, const_cast<DriverException &>(raised));
  // The buffer may already hold part of the fields, but no kind or length; the caller must go by
  // the 0.
  if (packer.Overflow) return 0;
  buffer[0] = (char)(uint8_t)kind;
  for (int i = 0; i < 4; ++i) buffer[1 + i] = (char)(uint8_t)(packer.FixedAt >> (8 * i));
  // 60 bytes of fields return 65, and the layout is the one AppendEvent makes, so NextEvent reads
  // both alike.
  return 5 + packer.FixedAt;
}

std::string PackResources(const ResourceReport &report) { return Pack(report); }

bool UnpackResources(const std::string &bytes, ResourceReport &report) {
  return Unpack(bytes, report);
}

std::string PackReleased(const ReleasedEvent &event) { return Pack(event); }
bool UnpackReleased(const std::string &bytes, ReleasedEvent &event) { return Unpack(bytes, event); }
std::string PackBind(const BindCommand &command) { return Pack(command); }
bool UnpackBind(const std::string &bytes, BindCommand &command) { return Unpack(bytes, command); }
std::string PackRun(const RunCommand &command) { return Pack(command); }
bool UnpackRun(const std::string &bytes, RunCommand &command) { return Unpack(bytes, command); }

StreamStatus ReadStreamHeader(const std::string &stream, size_t &at, std::string &why) {
  // Leaves out the text's closing zero, which is not sent.
  size_t size = sizeof WorkerStreamHeader - 1;
  // Compares as much as has come: a wrong first byte is refused at once, while an empty stream or
  // a right beginning asks for more.
  size_t have = stream.size() < size ? stream.size() : size;
  if (stream.compare(0, have, WorkerStreamHeader, have) != 0) {
    why = "it does not begin with the worker's header";
    return StreamMalformed;
  }
  if (have < size) return StreamNeedMore;
  at = size;
  return StreamEvent;
}

StreamStatus NextEvent(const std::string &stream, size_t &at, WorkerEvent &event,
                       std::string &why) {
  // Needs at to be within the stream, or the subtraction wraps.
  if (stream.size() - at < 5) return StreamNeedMore;
  int kind = (uint8_t)stream[at];
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= (uint32_t)(uint8_t)stream[at + 1 + i] << (8 * i);
  // Tests against the first and last kind of each direction, so a kind added after
  // EventLibraryFreed or CommandQuit is refused until this is changed. It does not tell which side
  // sent the message.
  bool known = (kind >= EventLoadStarted && kind <= EventLibraryFreed) ||
               (kind >= CommandBind && kind <= CommandQuit);
  if (!known) {
    why = "a message of unknown kind " + std::to_string(kind);
    return StreamMalformed;
  }
  // Comes before the wait for the bytes; otherwise a senseless length would keep the reader
  // gathering up to 4 GB.
  if (length > MaxEventBytes) {
    why = "a message of " + std::to_string(length) + " bytes, more than " +
          std::to_string((int)MaxEventBytes);
    return StreamMalformed;
  }
  // Nothing has been changed yet, so the caller can ask again from the same at once more has come.
  if (stream.size() - at - 5 < length) return StreamNeedMore;
  event.Kind = kind;
  event.Bytes.assign(stream, at + 5, length);
  at += 5 + length;
  return StreamEvent;
}
