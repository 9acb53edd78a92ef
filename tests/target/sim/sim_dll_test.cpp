// The built simulated ZELDRVR.DLL, loaded by its bare name and bound like
// the program binds it: what each entry point writes back, within which
// bounds, and the journal lines it leaves.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_table.h"

namespace {

const char ChildFlag[] = "ZEL_SIM_DLL_TEST_CHILD";

// Run as a child (see ReleasedAtProcessExitIsJournalled): load the driver
// and end the process with it still held, before any test runs.
int RunAsChildIfAsked() {
  if (GetEnvironmentVariableA(ChildFlag, nullptr, 0) == 0) return 0;
  HMODULE library = LoadLibraryA("ZELDRVR.DLL");
  std::exit(library ? 0 : 3);
}
const int ChildMode = RunAsChildIfAsked();

std::string TempFile(const std::string &name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + "zel_sim_dll_test_" +
         std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string SamplePath(const char *file) {
  return std::string(ZEL_SIM_SCENARIOS) + "/" + file;  // a Linux path: via Z:
}

// The journal's lines, each of which must end in CRLF, the line end of
// the system it is written on.
std::vector<std::string> JournalLines(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line.back() != '\r' || file.eof())
      ADD_FAILURE() << "journal line " << lines.size() + 1 << " does not end in CRLF: " << line;
    else
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Shown(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += "  " + line + "\n";
  return text;
}

// "a,b,c" of a table.
template <typename T>
std::string Joined(const T *entries, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(entries[i]);
  return text;
}

std::string Repeated(const std::string &item, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + item;
  return text;
}

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The driver loaded for one scenario, with its entry points bound by name.
struct LoadedSim {
  HMODULE Library = nullptr;
  DriverEntryTable Table{};
  std::string Journal;
};

// Loads ZELDRVR.DLL with ZELSIM = scenarioPath ("" leaves it unset) and a
// fresh journal; returns false when loading or binding fails.
bool LoadSim(const std::string &scenarioPath, LoadedSim &sim) {
  sim.Journal = TempFile("journal.txt");
  DeleteFileA(sim.Journal.c_str());
  SetEnvironmentVariableA("ZELSIM", scenarioPath.empty() ? nullptr : scenarioPath.c_str());
  SetEnvironmentVariableA("ZELSIM_JOURNAL", sim.Journal.c_str());
  sim.Library = LoadLibraryA("ZELDRVR.DLL");
  if (!sim.Library) return false;
  bool bound = true;
#define ZEL_BIND(name, result, parameters)                                    \
  sim.Table.name = reinterpret_cast<name##Proc *>(                            \
      reinterpret_cast<void *>(GetProcAddress(sim.Library, #name)));          \
  bound = bound && sim.Table.name != nullptr;
  ZEL_ENTRY_POINTS(ZEL_BIND)
#undef ZEL_BIND
  return bound;
}

// Loads a scenario given as text.
bool LoadSimText(const std::string &text, LoadedSim &sim) {
  std::string path = TempFile("scenario.scn");
  std::ofstream(path, std::ios::binary) << text;
  return LoadSim(path, sim);
}

// Releases the driver; returns its journal and removes the temporary files.
std::vector<std::string> UnloadSim(LoadedSim &sim) {
  if (sim.Library) FreeLibrary(sim.Library);
  sim.Library = nullptr;
  std::vector<std::string> journal = JournalLines(sim.Journal);
  DeleteFileA(sim.Journal.c_str());
  DeleteFileA(TempFile("scenario.scn").c_str());
  return journal;
}

// The calls of one complete test run of the program, with its arguments.
void WalkTestRun(const DriverEntryTable &zel) {
  uint16_t cardAddress = 0xC800;
  int16_t cardHandle = -1, initStatus = 0, onlineTable[50];
  for (int16_t &entry : onlineTable) entry = 1;
  zel.Zel_Connect(&cardAddress, &cardHandle);
  EXPECT_EQ(1, cardHandle);
  zel.Zel_Init(onlineTable, &initStatus, &cardHandle);
  EXPECT_EQ(0, initStatus);
  const int16_t expectedTable[50] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Joined(expectedTable, 50), Joined(onlineTable, 50));

  int16_t unitAddress = 3, unitStatus = 1, length = 11, stream = 3;
  char command[80] = "RE;SE;ST;TR";
  zel.Zel_Tx(&unitAddress, command, &unitStatus, &length, &cardHandle);
  EXPECT_EQ(0, unitStatus);
  EXPECT_STREQ("RE;SE;ST;TR", command);
  EXPECT_EQ(11, length);
  zel.Zel_DLLDelay(300);
  zel.Zel_Test(&unitAddress, &stream, &unitStatus, &cardHandle);
  EXPECT_EQ(1, unitStatus);

  char text[80];
  std::memset(text, 0xEE, sizeof text);
  int16_t textLength = 13;
  zel.Zel_String(&unitAddress, &stream, text, &textLength, &unitStatus, &cardHandle);
  EXPECT_EQ(1, unitStatus);
  EXPECT_EQ(0, std::memcmp("ABC\0\0\0\0\0\0\0\0\0", text, 12));
  EXPECT_EQ('\xEE', text[12]) << "wrote past the 12 bytes of the text";

  stream = 0;
  zel.Zel_Test(&unitAddress, &stream, &unitStatus, &cardHandle);
  EXPECT_EQ(1, unitStatus);
  int16_t count = 20, signals[20];
  float values[20];
  std::memset(values, 0xEE, sizeof values);
  zel.Zel_Numeric(&unitAddress, &stream, &count, &unitStatus, values, signals, &cardHandle);
  EXPECT_EQ(1, unitStatus);
  EXPECT_EQ(Bits(1.5f), Bits(values[0]));
  EXPECT_EQ(Bits(0.0f), Bits(values[19]));
  EXPECT_EQ(0, signals[0]);
  EXPECT_EQ(128, signals[19]);

  zel.Zel_PowerOff(&cardHandle);
  zel.Zel_Disconnect(&cardHandle);
  char version[80];
  std::memset(version, 0xEE, sizeof version);
  zel.Zel_DLLVersion(version);
  EXPECT_STREQ("ZEL Simulated Driver 1.00", version);
  EXPECT_EQ('\xEE', version[26]) << "wrote past the version's zero";
  EXPECT_EQ(0, zel.Zel_CardInUse());
  int16_t value = 300;
  zel.Zel_ValToByte(&value);
  EXPECT_EQ(255, value);
}

TEST(SimDll, DefaultCardAnswersTheTestRunAndJournalsEachCall) {
  const struct {
    const char *Reason;
    std::string Scenario;
    std::string ScenarioLine;
  } cases[] = {
      {"ZELSIM unset: built-in card", "", "scenario built-in"},
      {"default.scn: the same card", SamplePath("default.scn"),
       "scenario " + SamplePath("default.scn")},
  };
  const std::vector<std::string> calls = {
      "Zel_Connect CardAddress=C800 CardHandle=-1 -> CardHandle=1",
      "Zel_Init OnlineTable=" + Repeated("1", 50) + " InitStatus=0 CardHandle=1 -> "
          "InitStatus=0 OnlineTable=0,0," + Repeated("1", 48),
      "Zel_Tx UnitAddress=3 Command=\"RE;SE;ST;TR\" UnitStatus=1 Length=11 "
      "CardHandle=1 -> UnitStatus=0",
      "Zel_DLLDelay Delay=300 -> Paused=300",
      "Zel_Test UnitAddress=3 Stream=3 UnitStatus=0 CardHandle=1 -> UnitStatus=1",
      "Zel_String UnitAddress=3 Stream=3 Length=13 UnitStatus=1 CardHandle=1 -> "
      "Text[12]=\"ABC" + std::string("\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00") +
          "\" UnitStatus=1",
      "Zel_Test UnitAddress=3 Stream=0 UnitStatus=1 CardHandle=1 -> UnitStatus=1",
      "Zel_Numeric UnitAddress=3 Stream=0 Count=20 UnitStatus=1 CardHandle=1 -> "
      "UnitStatus=1 Values=1.5," + Repeated("0", 19) + " Signals=" + Repeated("0", 19) +
          ",128 Set=1",
      "Zel_PowerOff CardHandle=1",
      "Zel_Disconnect CardHandle=1",
      "Zel_DLLVersion -> Version[26]=\"ZEL Simulated Driver 1.00\\x00\"",
      "Zel_CardInUse -> 0",
      "Zel_ValToByte Value=300 -> Value=255",
      "unloaded FreeLibrary",
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.Reason);
    LoadedSim sim;
    ASSERT_TRUE(LoadSim(row.Scenario, sim)) << "load or bind failed";
    WalkTestRun(sim.Table);
    std::vector<std::string> expected = {row.ScenarioLine};
    expected.insert(expected.end(), calls.begin(), calls.end());
    std::vector<std::string> got = UnloadSim(sim);
    EXPECT_EQ(expected, got) << "expected:\n" << Shown(expected) << "got:\n" << Shown(got);
  }
}

TEST(SimDll, CardAnswersOnlyAtItsAddress) {
  const struct {
    const char *Scenario;
    uint16_t Address;
    int16_t Handle;      // written by Zel_Connect
    int16_t InitStatus;  // written by Zel_Init when Handle >= 0
  } cases[] = {
      {"card_address=D400", 0xC800, 1, 1},
      {"card_address=D400", 0xD300, 1, 1},
      {"card_address=D400", 0xD400, 1, 0},
      {"card_address=D400\ninit_status_elsewhere=-7", 0xC800, 1, -7},
      {"card_address=D400\ninit_status=3", 0xD400, 1, 3},
      {"handle=0", 0xC800, 0, 0},
      {"connect_fails=all", 0xC800, -1, 0},
      {"connect_fails=C900,D400\ncard_address=D400\nfailed_handle=-2", 0xC800, 1, 1},
      {"connect_fails=C900,D400\ncard_address=D400\nfailed_handle=-2", 0xC900, -2, 0},
      {"connect_fails=C900,D400\ncard_address=D400\nfailed_handle=-2", 0xD400, -2, 0},
      // Answers at given addresses come first; what they leave out follows the rest.
      {"address.C900.handle=5\naddress.C900.init_status=0", 0xC900, 5, 0},
      {"connect_fails=all\naddress.D200.handle=7", 0xD200, 7, 1},
      {"address.C800.handle=-3\naddress.C800.init_status=0", 0xC800, -3, 0},
      {"address.C800.init_status=4", 0xC800, 1, 4},
      {"address.C800.init_status=4", 0xC900, 1, 1},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Scenario, sim));
    uint16_t address = row.Address;
    int16_t handle = -1, initStatus = 99, table[50] = {};
    sim.Table.Zel_Connect(&address, &handle);
    if (handle >= 0) sim.Table.Zel_Init(table, &initStatus, &handle);
    UnloadSim(sim);
    EXPECT_EQ(row.Handle, handle) << row.Scenario << " at " << std::hex << row.Address;
    if (row.Handle >= 0) {
      EXPECT_EQ(row.InitStatus, initStatus) << row.Scenario << " at " << std::hex << row.Address;
    }
  }
}

