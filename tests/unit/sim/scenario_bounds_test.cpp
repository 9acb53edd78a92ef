// What the scenario reader accepts at most, and what a large file costs:
// every bound refused with its file, line and key; recordings of many runs
// over many addresses read in time and memory that grow with the file;
// long keys suggested without deep recursion or a full edit distance; LF
// and CRLF line ends alike.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif
#if defined(_WIN32)
#include <process.h>
#define ProcessId _getpid
#else
#include <unistd.h>
#define ProcessId getpid
#endif

#include "same_scenario.h"
#include "scenario.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak resident memory so far in MB, -1 where not known.
long PeakMegabytes() {
#if defined(__linux__)
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
#else
  return -1;
#endif
}

std::string Hex4(unsigned address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", address);
  return text;
}

// A recording's shape: an answer at each of addresses card addresses,
// then runs later runs that each change one key.
std::string ManyRunsOverManyAddresses(int addresses, int runs) {
  std::string text;
  for (int a = 0; a < addresses; ++a) text += "address." + Hex4(a) + ".handle=1\n";
  for (int run = 2; run <= runs + 1; ++run)
    text += "run." + std::to_string(run) + ".tx_status=" + std::to_string(run % 7) + "\n";
  return text;
}

std::string Repeated(const std::string &part, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

struct BoundCase {
  const char *Reason;
  std::string Text;
  std::string Error;  // "" when the text is read
};

TEST(ScenarioBounds, LongLinesAreRefusedWithFileLineAndKey) {
  const BoundCase cases[] = {
      {"a line of 4096 bytes is read", "# " + std::string(4094, 'c') + "\ntx_status=1\n", ""},
      {"the CR of a CRLF line end does not count", "# " + std::string(4094, 'c') + "\r\n", ""},
      {"a line of 4097 bytes, its key named", "tx_status=1\ntx_command=" + std::string(4086, 'x'),
       "t.scn:2: key \"tx_command\": line of 4097 bytes, more than 4096"},
      {"a long comment is a long line too", "\n# " + std::string(4095, 'c') + "\n",
       "t.scn:2: key \"# " + std::string(38, 'c') + "...\": line of 4097 bytes, more than 4096"},
      {"a key of 66,000 bytes of run.x. segments",
       Repeated("run.x.", 11000) + "strng=1",
       "t.scn:1: key \"" + Repeated("run.x.", 6) + "run....\": line of 66007 bytes, more than 4096"},
  };
  for (const BoundCase &row : cases) {
    SimScenario s = DefaultScenario();
    std::string error;
    bool read = ParseScenario(row.Text, "t.scn", s, error);
    EXPECT_EQ(row.Error.empty(), read) << row.Reason << ": " << error;
    EXPECT_EQ(row.Error, error) << row.Reason;
    SimScenarioCheck check = CheckScenario(row.Text, "t.scn");
    EXPECT_EQ(row.Error.empty() ? 0u : 1u, check.RefusalCount) << row.Reason;
  }
}

TEST(ScenarioBounds, CheckModeKeepsTheFirstRefusalsAndCountsThemAll) {
  std::string text = Repeated("x\n", 150);
  SimScenarioCheck check = CheckScenario(text, "t.scn");
  EXPECT_EQ(150u, check.RefusalCount);
  ASSERT_EQ(size_t(SimMaxRefusalsShown), check.Refusals.size());
  EXPECT_EQ("t.scn:100: expected key=value, got \"x\"", check.Refusals.back());
}

// A name of this process's own: the host and sanitizer builds of several
// checkouts may run this test at the same time in one temporary folder.
std::string TempPath(const char *name) {
  return testing::TempDir() + "zel_scenario_bounds_" + std::to_string(ProcessId()) + "_" + name;
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ScenarioBounds, FilesUpToTheLimitAreRead) {
  // Comment lines of 4096 bytes with their LF, then one key: exactly the limit.
  std::string line = "#" + std::string(4094, 'c') + "\n";
  std::string atLimit = Repeated(line, SimMaxFileBytes / line.size() - 1);
  atLimit += "#" + std::string(SimMaxFileBytes - atLimit.size() - 14, 'c') + "\ntx_status=5\n";
  ASSERT_EQ(size_t(SimMaxFileBytes), atLimit.size());
  std::string path = TempPath("limit.scn");
  WriteFile(path, atLimit);
  SimScenario s = DefaultScenario();
  std::string error;
  EXPECT_TRUE(ReadScenarioFile(path, s, error)) << error;
  EXPECT_EQ(5, s.TxStatus);
  WriteFile(path, atLimit + "\n");
  EXPECT_FALSE(ReadScenarioFile(path, s, error));
  EXPECT_EQ(path + ": more than 67108864 bytes", error);
  std::remove(path.c_str());
}

// The sizes of a long soak's recording: before, 1,000 runs over 5,000
// addresses took 45 s and 1.2 GB on the host (the card copied per run key,
// keys looked up one by one), and 65,536 addresses over 400 runs ran out
// of memory; now each holds a few times its file. The time is shown, not
// judged: it depends on how busy the machine is.
TEST(ScenarioBounds, ManyRunsOverManyAddressesCostWhatTheirFileCosts) {
  const struct {
    int Addresses, Runs;
    bool List;  // also zelscn check's listing
  } cases[] = {{5000, 1000, true}, {65536, 400, false}};
  for (const auto &row : cases) {
    std::string text = ManyRunsOverManyAddresses(row.Addresses, row.Runs);
    long before = PeakMegabytes();
    auto start = std::chrono::steady_clock::now();
    SimScenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "soak.scn", s, error)) << error;
    size_t keys = row.List ? ScenarioKeyValues(s).size() : 0;
    double seconds = SecondsSince(start);
    long grown = PeakMegabytes() - before;
    SCOPED_TRACE(std::to_string(row.Addresses) + " addresses, " + std::to_string(row.Runs) +
                 " runs, " + std::to_string(text.size()) + " bytes: " + std::to_string(seconds) +
                 " s, " + std::to_string(grown) + " MB more");
    EXPECT_EQ(size_t(row.Runs), s.RunCards.size());
    EXPECT_EQ(size_t(row.Addresses), s.Addresses.size());
    if (before >= 0) {
      EXPECT_LT(grown, 400);
    }
    if (row.List) {
      size_t plain = ScenarioKeyValues(DefaultScenario()).size();
      EXPECT_EQ(plain + row.Addresses + row.Runs, keys) << "one per address and per run";
    }
  }
}

