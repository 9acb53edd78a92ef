// The recorder, from hand-made call records (the pointees' bytes before and
// after each call; on the host the argument words are not pointers): what
// it writes must read back, through the sim's own scenario reader, as a
// card that answers every call as recorded.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "scenario.h"
#include "scenario_recorder.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The bytes are copied in the host's own order, so on a little-endian host 0xC800 is held as 00
// C8. The argument is signed, hence the casts where card addresses are passed.
Bytes Int16(int16_t value) {
  Bytes bytes(2);
  memcpy(bytes.data(), &value, 2);
  return bytes;
}

// Two bytes to an entry with nothing added: the 50 entries of a unit table make 100 bytes, the 20
// signals 40.
Bytes Table(const std::vector<int16_t> &entries) {
  Bytes bytes(entries.size() * 2);
  memcpy(bytes.data(), entries.data(), bytes.size());
  return bytes;
}

// The text must not be longer than size, because all of it is copied whatever size says. A text of
// exactly size bytes gets no zero after it, which Text("ABCDEFGHIJKLM", 13) relies on below.
Bytes Text(const std::string &text, size_t size = 80) {
  Bytes bytes(size, 0);
  memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

// Readings are given as bit patterns, not as float values, so that a NaN such as 0x7FC00000 goes
// in and is compared bit for bit; a NaN compared as a float equals nothing.
Bytes Floats(const std::vector<uint32_t> &bits) {
  Bytes bytes(bits.size() * 4);
  memcpy(bytes.data(), bits.data(), bytes.size());
  return bytes;
}

// One call: every argument's pointee before and after (empty for a value).
CallRecord Call(int entry, const std::vector<Bytes> &before, const std::vector<Bytes> &after,
                int64_t microseconds = 100, uint32_t result = 0) {
  CallRecord call;
  call.Entry = entry;
  // The loop is bounded by before alone, so after must have at least as many entries. A call that
  // did not return is built with empty entries in after, and its Returned flag is cleared by the
  // test.
  for (size_t i = 0; i < before.size(); ++i) {
    call.Before[i] = before[i];
    call.After[i] = after[i];
  }
  call.Returned = true;
  call.Result = result;
  call.Microseconds = microseconds;
  return call;
}

std::vector<int16_t> AllOnes() { return std::vector<int16_t>(50, 1); }

// Units count from 1 and table entries from 0, so units {1, 2} zero entries 0 and 1. The table is
// taken by value and the caller's stays as it was; a unit must lie between 1 and the table's size.
std::vector<int16_t> Cleared(std::vector<int16_t> table, std::vector<int> units) {
  for (int unit : units) table[unit - 1] = 0;
  return table;
}

// A whole run of the program's sequence: a card that fails at C800 with
// init status 3 and is found at C900 (units 1 and 2 cleared), then the
// unit calls with the given answers.
struct RunAnswers {
  // The defaults make a Zel_Tx that succeeds and changes nothing: the command comes back as
  // passed, and 11 is its length in characters. A test alters only the fields it is about.
  int16_t TxStatus = 0;
  std::string CommandAfter = "RE;SE;ST;TR";
  int16_t LengthAfter = 11;
  Bytes StringAfter = Text("ABC");
  uint32_t Channel1 = 0x3FC00000;  // 1.5
  int64_t NumericMicroseconds = 100;
};

// The order of the calls is relied on by position: tests change run[5] (Zel_Tx) and run[8]
// (Zel_String) and cut runs after call 5 (the second Zel_Init) or call 8 (the first Zel_Test). A
// call put in or moved here shifts those indexes and the call numbers in the expected messages.
std::vector<CallRecord> ProgramRun(const RunAnswers &a) {
  Bytes ones = Table(AllOnes()), unit3 = Table(Cleared(AllOnes(), {1, 2}));
  Bytes zeros20 = Floats(std::vector<uint32_t>(20, 0)), signals = Table(std::vector<int16_t>(20, 0));
  std::vector<uint32_t> readings(20, 0);
  readings[0] = a.Channel1;
  std::vector<CallRecord> calls = {
      Call(Zel_ConnectIndex, {Int16((int16_t)0xC800), Int16(-1)},
           {Int16((int16_t)0xC800), Int16(1)}),
      Call(Zel_InitIndex, {ones, Int16(0), Int16(1)}, {ones, Int16(3), Int16(1)}),
      Call(Zel_DisconnectIndex, {Int16(1)}, {Int16(1)}),
      Call(Zel_ConnectIndex, {Int16((int16_t)0xC900), Int16(1)},
           {Int16((int16_t)0xC900), Int16(2)}),
      Call(Zel_InitIndex, {ones, Int16(3), Int16(2)}, {unit3, Int16(0), Int16(2)}),
      Call(Zel_TxIndex, {Int16(3), Text("RE;SE;ST;TR"), Int16(1), Int16(11), Int16(2)},
           {Int16(3), Text(a.CommandAfter), Int16(a.TxStatus), Int16(a.LengthAfter), Int16(2)})};
  // With any status but 0 the run ends after its sixth call, so it holds no Zel_Numeric and adds
  // no readings and no call time to the recording.
  if (a.TxStatus != 0) return calls;
  // The delay is passed by value, so its pointee is empty and the number goes into the argument
  // word itself. The 300.4 ms the call took must still read back as a pause of 300.
  CallRecord delay = Call(Zel_DLLDelayIndex, {Bytes()}, {Bytes()}, 300400);
  delay.Words[0] = 300;
  calls.push_back(delay);
  calls.push_back(Call(Zel_TestIndex, {Int16(3), Int16(3), Int16(0), Int16(2)},
                       {Int16(3), Int16(3), Int16(1), Int16(2)}));
  calls.push_back(Call(Zel_StringIndex,
                       {Int16(3), Int16(3), Text(""), Int16(13), Int16(1), Int16(2)},
                       {Int16(3), Int16(3), a.StringAfter, Int16(13), Int16(1), Int16(2)}));
  calls.push_back(Call(Zel_TestIndex, {Int16(3), Int16(0), Int16(1), Int16(2)},
                       {Int16(3), Int16(0), Int16(1), Int16(2)}));
  calls.push_back(Call(Zel_NumericIndex,
                       {Int16(3), Int16(0), Int16(20), Int16(1), zeros20, signals, Int16(2)},
                       {Int16(3), Int16(0), Int16(20), Int16(1), Floats(readings), signals,
                        Int16(2)},
                       a.NumericMicroseconds));
  calls.push_back(Call(Zel_PowerOffIndex, {Int16(2)}, {Int16(2)}));
  calls.push_back(Call(Zel_DisconnectIndex, {Int16(2)}, {Int16(2)}));
  Bytes stale = Text("1.5");
  Bytes version = stale;
  // Spelled as single bytes because in a string literal the escape \xE9 would take the following 1
  // as a further hex digit. The four bytes cover the whole of "1.5" and its zero, so nothing of
  // the old text shows through.
  const uint8_t high[] = {'V', 0xE9, '1', 0};
  memcpy(version.data(), high, sizeof high);
  calls.push_back(Call(Zel_DLLVersionIndex, {stale}, {version}));
  return calls;
}

// Every value is fixed, so the recording's opening lines can be compared word for word.
RecordingOrigin Origin() {
  RecordingOrigin origin;
  origin.RecordedAt = "2026-12-18 13:00:00 UTC";
  origin.LibraryPath = "C:\\ZEL\\ZELDRVR.DLL";
  origin.LibraryBytes = 12345;
  origin.CheckerVersion = "9.9.9";
  origin.StartAddress = "C800";
  return origin;
}

// Uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed parse the caller therefore goes on with whatever the scenario holds, and the
// message shows the whole recording.
SimScenario ReadBack(const Recording &recording) {
  SimScenario scenario;
  std::string error;
  EXPECT_TRUE(ParseScenario(recording.Text, "recorded.scn", scenario, error))
      << error << "\n" << recording.Text;
  return scenario;
}

TEST(ScenarioRecorder, OneRunReadsBackAsTheCardThatAnswered) {
  Recording recording = RecordScenario({ProgramRun(RunAnswers())}, Origin());
  SimScenario s = ReadBack(recording);
  EXPECT_TRUE(recording.Unplayable.empty());
  EXPECT_TRUE(s.ConnectFailsEverywhere) << "an address not tried must not connect";
  ASSERT_EQ(2u, s.Addresses.size());
  const SimAddressAnswer &first = s.Addresses[0xC800], &card = s.Addresses[0xC900];
  EXPECT_EQ(1, *first.Handle);
  EXPECT_EQ(3, *first.InitStatus);
  // The first Zel_Init got a table of ones back unchanged, hence untouched. The second got entries
  // 0 and 1 back as zero, hence the clear mode naming units 1 and 2.
  EXPECT_EQ(SimOnlineUntouched, first.Online->Mode);
  EXPECT_EQ(2, *card.Handle);
  EXPECT_EQ(0, *card.InitStatus);
  EXPECT_EQ(SimOnlineClear, card.Online->Mode);
  EXPECT_EQ((std::vector<int>{1, 2}), card.Online->Units);
  EXPECT_FALSE(s.TxCommand) << "a command left as it was is not written";
  EXPECT_FALSE(s.TxLength);
  EXPECT_EQ((Bytes{'A', 'B', 'C', 0}), s.StringBytes) << "written up to the zero after it";
  EXPECT_EQ((Bytes{'V', 0xE9, '1', 0}), s.VersionBytes) << "high bytes kept exactly";
  ASSERT_EQ(1u, s.NumericSets.size());
  EXPECT_EQ(0x3FC00000u, s.NumericSets[0].ValueBits[0]);
  EXPECT_EQ(300, s.DelayMs) << "Zel_DLLDelay's time is the sim's pause";
  EXPECT_TRUE(s.RunCards.empty());
}

TEST(ScenarioRecorder, OpensWithWhereAndWhenAndListsEveryCall) {
  std::string text = RecordScenario({ProgramRun(RunAnswers())}, Origin()).Text;
  // The arguments are shown as they went in: CardHandle is -1 although that Zel_Connect answered
  // 1. Zel_String's and Zel_DLLVersion's text buffers are left out of their lines. The version's
  // byte 0xE9 is written as an escape, so "V\xE91" is three characters: V, the byte and 1.
  const char *expected[] = {
      "# recorded 2026-12-18 13:00:00 UTC by zelcheck 9.9.9\n",
      "# library C:\\ZEL\\ZELDRVR.DLL, 12345 bytes, version \"V\\xE91\"\n",
      "# 1 run, card search from C800\n",
      "# call Zel_Connect CardAddress=C800 CardHandle=-1\n",
      "# call Zel_Tx UnitAddress=3 Command=\"RE;SE;ST;TR\" UnitStatus=1 Length=11 CardHandle=2\n",
      "# call Zel_DLLDelay Delay=300\n",
      "# call Zel_String UnitAddress=3 Stream=3 Length=13 UnitStatus=1 CardHandle=2\n",
      "# call Zel_DLLVersion\n"};
  // Each line is looked for anywhere in the text; their order is not checked here.
  for (const char *line : expected) EXPECT_NE(std::string::npos, text.find(line)) << line << text;
  EXPECT_EQ(0u, text.find("# A recording")) << "the file begins with its comment lines";
}

// Rows: what run 2 and run 3 answer differently, and what the later
// runs' cards must then say.
TEST(ScenarioRecorder, LaterRunsSayWhatChanged) {
  RunAnswers lengthened;
  lengthened.CommandAfter = "RE;SE;ST;TR!";
  lengthened.LengthAfter = 12;
  lengthened.Channel1 = 0x7FC00000;
  lengthened.NumericMicroseconds = 40100;
  RunAnswers failing;
  failing.TxStatus = 5;
  // Runs 1 and 4 answer alike, with two different runs between them, so run 4's card has to undo
  // what runs 2 and 3 changed.
  std::vector<std::vector<CallRecord>> runs = {ProgramRun(RunAnswers()), ProgramRun(lengthened),
                                               ProgramRun(failing), ProgramRun(RunAnswers())};
  SimScenario s = ReadBack(RecordScenario(runs, Origin()));
  // Run 1 is the scenario's own card and gets no entry here. RunCards goes in step with
  // RunNumbers, so index 0 is run 2.
  ASSERT_EQ((std::vector<int>{2, 3, 4}), s.RunNumbers);
  const SimScenario &two = s.RunCards[0], &three = s.RunCards[1], &four = s.RunCards[2];
  // Thirteen bytes: the twelve characters of the lengthened command and the zero after them.
  EXPECT_EQ(Text("RE;SE;ST;TR!", 13), *two.TxCommand);
  EXPECT_EQ(12, *two.TxLength);
  EXPECT_EQ(5, three.TxStatus);
  // A command that is present but empty is not the same as an absent one. The first test expects
  // no command at all, while here, after run 2 wrote one, the key must be there and hold nothing.
  EXPECT_TRUE(three.TxCommand && three.TxCommand->empty())
      << "run 3 leaves the command alone again: it writes nothing";
  EXPECT_FALSE(three.TxLength) << "and leaves the length alone";
  EXPECT_EQ(0, four.TxStatus);
  ASSERT_EQ(3u, s.NumericSets.size()) << "by call: runs 1, 2, then run 4 back to 1.5";
  EXPECT_EQ(0x7FC00000u, s.NumericSets[1].ValueBits[0]) << "NaN by its bit pattern";
  EXPECT_EQ(0x3FC00000u, s.NumericSets[2].ValueBits[0]);
  // Run 3 ended before Zel_Numeric, so three calls count: (100 + 40100 + 100) / 3 is about 13433
  // microseconds, which is 13 ms.
  EXPECT_EQ(13, s.EntryDelayMs[Zel_NumericIndex]) << "mean of 0.1, 40.1, 0.1 ms, rounded";
}

TEST(ScenarioRecorder, SaysWhatTheSimCannotAnswerAlike) {
  std::vector<CallRecord> run = ProgramRun(RunAnswers());
  // Argument 0 went in as unit 3 and comes out as 9.
  run[5].After[0] = Int16(9);  // Zel_Tx changed the unit address it only reads
  CallRecord hung = Call(Zel_TestIndex, {Int16(3), Int16(3), Int16(0), Int16(2)},
                         {Bytes(), Bytes(), Bytes(), Bytes()});
  hung.Returned = false;
  // The note must name the call by this number and not by its place in the list, where it is the
  // fifteenth.
  hung.Number = 12;
  run.push_back(hung);
  Recording recording = RecordScenario({run}, Origin());
  ASSERT_EQ(2u, recording.Unplayable.size()) << recording.Text;
  EXPECT_NE(std::string::npos, recording.Unplayable[0].find("changed UnitAddress"));
  EXPECT_NE(std::string::npos, recording.Unplayable[1].find("did not return"));
  EXPECT_NE(std::string::npos, recording.Text.find("# not replayed: run 1, call 12 (Zel_Test)"));
  // The result is not needed: the call checks that a recording with notes in it still parses.
  ReadBack(recording);
}

// Guarded memory tells how many bytes the driver wrote: a zero it wrote
// over the program's zero is recorded, one it did not write is not.
TEST(ScenarioRecorder, TextsAsManyBytesAsTheDriverWrote) {
  std::vector<CallRecord> run = ProgramRun(RunAnswers());
  // These are references into run, so nothing may be added to it while they are in use.
  // RecordScenario gets a fresh copy of run each time, which is how the later change to
  // version.Written reaches the second recording.
  CallRecord &text = run[8], &version = run.back();
  ASSERT_EQ(Zel_StringIndex, text.Entry);
  ASSERT_EQ(Zel_DLLVersionIndex, version.Entry);
  text.After[2] = Text("ABCDEFGHIJKLM");
  text.Written[2] = 13;  // thirteen letters, no zero: the program's zero follows
  // With zeros before and zeros after, comparing the bytes cannot show whether the driver wrote
  // them. Only Written tells the two recordings below apart: 5 gives "V1" and three zeros, 2 gives
  // the two letters alone.
  version.Before[0] = Text("");
  version.After[0] = Text("V1");
  version.Written[0] = 5;  // "V1" and three zeros
  SimScenario s = ReadBack(RecordScenario({run}, Origin()));
  EXPECT_EQ(Text("ABCDEFGHIJKLM", 13), s.StringBytes);
  EXPECT_EQ(Text("V1", 5), s.VersionBytes);
  version.Written[0] = 2;  // "V1" alone: its zero was the program's
  s = ReadBack(RecordScenario({run}, Origin()));
  EXPECT_EQ(Text("V1", 2), s.VersionBytes);
}

// The calls of run, numbered from 1, cut after call last (0: all).
std::vector<CallRecord> Numbered(std::vector<CallRecord> calls, int run, size_t last = 0) {
  // Resizing also lengthens, so a last beyond the run's end would add blank calls; 5 and 8 are
  // within the 14 calls of a full run.
  if (last != 0) calls.resize(last);
  for (size_t i = 0; i < calls.size(); ++i) {
    calls[i].Run = run;
    calls[i].Number = (int)i + 1;
  }
  return calls;
}

// The flag picks the kind as well: a fault that stopped the run is a calling-convention fault, one
// that did not is a changed register.
ContractFault Fault(int run, int call, const char *entry, const char *message, bool stopped) {
  ContractFault fault;
  fault.Run = run;
  fault.Call = call;
  fault.EntryPoint = entry;
  fault.Kind = stopped ? ContractConvention : ContractRegister;
  fault.Message = message;
  fault.StoppedRun = stopped;
  return fault;
}

// Stop gives the run, the call, the reason and a flag that is true in the rows where the call
// hung. Where it is false, a note saying that the sim hangs there instead is expected among
// Unplayable.
struct StopCase {
  std::vector<std::vector<CallRecord>> Runs;
  RecordingStop Stop;
  std::vector<ContractFault> Faults;
  int HangEntry;  // -1: none
  // Counts the calls of HangEntry alone, from 1 and across all runs.
  int HangCall;
  std::vector<std::string> Unplayable;
  const char *Partial;
  const char *Reason;
};

// Runs that stopped at a call are recorded up to it, and the sim is made
// to stop answering there; what it cannot do alike is said.
TEST(ScenarioRecorder, StoppedRunsEndWhereTheyStopped) {
  std::vector<CallRecord> full = Numbered(ProgramRun(RunAnswers()), 1);
  std::vector<CallRecord> hungInit = Numbered(ProgramRun(RunAnswers()), 1, 5);
  hungInit.back().Returned = false;
  CallRecord shutdown = Call(Zel_CardInUseIndex, {}, {}, 100, 0);
  // Run 0 marks the question as belonging to no run, although the record is stored at the end of
  // the last run's calls. The stop {0, 1} in the table refers to it by the same numbers.
  shutdown.Run = 0;
  shutdown.Number = 1;
  shutdown.Returned = false;
  std::vector<CallRecord> fullThenShutdown = full;
  fullThenShutdown.push_back(shutdown);
  const char *cdecl = "Zel_Test was passed 16 bytes of arguments and removed 0 bytes";
  // The hang counts follow from ProgramRun's order. Zel_Init is calls 2 and 5, so a stop at call 5
  // is its second. Zel_Test is calls 8 and 10, so run 1 makes two of them and call 8 of run 2 is
  // the third.
  const StopCase cases[] = {
      {{hungInit}, {1, 5, "it had not returned after 2 s", true}, {}, Zel_InitIndex, 2, {},
       "the runs stopped at run 1, call 5 (Zel_Init): it had not returned after 2 s; "
       "replayed, the sim stops answering at that call",
       "a hang: replayed alike, the second Zel_Init"},
      {{full, Numbered(ProgramRun(RunAnswers()), 2, 8)},
       {2, 8, "a contract fault stopped the run there", false},
       {Fault(2, 8, "Zel_Test", cdecl, true)}, Zel_TestIndex, 3,
       {"run 2, call 8 (Zel_Test): a contract fault stopped the run there; the sim hangs there "
        "instead",
        std::string("run 2, call 8 (Zel_Test): the contract fault \"") + cdecl +
            "\"; the sim keeps the contract"},
       "the runs stopped at run 2, call 8 (Zel_Test): a contract fault stopped the run there; "
       "replayed, the sim stops answering at that call",
       "a fault that stopped run 2: the third Zel_Test counted over both runs"},
      {{fullThenShutdown}, {0, 1, "it had not returned after 2 s", true}, {}, Zel_CardInUseIndex, 1, {},
       "the runs stopped at the shutdown question (Zel_CardInUse): it had not returned after 2 s; "
       "replayed, the sim stops answering at that call",
       "the shutdown question hung"},
      {{full}, {}, {Fault(1, 11, "Zel_Numeric", "Zel_Numeric changed EBX", false)}, -1, 0,
       {"run 1, call 11 (Zel_Numeric): the contract fault \"Zel_Numeric changed EBX\"; the sim "
        "keeps the contract"},
       "", "a fault that did not stop the run: said, the run whole"},
  };
  for (const StopCase &c : cases) {
    Recording recording = RecordScenario(c.Runs, Origin(), c.Stop, c.Faults);
    SimScenario s = ReadBack(recording);
    EXPECT_EQ(c.HangEntry, s.HangEntry) << c.Reason << "\n" << recording.Text;
    EXPECT_EQ(c.HangCall, s.HangCall) << c.Reason;
    EXPECT_EQ(c.Unplayable, recording.Unplayable) << c.Reason;
    EXPECT_EQ(c.Partial, recording.Partial) << c.Reason;
    // Each note must also stand in the recording itself as a comment line, so the file alone tells
    // what will not be replayed.
    for (const std::string &note : c.Unplayable)
      EXPECT_NE(std::string::npos, recording.Text.find("# not replayed: " + note + "\n"))
          << c.Reason;
  }
}

// Runs of two calls: Zel_Tx with the given status, Zel_Numeric with the
// given first reading; the number of runs is the sim's run limit plus
// extra.
std::vector<std::vector<CallRecord>> ShortRuns(int extra, int16_t (*status)(int run),
                                                uint32_t (*reading)(int run)) {
  std::vector<std::vector<CallRecord>> runs;
  Bytes signals = Table(std::vector<int16_t>(20, 0));
  // Runs count from 1, so the first run past the limit is SimMaxRuns + 1, or 10001 with the limit
  // of 10000 that the notes below spell out.
  for (int run = 1; run <= SimMaxRuns + extra; ++run) {
    std::vector<uint32_t> readings(20, 0);
    readings[0] = reading(run);
    runs.push_back(Numbered(
        {Call(Zel_TxIndex, {Int16(3), Text("RE"), Int16(1), Int16(2), Int16(2)},
              {Int16(3), Text("RE"), Int16(status(run)), Int16(2), Int16(2)}),
         Call(Zel_NumericIndex,
              {Int16(3), Int16(0), Int16(20), Int16(1), Floats(readings), signals, Int16(2)},
              {Int16(3), Int16(0), Int16(20), Int16(1), Floats(readings), signals, Int16(2)})},
        run));
  }
  return runs;
}

int16_t StatusZero(int) { return 0; }
// Only runs past the limit answer 5, so the first run that needs a key of its own is one the sim
// has no room for.
int16_t StatusFiveLast(int run) { return run > SimMaxRuns ? 5 : 0; }
uint32_t SameReading(int) { return 0x3FC00000; }
// Adding the run number to the bit pattern gives each run a reading of its own: 0x3F800001 for run
// 1, 0x3F800002 for run 2. No two runs can share a set.
uint32_t ReadingOfRun(int run) { return 0x3F800000 + (uint32_t)run; }

struct LimitCase {
  std::vector<std::vector<CallRecord>> Runs;
  int RecordedRuns;
  int HangEntry;  // -1: none
  int HangCall;
  const char *Note;     // "": none
  const char *Partial;  // "": whole
  const char *Reason;
};

// What the sim cannot read is never written: the recording ends before the
// first run whose keys pass the sim's limits, and the sim stops answering
// at that run's first call; runs past the limit that need no key of their
// own are kept.
TEST(ScenarioRecorder, WritesOnlyWhatTheSimReads) {
  // Every run makes one Zel_Tx, as its first call, so stopping at the start of run 10001 means
  // hanging at the 10001st Zel_Tx. In the first row the limit is met at Zel_Numeric, the run's
  // second call, yet the whole run is dropped.
  const LimitCase cases[] = {
      {ShortRuns(2, StatusZero, ReadingOfRun), SimMaxRuns, Zel_TxIndex, SimMaxRuns + 1,
       "run 10001, call 1 (Zel_Tx): the sim reads at most 10000 sets of readings (values.N, "
       "signals.N): runs 10001 to 10002 are not recorded; the sim hangs there instead",
       "the recording ends at run 10001, call 1 (Zel_Tx): the sim reads at most 10000 sets of "
       "readings (values.N, signals.N); replayed, the sim stops answering at that call",
       "readings that change every run: set 10001 is past the sim's last"},
      {ShortRuns(1, StatusFiveLast, SameReading), SimMaxRuns, Zel_TxIndex, SimMaxRuns + 1,
       "run 10001, call 1 (Zel_Tx): the sim reads the answers of at most 10000 runs "
       "(run.N.KEY): run 10001 is not recorded; the sim hangs there instead",
       "the recording ends at run 10001, call 1 (Zel_Tx): the sim reads the answers of at most "
       "10000 runs (run.N.KEY); replayed, the sim stops answering at that call",
       "run 10001 answers otherwise: run.10001.tx_status is past the sim's last run"},
      {ShortRuns(1, StatusZero, SameReading), SimMaxRuns + 1, -1, 0, "", "",
       "run 10001 answers as run 10000: it needs no key, and is kept"},
  };
  for (const LimitCase &c : cases) {
    Recording recording = RecordScenario(c.Runs, Origin());
    SimScenario s = ReadBack(recording);
    EXPECT_EQ(c.RecordedRuns, recording.Runs) << c.Reason;
    EXPECT_NE(std::string::npos,
              recording.Text.find("# " + std::to_string(c.RecordedRuns) + " runs, "))
        << c.Reason;
    EXPECT_EQ(c.HangEntry, s.HangEntry) << c.Reason;
    EXPECT_EQ(c.HangCall, s.HangCall) << c.Reason;
    // An empty Note stands for no note at all, so the expected list is then empty and does not
    // hold an empty string.
    std::vector<std::string> notes;
    if (*c.Note) notes.push_back(c.Note);
    EXPECT_EQ(notes, recording.Unplayable) << c.Reason;
    EXPECT_EQ(c.Partial, recording.Partial) << c.Reason;
  }
}

// A mean call time longer than the sim waits is written as its longest
// wait, and said.
TEST(ScenarioRecorder, CallTimesBeyondTheSimsLongestWaitAreCapped) {
  RunAnswers slow;
  // 75,000,000 microseconds are 75000 ms, above the 60000 the sim waits at most. The run calls
  // Zel_Numeric once, so this is also the mean.
  slow.NumericMicroseconds = 75000000;
  Recording recording = RecordScenario({ProgramRun(slow)}, Origin());
  SimScenario s = ReadBack(recording);
  EXPECT_EQ(SimMaxDelayMs, s.EntryDelayMs[Zel_NumericIndex]);
  EXPECT_EQ((std::vector<std::string>{"Zel_Numeric: its calls took 75000 ms on average; "
                                      "delay.Zel_Numeric waits 60000 at most"}),
            recording.Unplayable);
}

TEST(ScenarioRecorder, KeepsTheShutdownAnswer) {
  std::vector<CallRecord> run = ProgramRun(RunAnswers());
  // The answer is the call's return value and not a pointee. As an unsigned word 0xFFFF is 65535;
  // only read as a signed 16-bit number is it -1.
  run.push_back(Call(Zel_CardInUseIndex, {}, {}, 100, 0xFFFF));
  SimScenario s = ReadBack(RecordScenario({run}, Origin()));
  EXPECT_EQ(-1, s.CardInUse) << "the 16-bit result, signed";
}

}  // namespace