TEST(SimDll, InitWritesTheOnlineTableAsScripted) {
  const struct {
    const char *Online;
    const char *Table;  // from a table of all 1
  } cases[] = {
      {"untouched", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
                    "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"},
      {"none", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
               "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
      {"3,50", "0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
               "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"},
      {"clear:1,50", "0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
                     "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0"},
      {"table:7,-1,0,2", "7,-1,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                         "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(std::string("online=") + row.Online, sim));
    uint16_t address = 0xC800;
    int16_t handle = -1, initStatus = 0, table[52];
    for (int16_t &entry : table) entry = 1;
    table[50] = table[51] = 0x7EEE;  // guard past the 50 entries
    sim.Table.Zel_Connect(&address, &handle);
    sim.Table.Zel_Init(table, &initStatus, &handle);
    UnloadSim(sim);
    EXPECT_EQ(row.Table, Joined(table, 50)) << "online=" << row.Online;
    EXPECT_EQ(0x7EEE, table[50]) << "online=" << row.Online << ": wrote past 50 entries";
  }
}

// Each Zel_DLLVersion call ends a run; run N answers as its run.N keys
// say, later runs as the last one named. An address answer a run changes
// keeps the parts given before it.
TEST(SimDll, RunsChangeAtEachVersionCall) {
  LoadedSim sim;
  ASSERT_TRUE(LoadSimText("tx_status=1\nrun.2.tx_status=2\nrun.4.tx_status=4\n"
                          "address.C800.init_status=3\nrun.4.address.C800.handle=9\n"
                          "run.3.address.C800.online=none", sim));
  std::string statuses, handles, inits, firstUnits;
  for (int run = 1; run <= 5; ++run) {
    uint16_t address = 0xC800;
    int16_t handle = -1, unit = 3, status = 0, length = 11, initStatus = 0, table[50];
    for (int16_t &entry : table) entry = 1;
    char command[80] = "RE;SE;ST;TR", version[80];
    sim.Table.Zel_Connect(&address, &handle);
    sim.Table.Zel_Init(table, &initStatus, &handle);
    sim.Table.Zel_Tx(&unit, command, &status, &length, &handle);
    sim.Table.Zel_DLLVersion(version);
    statuses += std::to_string(status) + " ";
    handles += std::to_string(handle) + " ";
    inits += std::to_string(initStatus) + " ";
    firstUnits += std::to_string(table[0]) + std::to_string(table[2]) + " ";
  }
  UnloadSim(sim);
  EXPECT_EQ("1 2 2 4 4 ", statuses);
  EXPECT_EQ("1 1 1 9 9 ", handles);
  EXPECT_EQ("3 3 3 3 3 ", inits);
  EXPECT_EQ("01 01 00 00 00 ", firstUnits) << "units 1 and 3: clear:1,2, then none";
}

// The bytes of committed private memory in the process, region by region
// (Wine's GetProcessMemoryInfo does not follow the heap).
int64_t CommittedPrivateBytes() {
  int64_t bytes = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char *at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += region.RegionSize;
    const char *next = (const char *)region.BaseAddress + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return bytes;
}

// A long soak's recording, 65,536 addresses over 400 runs (1.4 MB): loaded,
// it holds memory in proportion to its size (before, a copy of every
// address answer per run took 2 GB, and 17 s), and the last run answers as
// it says.
TEST(SimDll, ALargeRecordingLoadsInProportionToItsSize) {
  std::string text;
  char key[64];
  for (unsigned a = 0; a < 0x10000; ++a) {
    std::snprintf(key, sizeof key, "address.%04X.handle=%u\n", a, a % 100);
    text += key;
  }
  for (int run = 2; run <= 401; ++run)
    text += "run." + std::to_string(run) + ".tx_status=" + std::to_string(run) + "\n";
  LoadedSim sim;
  int64_t before = CommittedPrivateBytes();
  ASSERT_TRUE(LoadSimText(text, sim));
  int64_t held = CommittedPrivateBytes() - before;
  char version[80];
  for (int run = 1; run < 401; ++run) sim.Table.Zel_DLLVersion(version);
  uint16_t address = 0xD063;
  int16_t handle = -1, unit = 3, status = 0, length = 11;
  char command[80] = "RE;SE;ST;TR";
  sim.Table.Zel_Connect(&address, &handle);
  sim.Table.Zel_Tx(&unit, command, &status, &length, &handle);
  std::vector<std::string> journal = UnloadSim(sim);
  // The file's 1.4 MB, a few times over for its answers; not one a run.
  EXPECT_LT(held, 64 << 20) << "the loaded recording holds " << held << " bytes";
  printf("the loaded recording of %zu bytes holds %lld bytes\n", text.size(), (long long)held);
  EXPECT_EQ(0xD063 % 100, handle);
  EXPECT_EQ(401, status) << "run 401's tx_status";
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(0u, journal[0].find("scenario ")) << journal[0];
}

// delay.NAME: every call of NAME waits first; Zel_DLLDelay then pauses
// delay_ms as well.
int64_t MillisecondsNow() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return now.QuadPart * 1000 / frequency.QuadPart;
}

