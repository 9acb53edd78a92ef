// The worker's stream of events, fed to the supervisor's side as recorded
// streams: a healthy run rebuilt call by call, a hang, an exception told
// as the worker died, its death at each step, a cut and a garbled stream;
// and the records' fields through the stream and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_report.h"
#include "text_report.h"
#include "worker_events.h"
#include "worker_replay.h"

namespace {

std::vector<uint8_t> Int16Bytes(int value) {
  return {(uint8_t)(value & 0xFF), (uint8_t)((value >> 8) & 0xFF)};
}

// A call of entry with its pointer arguments holding values (one per
// argument, 16-bit, the rest of a buffer zero) before and, returned, after.
CallRecord Call(int run, int number, int entry, std::vector<int> before, std::vector<int> after) {
  CallRecord call;
  call.Run = run;
  call.Number = number;
  call.Entry = entry;
  const EntryArgumentList &arguments = EntryArguments[entry];
  for (int i = 0; i < arguments.Count; ++i) {
    int bytes = ArgumentPointeeBytes(arguments.Arguments[i].Kind);
    call.Words[i] = 0x1000u + 0x100u * (uint32_t)i;
    if (bytes == 0) continue;
    call.Before[i].assign(bytes, 0);
    std::vector<uint8_t> value = Int16Bytes(i < (int)before.size() ? before[i] : 0);
    std::copy(value.begin(), value.end(), call.Before[i].begin());
    if (after.empty()) continue;
    call.After[i].assign(bytes, 0);
    value = Int16Bytes(i < (int)after.size() ? after[i] : 0);
    std::copy(value.begin(), value.end(), call.After[i].begin());
  }
  call.Returned = !after.empty();
  return call;
}

CallRecord Connect(int run) { return Call(run, 1, Zel_ConnectIndex, {0xC800, -1}, {0xC800, 1}); }

// The stream a worker writes: the header, then each message.
struct Stream {
  std::string Bytes = WorkerStreamHeader;
  Stream &Started(const CallRecord &call) {
    AppendEvent(Bytes, EventCallStarted, PackCall(call, {}));
    return *this;
  }
  Stream &Ended(const CallRecord &call, const std::vector<ContractFault> &findings = {}) {
    AppendEvent(Bytes, EventCallEnded, PackCall(call, findings));
    return *this;
  }
  Stream &Line(const std::string &line) {
    AppendEvent(Bytes, EventLine, line);
    return *this;
  }
  Stream &Event(int kind, const std::string &fields = "") {
    AppendEvent(Bytes, kind, fields);
    return *this;
  }
};

// What the supervisor's side makes of a stream: each message taken in as
// it comes, until the stream has no whole message left or one is refused.
struct Heard {
  WorkerView View;
  std::vector<int> Kinds;
  StreamStatus Last = StreamNeedMore;
  std::string Why;
  bool Refused = false;
  bool Cut = false;  // bytes left over that make no whole message
};

Heard Hear(const std::string &stream, int run) {
  Heard heard;
  BeginViewRun(heard.View, run, nullptr);
  heard.View.Step = StepOther;
  size_t at = 0;
  if (ReadStreamHeader(stream, at, heard.Why) != StreamEvent) {
    heard.Refused = true;
    return heard;
  }
  for (;;) {
    WorkerEvent event;
    heard.Last = NextEvent(stream, at, event, heard.Why);
    if (heard.Last != StreamEvent) break;
    if (event.Kind == EventCallStarted && heard.View.Step != StepCall) heard.View.Step = StepCall;
    if (!ApplyWorkerEvent(heard.View, event, heard.Why)) {
      heard.Refused = true;
      return heard;
    }
    heard.Kinds.push_back(event.Kind);
  }
  heard.Refused = heard.Last == StreamMalformed;
  heard.Cut = heard.Last == StreamNeedMore && at < stream.size();
  return heard;
}

const char InitText[] = "Zel_Init(OnlineTable=[0 0 1*48] CardHandle=1) at C800";

TEST(WorkerStream, HealthyRunIsRebuiltCallByCallWithItsLinesAndFindings) {
  CallRecord connect = Connect(1);
  CallRecord init = Call(1, 2, Zel_InitIndex, {}, {});
  init.Before[0].assign(ArgumentPointeeBytes(KindOnlineTable), 1);
  CallRecord initEnded = init;
  initEnded.After[0] = init.Before[0];
  initEnded.After[1] = Int16Bytes(0);
  initEnded.After[2] = Int16Bytes(1);
  initEnded.Before[2] = Int16Bytes(1);
  initEnded.Returned = true;
  ContractFault note;
  note.Run = 1;
  note.Call = 2;
  note.Kind = ContractLengthenedCommand;
  note.Message = "a note";
  RunEndEvent end;
  end.UnitAddress = 3;
  Stream stream;
  stream.Started(connect).Ended(connect).Line("Searching...").Started(init)
      .Ended(initEnded, {note}).Line("Found ZEL Adaptor Card @C800")
      .Event(EventRunEnded, PackRunEnd(end));
  Heard heard = Hear(stream.Bytes, 1);
  ASSERT_FALSE(heard.Refused) << heard.Why;
  EXPECT_FALSE(heard.Cut);
  RunRecord record = ViewRunRecord(heard.View, false, DriverException());
  EXPECT_EQ((std::vector<std::string>{"Searching...", "Found ZEL Adaptor Card @C800"}),
            record.Lines);
  ASSERT_EQ(2u, record.Calls.size());
  EXPECT_TRUE(record.Calls[1].Returned);
  EXPECT_EQ(1, record.Calls[1].ValueAfter(ZelArgCardHandle));
  ASSERT_EQ(1u, record.Contract.size());
  EXPECT_EQ("a note", record.Contract[0].Message);
  ASSERT_EQ(1u, record.Search.Attempts.size());
  EXPECT_EQ(0xC800, record.Search.Attempts[0].Address);
  EXPECT_TRUE(record.Search.TableSeen);
  EXPECT_FALSE(heard.View.InCall);
  EXPECT_EQ(EventRunEnded, heard.Kinds.back());
}

// A stream that stops at a call's start: the supervisor names that call,
// its arguments and its card address, whether it hung or the process ended.
TEST(WorkerStream, StopInACallNamesTheCallForAHangAndForADeath) {
  CallRecord connect = Connect(1);
  CallRecord init = Call(1, 2, Zel_InitIndex, {0, 0, 1}, {});
  init.Before[0].assign(ArgumentPointeeBytes(KindOnlineTable), 0);
  init.Before[0][4] = 1;
  for (size_t i = 4; i < init.Before[0].size(); i += 2) init.Before[0][i] = 1;
  Stream stream;
  stream.Started(connect).Ended(connect).Started(init);
  Heard heard = Hear(stream.Bytes, 1);
  ASSERT_FALSE(heard.Refused) << heard.Why;
  ASSERT_TRUE(heard.View.InCall);
  HungCall hung = HangOf(heard.View, 2000);
  EXPECT_EQ(StepCall, hung.Step);
  EXPECT_EQ(std::string(InitText) + " has not returned after 2 s", hung.Message);
  WorkerEnd ended = WorkerEndOf(heard.View, "", true, 3);
  EXPECT_TRUE(ended.InCall);
  EXPECT_EQ(std::string("run 1, call 2, ") + InitText + " ended the process (exit code 3)",
            ended.Message);
  // An unhandled exception's code as the process's exit code is told in hex.
  EXPECT_EQ(std::string("run 1, call 2, ") + InitText +
                " ended the process (exit code 0xC0000005 (access violation))",
            WorkerEndOf(heard.View, "", true, 0xC0000005u).Message);
}

TEST(WorkerStream, DeathAtEachStepIsNamedByTheStep) {
  struct Row {
    std::vector<int> Events;  // after the header
    bool CallBefore;          // a call of the run made and ended first
    const char *Message;
  } rows[] = {
      {{EventLoadStarted}, false,
       "the driver's DllMain ended the process (exit code 4) as the library was loaded"},
      {{EventReleaseStarted}, false,
       "the driver's DllMain ended the process (exit code 4) as the library was released "
       "(FreeLibrary)"},
      {{}, true,
       "the driver ended the process (exit code 4) after run 1, call 1, "
       "Zel_Connect(CardAddress=C800) at C800 returned"},
      {{}, false, "the driver ended the process (exit code 4) outside any driver call"},
  };
  for (const Row &row : rows) {
    Stream stream;
    if (row.CallBefore) stream.Started(Connect(1)).Ended(Connect(1));
    for (int kind : row.Events) stream.Event(kind);
    Heard heard = Hear(stream.Bytes, 1);
    ASSERT_FALSE(heard.Refused) << heard.Why;
    WorkerEnd ended = WorkerEndOf(heard.View, "", true, 4);
    EXPECT_EQ(row.Message, ended.Message);
    EXPECT_FALSE(ended.InCall) << row.Message;
  }
  WorkerView released;
  released.Step = StepAfterRelease;
  EXPECT_EQ("the driver ended the process (exit code 4) after the library was released "
            "(FreeLibrary): a thread of the driver's was still running",
            WorkerEndOf(released, "", true, 4).Message);
  WorkerView loading;
  loading.Step = StepLoad;
  EXPECT_EQ(StepLoad, HangOf(loading, 1500).Step);
  EXPECT_EQ("the library's load (LoadLibrary, its DllMain at attach) has not finished after "
            "10 s",
            HangOf(loading, 1500).Message)
      << "the library's load and release are given 10 s at least";
  EXPECT_EQ("the library's load (LoadLibrary, its DllMain at attach) has not finished after "
            "30 s",
            HangOf(loading, 30000).Message);
}

TEST(WorkerStream, ExceptionToldAsTheWorkerDiedIsNamedAtTheCallOrAfterTheRelease) {
  DriverException told;
  told.Happened = true;
  told.Code = 0xC0000005u;
  told.Address = 0x7C901010u;
  told.Module = "ntdll.dll";
  told.Offset = 0x1010;
  told.Access = AccessWrite;
  told.AccessAddress = 0x10;
  std::string fields = PackException(told);
  DriverException back;
  ASSERT_TRUE(UnpackException(fields, back));
  Stream stream;
  stream.Started(Connect(1)).Event(EventCrashed, fields);
  Heard heard = Hear(stream.Bytes, 1);
  ASSERT_FALSE(heard.Refused) << heard.Why;
  DriverException raised = CrashOf(heard.View, back);
  EXPECT_EQ(ExceptionInCall, raised.Place);
  EXPECT_EQ("run 1, call 1, Zel_Connect(CardAddress=C800) at C800 raised exception 0xC0000005 "
            "(access violation) at ntdll.dll+0x1010, writing address 0x00000010",
            raised.Message);
  WorkerView released;
  released.Step = StepAfterRelease;
  raised = CrashOf(released, back);
  EXPECT_EQ(ExceptionAfterRelease, raised.Place);
  EXPECT_NE(std::string::npos, raised.Message.find("after the library was released"));
}

// The crash message is built without the heap; it is the same message.
TEST(WorkerStream, CrashPackedIntoAFixedBufferIsTheSameMessage) {
  DriverException told;
  told.Happened = true;
  told.Code = 0xC00000FDu;
  told.Module = "ZELDRVR.DLL";
  std::string message;
  AppendEvent(message, EventCrashed, PackException(told));
  char buffer[2048];
  size_t size = PackEventInto(EventCrashed, told, buffer, sizeof buffer);
  EXPECT_EQ(message, std::string(buffer, size));
  EXPECT_EQ(0u, PackEventInto(EventCrashed, told, buffer, 20));  // does not fit
}

TEST(WorkerStream, CutAndGarbledStreamsAreTheWorkersEndNeverAMessage) {
  Stream whole;
  whole.Started(Connect(1)).Ended(Connect(1));
  // Cut anywhere inside its last message: no message, and bytes left over.
  for (size_t cut = 1; cut < whole.Bytes.size() - (whole.Bytes.find('\n') + 1); cut += 37) {
    Heard heard = Hear(whole.Bytes.substr(0, whole.Bytes.size() - cut), 1);
    EXPECT_FALSE(heard.Refused) << cut;
    EXPECT_TRUE(heard.Cut) << cut;
  }
  struct Row {
    std::string Stream;
    const char *Why;
  } rows[] = {
      {"zelcheck worker events 1\n", "does not begin with the worker's header"},
      {std::string(WorkerStreamHeader) + '\x7F' + std::string(4, '\0'), "unknown kind 127"},
      {std::string(WorkerStreamHeader) + '\x04' + "\xFF\xFF\xFF\x7F", "more than"},
      {Stream().Ended(Connect(1)).Bytes, "not the end of the call in flight"},
      {Stream().Started(Connect(1)).Started(Connect(1)).Bytes, "does not follow"},
      {Stream().Event(EventCallStarted, "\x01\x02").Bytes, "does not follow"},
      {Stream().Started(Connect(1)).Line("a line in a call").Bytes, "outside a run"},
  };
  for (const Row &row : rows) {
    Heard heard = Hear(row.Stream, 1);
    EXPECT_TRUE(heard.Refused) << row.Why;
    EXPECT_NE(std::string::npos, heard.Why.find(row.Why)) << heard.Why;
  }
}

TEST(WorkerStream, RecordsComeBackAsTheyWentOut) {
  BoundEvent bound;
  bound.Binding.Requested = "ZELDRVR.DLL";
  bound.Binding.Loaded = false;
  bound.Binding.LoadError = 126;
  bound.Binding.Diagnosis.Made = true;
  bound.Binding.Diagnosis.Image.Imports = {"ZELHWIO.DLL", "KERNEL32.dll"};
  ImportLook look;
  look.Name = "ZELHWIO.DLL";
  look.Where = "nowhere";
  bound.Binding.Diagnosis.Imports.push_back(look);
  EntryBinding entry;
  entry.Name = "Zel_Init";
  entry.NearMisses.push_back({"zel_init", "letter case"});
  bound.Binding.Entries.push_back(entry);
  bound.Microseconds = 1234567;
  BoundEvent back;
  ASSERT_TRUE(UnpackBound(PackBound(bound), back));
  EXPECT_EQ(PackBound(bound), PackBound(back));
  EXPECT_EQ(bound.Binding.Diagnosis.Image.Imports, back.Binding.Diagnosis.Image.Imports);
  EXPECT_EQ("letter case", back.Binding.Entries[0].NearMisses[0].Reason);

  RunEndEvent end;
  end.Faulted = true;
  end.Raised.Happened = true;
  end.Raised.Call = Connect(2);
  end.Before.Counted[ResourceHandles] = true;
  end.Before.Value[ResourceHandles] = -5;
  end.After.Value[ResourcePrivateBytes] = 1LL << 40;
  ContractFault growth;
  growth.Kind = ContractResourceGrowth;
  growth.Growth = -(1LL << 35);
  end.Findings.push_back(growth);
  RunEndEvent endBack;
  ASSERT_TRUE(UnpackRunEnd(PackRunEnd(end), endBack));
  EXPECT_EQ(PackRunEnd(end), PackRunEnd(endBack));
  EXPECT_EQ(-5, endBack.Before.Value[ResourceHandles]);
  EXPECT_EQ(1LL << 40, endBack.After.Value[ResourcePrivateBytes]);
  EXPECT_EQ(-(1LL << 35), endBack.Findings[0].Growth);
  EXPECT_EQ(0xC800, endBack.Raised.Call.ValueAfter(ZelArgCardAddress) & 0xFFFF);

  // Fields cut short, or with bytes left over, are refused.
  std::string fields = PackRunEnd(end);
  EXPECT_FALSE(UnpackRunEnd(fields.substr(0, fields.size() - 1), endBack));
  EXPECT_FALSE(UnpackRunEnd(fields + "x", endBack));
  // A length far past the fields is refused without being allocated.
  std::string huge(8, '\xFF');
  BindCommand command;
  EXPECT_FALSE(UnpackBind(huge, command));
}

// What the text report says of a worker that ended in run 1's call: the
// run's note and the result, with the exit code of its own.
TEST(WorkerStream, TextReportOfAnEndedWorkerHasItsResult) {
  CheckReport report;
  report.Binding.Loaded = true;
  report.Ended.Happened = true;
  report.Ended.InCall = true;
  report.Ended.HasCall = true;
  report.Ended.Call = Connect(1);
  report.Ended.Message = "run 1, call 1, Zel_Connect(CardAddress=C800) at C800 ended the process";
  report.RunsDone = 1;
  report.ExitCode = DecideExitCode(report);
  EXPECT_EQ(ExitProcessEnded, report.ExitCode);
  EXPECT_EQ("(run stopped: Zel_Connect ended the process)\n", StoppedRunNote(report));
  std::string closing = ClosingSections(report);
  EXPECT_NE(std::string::npos,
            closing.find("== result\n  " + report.Ended.Message + "\n"));
  EXPECT_NE(std::string::npos,
            closing.find("  exit 9: the driver ended the process that ran it\n"));
  // Ending the process comes before every other outcome of the driver's.
  EXPECT_EQ(ExitProcessEnded,
            GravestExitCode((1u << ExitDriverException) | (1u << ExitProcessEnded)));
}

}  // namespace