// The answers of the runs follow one another: an address answer given in
// run 3 holds from run 3 on, merged with what run 1 gave there.
TEST(ScenarioBounds, RunsChangeOnlyWhatTheyGive) {
  SimScenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("address.C800.handle=4\nrun.3.address.C800.init_status=2\n"
                            "run.5.address.C900.handle=-1\nrun.4.tx_status=9\n",
                            "t.scn", s, error))
      << error;
  const struct {
    int Run;
    int16_t HandleAtC800, StatusAtC800, TxStatus;
    bool AnswerAtC900;
  } cases[] = {{1, 4, 0, 0, false}, {2, 4, 0, 0, false}, {3, 4, 2, 0, false},
               {4, 4, 2, 9, false}, {5, 4, 2, 9, true},  {9, 4, 2, 9, true}};
  SimRunAnswers answers;
  StartRuns(s, answers);
  for (const auto &row : cases) {
    AdvanceToRun(s, row.Run, answers);
    const SimAddressAnswer *c800 = AddressAnswerOf(answers, 0xC800);
    ASSERT_TRUE(c800 && c800->Handle) << "run " << row.Run;
    EXPECT_EQ(row.HandleAtC800, *c800->Handle) << "run " << row.Run;
    EXPECT_EQ(row.StatusAtC800, c800->InitStatus.value_or(0)) << "run " << row.Run;
    EXPECT_EQ(row.TxStatus, answers.Card->TxStatus) << "run " << row.Run;
    EXPECT_EQ(row.AnswerAtC900, AddressAnswerOf(answers, 0xC900) != nullptr) << "run " << row.Run;
  }
}

// Before, a key of many run. segments recursed once per segment (a stack
// overflow at 11,000), and a long key cost its length squared per
// candidate (4.7 s for 30 KB under Wine). The keys here are so long that
// a cost of their length squared would run for hours, past the test's
// time limit; the cost in their length takes a fraction of a second.
TEST(ScenarioBounds, LongKeysAreSuggestedInLinearTime) {
  const size_t Long = 2000000;
  const std::string longAddress(Long, 'C');
  const struct {
    const char *Reason;
    std::string Key;
    std::string Nearest;
  } cases[] = {
      {"333,333 run.x. segments", Repeated("run.x.", Long / 6) + "strng", ""},
      {"a run key whose rest is long", "run.2." + std::string(Long, 's'), ""},
      {"an address of 2,000,000 digits", "address." + longAddress + ".handel",
       "address." + longAddress + ".handle"},
      {"a long key near no key", std::string(Long, 'v') + "alues", ""},
  };
  for (const auto &row : cases) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(row.Nearest, NearestKey(row.Key)) << row.Reason;
    printf("%s: %.3f s\n", row.Reason, SecondsSince(start));
  }
}

// The same lines with LF, with CRLF and without a last line end read as
// the same card, and a refusal names the same line.
TEST(ScenarioBounds, LfAndCrlfLineEndsReadAlike) {
  const std::vector<std::string> lines = {"# a recording", "", "tx_status = 5 ",
                                          "string=hex:41 42 00", "run.2.tx_command=AB",
                                          "values.2=2.5"};
  std::string lf, crlf;
  for (const std::string &line : lines) {
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  SimScenario fromLf, fromCrlf, unended;
  std::string error;
  ASSERT_TRUE(ParseScenario(lf, "lf.scn", fromLf, error)) << error;
  ASSERT_TRUE(ParseScenario(crlf, "crlf.scn", fromCrlf, error)) << error;
  ASSERT_TRUE(ParseScenario(crlf.substr(0, crlf.size() - 2), "t.scn", unended, error)) << error;
  EXPECT_EQ(5, fromLf.TxStatus);
  EXPECT_EQ((std::vector<uint8_t>{'A', 'B', 0}), fromLf.StringBytes);
  EXPECT_TRUE(SameScenario(fromLf, fromCrlf));
  EXPECT_TRUE(SameScenario(fromLf, unended));
  EXPECT_FALSE(ParseScenario(crlf + "tx_status=x\r\n", "crlf.scn", fromCrlf, error));
  EXPECT_EQ("crlf.scn:7: bad value for key \"tx_status\": \"x\" is not a whole number from "
            "-32768 to 32767",
            error);
}

}  // namespace