TEST(SimDll, EntryDelaysComeBeforeTheAnswer) {
  LoadedSim sim;
  ASSERT_TRUE(LoadSimText("delay.Zel_Test=150\ndelay.Zel_DLLDelay=100\ndelay_ms=50", sim));
  int16_t unit = 3, stream = 3, status = 0, handle = 1;
  // Timed with the performance counter: GetTickCount advances in steps
  // that can make a 150 ms wait read as 137 ms.
  int64_t start = MillisecondsNow();
  sim.Table.Zel_Test(&unit, &stream, &status, &handle);
  int64_t test = MillisecondsNow() - start;
  start = MillisecondsNow();
  sim.Table.Zel_DLLDelay(300);
  int64_t delay = MillisecondsNow() - start;
  UnloadSim(sim);
  EXPECT_EQ(1, status);
  EXPECT_GE(test, 145) << "Zel_Test took " << test << " ms";
  EXPECT_GE(delay, 145) << "Zel_DLLDelay took " << delay << " ms";
}

// Buffers of 96 bytes, filled with 0xEE: the sim writes exactly the bytes
// scripted, never more than the 80 of a program text buffer.
TEST(SimDll, TextWritesStayWithinEightyBytes) {
  enum Call { String, Version, Tx };
  const std::string letters80 = std::string(40, 'a') + std::string(40, 'b');
  const struct {
    const char *Reason;
    std::string Scenario;  // text, or a sample file when it ends in .scn
    Call Entry;
    std::string Written;   // the bytes expected at the start of the buffer
  } cases[] = {
      {"80-byte text, no zero", "string=" + letters80, String, letters80},
      {"embedded zeros by hex", "string=hex:41004200", String, std::string("A\0B\0", 4)},
      {"nothing written", "string=hex:", String, ""},
      {"unterminated version", "unterminated_version.scn", Version,
       "ZEL Simulated Driver 1.00 unterminated 01234567890123456789012345678901234567890"},
      {"long version, terminated", "long_version.scn", Version,
       std::string("ZEL Simulated Driver 1.00 with a version text that is too long to fit") +
           std::string(1, '\0')},
      {"lengthened command", "lengthened_command.scn", Tx,
       "RE;SE;ST;TR;RE;SE;ST;TR;RE;SE;ST;TR;RE;SE;ST;TR;RE;SE;ST;TR;RE;SE;ST;TR;RE;SE;ST"},
      {"command left as passed", "tx_status=0", Tx, std::string("RE;SE;ST;TR\0", 12)},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.Reason);
    LoadedSim sim;
    bool sample = row.Scenario.size() > 4 &&
                  row.Scenario.compare(row.Scenario.size() - 4, 4, ".scn") == 0;
    ASSERT_TRUE(sample ? LoadSim(SamplePath(row.Scenario.c_str()), sim)
                       : LoadSimText(row.Scenario, sim));
    char buffer[96];
    std::memset(buffer, 0xEE, sizeof buffer);
    int16_t unit = 3, stream = 3, length = 13, status = 0, handle = 1;
    if (row.Entry == String)
      sim.Table.Zel_String(&unit, &stream, buffer, &length, &status, &handle);
    if (row.Entry == Version) sim.Table.Zel_DLLVersion(buffer);
    if (row.Entry == Tx) {
      std::strcpy(buffer, "RE;SE;ST;TR");
      length = 11;
      sim.Table.Zel_Tx(&unit, buffer, &status, &length, &handle);
      EXPECT_EQ(sample ? 80 : 11, length);
    }
    UnloadSim(sim);
    size_t written = row.Written.size();
    EXPECT_EQ(row.Written, std::string(buffer, written));
    size_t untouchedFrom = row.Entry == Tx && written < 12 ? 12 : written;
    for (size_t i = untouchedFrom; i < sizeof buffer; ++i)
      EXPECT_EQ('\xEE', buffer[i]) << "byte " << i << " changed";
  }
}

TEST(SimDll, NumericWritesOnlyTheChannelsAsked) {
  const struct {
    int16_t Count;
    int Written;
  } cases[] = {{20, 20}, {5, 5}, {25, 20}, {0, 0}, {-1, 0}};
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSim("", sim));
    float values[24];
    int16_t signals[24];
    std::memset(values, 0xEE, sizeof values);
    std::memset(signals, 0xEE, sizeof signals);
    int16_t unit = 3, stream = 0, count = row.Count, status = 0, handle = 1;
    sim.Table.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
    UnloadSim(sim);
    for (int i = 0; i < 24; ++i) {
      bool changed = Bits(values[i]) != 0xEEEEEEEE || signals[i] != int16_t(0xEEEE);
      EXPECT_EQ(i < row.Written, changed) << "count " << row.Count << ", channel " << i + 1;
    }
  }
}

// write_past: zero bytes right after what the entry may write (the text
// past the Length passed, the command and the version past 80, readings
// and signals past the count passed), nothing before them changed but the
// answer, nothing after them; each journalled first.
TEST(SimDll, WritePastPutsZerosRightAfterTheLimit) {
  enum Call { String, Version, Tx, Numeric };
  const struct {
    const char *Scenario;
    Call Entry;
    int16_t Count;        // Zel_String's Length, Zel_Numeric's count
    size_t Limit, Bytes;  // where the zeros start in the buffer, how many
    const char *Journal;
  } cases[] = {
      {"write_past=Zel_String:4", String, 13, 13, 4, "write_past Zel_String.Text:13+4"},
      {"write_past=Zel_String:67", String, 13, 13, 67, "write_past Zel_String.Text:13+67"},
      {"write_past=Zel_DLLVersion:4", Version, 0, 80, 4, "write_past Zel_DLLVersion.Version:80+4"},
      {"write_past=Zel_Tx:2", Tx, 0, 80, 2, "write_past Zel_Tx.Command:80+2"},
      {"write_past=Zel_Numeric:4", Numeric, 20, 80, 4, "write_past Zel_Numeric.Values:80+4"},
      {"write_past=Zel_Numeric:3", Numeric, 5, 20, 3, "write_past Zel_Numeric.Values:20+3"},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.Scenario);
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Scenario, sim));
    unsigned char buffer[112], signals[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::memset(signals, 0xEE, sizeof signals);
    int16_t unit = 3, stream = 3, count = row.Count, status = 0, handle = 1, length = 11;
    char *text = reinterpret_cast<char *>(buffer);
    if (row.Entry == String) sim.Table.Zel_String(&unit, &stream, text, &count, &status, &handle);
    if (row.Entry == Version) sim.Table.Zel_DLLVersion(text);
    if (row.Entry == Tx) sim.Table.Zel_Tx(&unit, text, &status, &length, &handle);
    if (row.Entry == Numeric)
      sim.Table.Zel_Numeric(&unit, &stream, &count, &status, reinterpret_cast<float *>(buffer),
                            reinterpret_cast<int16_t *>(signals), &handle);
    std::vector<std::string> journal = UnloadSim(sim);
    // The answer's own bytes: what the default card writes there.
    size_t answered = row.Entry == String ? 12 : row.Entry == Version ? 26
                      : row.Entry == Numeric ? row.Count * 4u : 0;
    for (size_t i = answered; i < sizeof buffer; ++i) {
      bool zero = i >= row.Limit && i < row.Limit + row.Bytes;
      EXPECT_EQ(zero ? 0 : 0xEE, buffer[i]) << "byte " << i;
    }
    for (size_t i = row.Count * 2u; row.Entry == Numeric && i < sizeof signals; ++i)
      EXPECT_EQ(i < row.Count * 2u + row.Bytes ? 0 : 0xEE, signals[i]) << "signal byte " << i;
    bool journalled = false;
    for (const std::string &line : journal)
      journalled = journalled || (row.Journal && line == row.Journal);
    EXPECT_EQ(row.Journal != nullptr, journalled) << Shown(journal);
  }
}

// Readings that change from run to run and from unit to unit: each finite
// reading plus values_per_run times (run - 1) and values_per_unit times
// the unit address; a NaN stays as it is. Units 3 and 7 online.
TEST(SimDll, ReadingsChangeByRunAndByUnit) {
  LoadedSim sim;
  ASSERT_TRUE(LoadSimText("values=1.5,0x7FC00001,-2\nvalues_per_run=0.25\n"
                          "values_per_unit=100\nonline=3,7\n", sim));
  uint16_t address = 0xC800;
  int16_t handle = -1, initStatus = 0, table[50];
  sim.Table.Zel_Connect(&address, &handle);
  sim.Table.Zel_Init(table, &initStatus, &handle);
  std::string online;
  for (int unit = 1; unit <= 50; ++unit)
    if (table[unit - 1]) online += std::to_string(unit) + " ";
  std::string got;
  for (int run = 1; run <= 3; ++run) {
    for (int16_t unit : {3, 7}) {
      int16_t stream = 0, count = 3, status = 0, signals[20];
      float values[20];
      sim.Table.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
      char text[64];
      std::snprintf(text, sizeof text, "%g/%08X/%g ", values[0],
                    static_cast<unsigned>(Bits(values[1])), values[2]);
      got += text;
    }
    char version[80];
    sim.Table.Zel_DLLVersion(version);
    got += "| ";
  }
  UnloadSim(sim);
  EXPECT_EQ("3 7 ", online);
  EXPECT_EQ("301.5/7FC00001/298 701.5/7FC00001/698 | 301.75/7FC00001/298.25 "
            "701.75/7FC00001/698.25 | 302/7FC00001/298.5 702/7FC00001/698.5 | ",
            got);
}

TEST(SimDll, NumericSetsFollowOneAnotherAndKeepExactBits) {
  const struct {
    const char *File;
    std::vector<uint32_t> Channel1Bits;  // per call
    std::vector<uint32_t> Channel20Bits;
    std::vector<int16_t> Signal20;
    const char *JournalValues;  // in the first call's line
  } cases[] = {
      {"runs.scn", {0x3FC00000, 0xC0100000, 0x3DCCCCCD, 0x3DCCCCCD},
       {0x41A00000, 0x4A98967D, 0x3727C5AC, 0x3727C5AC}, {0, 0, 128, 128},
       " Values=1.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,20 "},
      {"unusual_readings.scn", {0x7FC00000, 0x7FC00000}, {0xFFC00001, 0xFFC00001}, {0, 0},
       " Values=0x7FC00000,0xFF800000,1.40129846e-45,1.17549421e-38,0,0,0,0,0,0,0,0,0,0,0,0,"
       "0,0,0,0xFFC00001 "},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.File);
    LoadedSim sim;
    ASSERT_TRUE(LoadSim(SamplePath(row.File), sim));
    for (size_t call = 0; call < row.Channel1Bits.size(); ++call) {
      float values[20];
      int16_t signals[20], unit = 3, stream = 0, count = 20, status = 0, handle = 1;
      sim.Table.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
      EXPECT_EQ(row.Channel1Bits[call], Bits(values[0])) << "call " << call + 1;
      EXPECT_EQ(row.Channel20Bits[call], Bits(values[19])) << "call " << call + 1;
      EXPECT_EQ(row.Signal20[call], signals[19]) << "call " << call + 1;
    }
    std::vector<std::string> journal = UnloadSim(sim);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_NE(std::string::npos, journal[1].find(row.JournalValues)) << journal[1];
  }
}

uint16_t X87ControlWord() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void SetX87ControlWord(uint16_t word) {
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

// Zel_Numeric returns with the scripted control word loaded, answering or
// silent, and leaves it alone without the key; the signalling NaN it writes
// keeps its bits. The word is read and put back before any floating-point
// operation of the test's own.
TEST(SimDll, NumericReturnsWithTheScriptedX87ControlWord) {
  const uint16_t Masked = 0x027F;  // every exception masked
  const struct {
    const char *Scenario;
    uint16_t Expected;  // as fnstcw reads it back: bit 6 always 1
    bool Answers;  // writes the readings
    const char *Reason;
  } cases[] = {
      {"numeric_x87_control=1332\nvalues=0x7F800001", 0x1372, true,
       "invalid operation unmasked"},
      {"numeric_x87_control=0x37F\nvalues=0x7F800001", 0x037F, true, "another word"},
      {"values=0x7F800001", Masked, true, "no key: the caller's word stays"},
      {"numeric_x87_control=1332\nstop_after=0", 0x1372, false, "a silent card too"},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Scenario, sim)) << row.Reason;
    float values[20];
    int16_t signals[20], unit = 3, stream = 0, count = 20, status = 0, handle = 1;
    uint16_t before = X87ControlWord();
    SetX87ControlWord(Masked);
    sim.Table.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
    uint16_t after = X87ControlWord();
    SetX87ControlWord(before);
    UnloadSim(sim);
    EXPECT_EQ(row.Expected, after) << row.Reason;
    uint32_t channel1;
    std::memcpy(&channel1, &values[0], sizeof channel1);
    EXPECT_EQ(row.Answers ? 1 : -1, status) << row.Reason;
    if (row.Answers) {
      EXPECT_EQ(0x7F800001u, channel1) << row.Reason;
    }
  }
}

// Every status key reaches the call it belongs to, whatever int16 it is.
TEST(SimDll, StatusesAreWrittenAsScripted) {
  enum Call { Init, Tx, Test3, Test0, Test7, String, Numeric, CardInUse };
  const struct {
    const char *Scenario;
    Call Entry;
    int16_t Status;
  } cases[] = {
      {"init_status=-32768", Init, -32768}, {"tx_status=32767", Tx, 32767},
      {"stream3_status=-1", Test3, -1},     {"stream0_status=2", Test0, 2},
      {"other_stream_status=5", Test7, 5},  {"string_status=-1", String, -1},
      {"numeric_status=32767", Numeric, 32767}, {"card_in_use=-1", CardInUse, -1},
      {"card_in_use=4660", CardInUse, 4660},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Scenario, sim));
    const DriverEntryTable &zel = sim.Table;
    uint16_t address = 0xC800;
    int16_t handle = -1, status = 99, table[50], unit = 3, stream = 3, length = 13,
            count = 20, signals[20];
    char text[80] = "RE;SE;ST;TR";
    float values[20];
    zel.Zel_Connect(&address, &handle);
    switch (row.Entry) {
      case Init: zel.Zel_Init(table, &status, &handle); break;
      case Tx: zel.Zel_Tx(&unit, text, &status, &length, &handle); break;
      case Test3: zel.Zel_Test(&unit, &stream, &status, &handle); break;
      case Test0: stream = 0; zel.Zel_Test(&unit, &stream, &status, &handle); break;
      case Test7: stream = 7; zel.Zel_Test(&unit, &stream, &status, &handle); break;
      case String: zel.Zel_String(&unit, &stream, text, &length, &status, &handle); break;
      case Numeric:
        zel.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
        break;
      case CardInUse: status = zel.Zel_CardInUse(); break;
    }
    UnloadSim(sim);
    EXPECT_EQ(row.Status, status) << row.Scenario;
  }
}

TEST(SimDll, SilentCardFailsEveryCallAfterTheLimit) {
  LoadedSim sim;
  ASSERT_TRUE(LoadSim(SamplePath("stops_answering.scn"), sim));
  const DriverEntryTable &zel = sim.Table;
  uint16_t address = 0xC800;
  int16_t handle = -1, initStatus = 99, table[50] = {}, unit = 3, stream = 3,
          status = 0, length = 11, count = 20, signals[20] = {};
  char command[80] = "RE;SE;ST;TR", text[80] = "old";
  float values[20] = {};
  zel.Zel_Connect(&address, &handle);
  zel.Zel_Init(table, &initStatus, &handle);
  EXPECT_EQ(1, handle);
  EXPECT_EQ(0, initStatus);
  zel.Zel_Tx(&unit, command, &status, &length, &handle);
  EXPECT_EQ(-3, status) << "Zel_Tx";
  status = 0;
  zel.Zel_Test(&unit, &stream, &status, &handle);
  EXPECT_EQ(-3, status) << "Zel_Test";
  status = 0;
  zel.Zel_String(&unit, &stream, text, &length, &status, &handle);
  EXPECT_EQ(-3, status) << "Zel_String";
  EXPECT_STREQ("old", text) << "a silent card writes no text";
  status = 0;
  zel.Zel_Numeric(&unit, &stream, &count, &status, values, signals, &handle);
  EXPECT_EQ(-3, status) << "Zel_Numeric";
  EXPECT_EQ(0u, Bits(values[0]));
  handle = 5;
  zel.Zel_Connect(&address, &handle);
  EXPECT_EQ(-1, handle) << "a later connect";
  initStatus = 0;
  zel.Zel_Init(table, &initStatus, &handle);
  EXPECT_EQ(-3, initStatus) << "a later init";
  std::vector<std::string> journal = UnloadSim(sim);
  ASSERT_GE(journal.size(), 5u);
  EXPECT_EQ("card silent after 2 calls", journal[3]) << Shown(journal);
  EXPECT_EQ(0u, journal[4].rfind("Zel_Tx ", 0)) << Shown(journal);
}

TEST(SimDll, RefusedScenarioLeavesTheCardAbsent) {
  const struct {
    std::string Path;
    std::string Error;
  } cases[] = {
      {SamplePath("bad_key.scn"),
       "error " + SamplePath("bad_key.scn") + ":4: unknown key \"colour\""},
      {SamplePath("missing.scn"), "error " + SamplePath("missing.scn") + ": cannot open"},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSim(row.Path, sim));
    uint16_t address = 0xC800;
    int16_t handle = 1;
    sim.Table.Zel_Connect(&address, &handle);
    EXPECT_EQ(-1, handle) << row.Path;
    const std::vector<std::string> expected = {
        row.Error,
        "scenario refused " + row.Path + ": card absent",
        "Zel_Connect CardAddress=C800 CardHandle=1 -> CardHandle=-1",
        "unloaded FreeLibrary",
    };
    std::vector<std::string> got = UnloadSim(sim);
    EXPECT_EQ(expected, got) << "expected:\n" << Shown(expected) << "got:\n" << Shown(got);
  }
}

// A refusal quotes the file's bytes escaped: a CR in a key leaves the
// journal's lines whole, an escape sequence never reaches stderr raw; a
// file with a byte-order mark is named as such.
TEST(SimDll, RefusalsShowTheFilesBytesEscaped) {
  const struct {
    std::string Text;
    std::string Refusal;  // after "error <path>:1: "
  } cases[] = {
      {"a\rb\x1b[2J=1\n", "unknown key \"a\\x0Db\\x1B[2J\""},
      {"\xef\xbb\xbf" "delay_ms=0\n",
       "the file begins with a UTF-8 byte-order mark (bytes EF BB BF): save it as plain text "
       "(ANSI, or UTF-8 without a byte-order mark)"},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Text, sim));
    std::string path = TempFile("scenario.scn");
    std::vector<std::string> got = UnloadSim(sim);
    ASSERT_GE(got.size(), 2u) << Shown(got);
    EXPECT_EQ("error " + path + ":1: " + row.Refusal, got[0]) << Shown(got);
    EXPECT_EQ("scenario refused " + path + ": card absent", got[1]) << Shown(got);
  }
}

// Texts in the journal: printable ASCII as it is, the rest (and " and \)
// as \xHH, cut at 80 bytes when no zero ends them.
TEST(SimDll, JournalEscapesAndBoundsTexts) {
  const struct {
    std::string Command;  // up to 80 bytes, zero-padded to 80
    std::string Shown;
  } cases[] = {
      {"a\"b\\\t\xFF~ ", "Command=\"a\\x22b\\x5C\\x09\\xFF~ \""},
      {"", "Command=\"\""},
      {std::string(80, 'x'), "Command=\"" + std::string(80, 'x') + "\"... "},
  };
  for (const auto &row : cases) {
    LoadedSim sim;
    ASSERT_TRUE(LoadSim("", sim));
    char command[80] = {};
    std::memcpy(command, row.Command.data(), row.Command.size());
    int16_t unit = 3, status = 0, length = 11, handle = 1;
    sim.Table.Zel_Tx(&unit, command, &status, &length, &handle);
    std::vector<std::string> journal = UnloadSim(sim);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_NE(std::string::npos, journal[1].find(row.Shown))
        << "expected within: " << row.Shown << "\ngot: " << journal[1];
  }
}

// The handles this process holds: Wine (8.0) answers GetProcessHandleCount
// with 0, so each handle value is tried in turn (values are multiples of 4,
// handed out lowest free first) until 64 in a row name no open handle. The
// system's handle list is not asked: Wine 8's server can crash answering
// it while another process of the prefix starts or ends.
long OwnHandleCount() {
  long open = 0;
  int free = 0;
  for (uintptr_t value = 4; free < 64; value += 4) {
    DWORD flags;
    bool used = GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    open += used;
    free = used ? 0 : free + 1;
  }
  return open;
}

// The process's private memory (its commit charge), in bytes.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// leak_handles and leak_memory: what each connection leaves open and
// allocated (a failed connect leaves nothing), journalled once per
// connection.
TEST(SimDll, LeaksAsScriptedPerConnection) {
  const struct {
    const char *Scenario;
    DWORD Handles;      // handles more after four connects
    SIZE_T Megabytes;   // private memory more, at least
    int Journalled;     // "leaked" lines
  } cases[] = {
      {"leak_handles=3\nleak_memory=1048576", 12, 4, 4},
      {"leak_handles=2\nconnect_fails=all", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.Scenario);
    LoadedSim sim;
    ASSERT_TRUE(LoadSimText(row.Scenario, sim));
    long handlesBefore = OwnHandleCount();
    SIZE_T before = PrivateBytes();
    for (int connect = 0; connect < 4; ++connect) {
      uint16_t address = 0xC800;
      int16_t handle = -1;
      sim.Table.Zel_Connect(&address, &handle);
    }
    long handlesAfter = OwnHandleCount();
    SIZE_T after = PrivateBytes();
    std::vector<std::string> journal = UnloadSim(sim);
    EXPECT_EQ(long(row.Handles), handlesAfter - handlesBefore);
    SIZE_T grown = after > before ? after - before : 0;
    EXPECT_GE(grown, row.Megabytes << 20) << "private memory grew by " << grown << " bytes";
    if (row.Megabytes == 0) {
      EXPECT_LT(grown, SIZE_T(1) << 20);
    }
    int leaked = 0;
    for (const std::string &line : journal) leaked += line == "leaked 3 handles, 1048576 bytes";
    EXPECT_EQ(row.Journalled, leaked) << Shown(journal);
  }
}

std::string VariantPath(const char *variant) {
  return std::string(ZEL_SIM_VARIANTS_DIR) + "/" + variant + "/ZELDRVR.DLL";
}

// helper_beside imports ZELAUX.DLL, which lies beside it: loaded by its
// full path with its own folder searched for its imports it loads (and
// journals the helper's answer); by its full path alone, where the folder
// is not searched, it does not.
TEST(SimDll, HelperBesideLoadsWhereItsFolderIsSearched) {
  std::string path = VariantPath("helper_beside"), journal = TempFile("helper_journal.txt");
  std::replace(path.begin(), path.end(), '/', '\\');  // the folder searched is the path's
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("ZELSIM", nullptr);
  SetEnvironmentVariableA("ZELSIM_JOURNAL", journal.c_str());
  HMODULE plain = LoadLibraryA(path.c_str());
  DWORD plainError = GetLastError();
  if (plain) FreeLibrary(plain);
  HMODULE altered = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_TRUE(altered) << path << ": error " << GetLastError();
  EXPECT_TRUE(GetProcAddress(altered, "Zel_PowerOff"));
  FreeLibrary(altered);
  std::vector<std::string> lines = JournalLines(journal);
  DeleteFileA(journal.c_str());
  EXPECT_FALSE(plain) << "loaded without its folder searched";
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), plainError);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("helper ZELAUX.DLL answers 7", lines[0]) << Shown(lines);
}

TEST(SimDll, ReleasedAtProcessExitIsJournalled) {
  ASSERT_EQ(0, ChildMode);
  std::string journal = TempFile("child_journal.txt");
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("ZELSIM", nullptr);
  SetEnvironmentVariableA("ZELSIM_JOURNAL", journal.c_str());
  SetEnvironmentVariableA(ChildFlag, "1");
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = std::string("\"") + self + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  BOOL started = CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, 0,
                                nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableA(ChildFlag, nullptr);
  ASSERT_TRUE(started);
  WaitForSingleObject(child.hProcess, 60000);
  DWORD exitCode = 99;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  EXPECT_EQ(0u, exitCode);
  const std::vector<std::string> expected = {"scenario built-in", "unloaded process-exit"};
  std::vector<std::string> got = JournalLines(journal);
  DeleteFileA(journal.c_str());
  EXPECT_EQ(expected, got) << "got:\n" << Shown(got);
}

}  // namespace
