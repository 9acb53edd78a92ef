// Many runs: each compared with the expectation or with run 1, only the
// first few kept but all counted; the soak's line and summary; the slow
// calls; with --unit all, each unit's exit code and the invocation's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_report.h"
#include "driver/driver_table.h"
#include "soak_progress.h"
#include "text_report.h"
#include "transcript.h"

namespace {

const std::vector<std::string> Healthy = {"Found ZEL at Address 3", "Chan1=1.5, Sig=0,",
                                          "DLL Version = 1"};
// Differs from Healthy only in the reading of Chan1, the one place where Bound's expectation has a
// wildcard. The same pair therefore differs without an expectation and agrees with one.
const std::vector<std::string> Changed = {"Found ZEL at Address 3", "Chan1=-2.25, Sig=0,",
                                          "DLL Version = 1"};

// Makes a report with every entry point found, so that a failed binding never hides the code a
// test is about. With expected set, it also gets the lines of Healthy with any text allowed for
// the reading.
CheckReport Bound(int repeat, bool expected) {
  CheckReport report;
  report.Binding.Loaded = true;
  report.Binding.Entries.resize(ZelEntryPointCount);
  for (EntryBinding &entry : report.Binding.Entries) entry.Found = true;
  report.Options.RepeatCount = repeat;
  // Asking for one run counts as not asking for repeats, which is why a single run is called
  // "actual" in a diff and not "run 1".
  report.Options.RepeatGiven = repeat > 1;
  if (expected) {
    report.Expected = true;
    report.ExpectedLines = {"Found ZEL at Address 3", "Chan1=" EXPECT_ANY_TEXT ", Sig=0,",
                            "DLL Version = 1"};
  }
  return report;
}

struct CompareCase {
  int Repeat;          // --repeat
  bool Expected;       // --expect with Chan1={*}
  std::vector<std::string> First, Later;  // run 1's lines, run 2's
  bool FirstDiffers, LaterDiffers;
  const char *DiffHeader;  // the "+++" line of the first diff kept, "" for none
  const char *Reason;
};

// With an expectation, every run is held against it and run 1 is no longer the measure: a later
// run that matches the file passes even where run 1 did not. Without one, run 1 is the measure and
// cannot differ.
TEST(CompareRun, EveryRunAgainstTheExpectationElseRunOne) {
  const std::vector<std::string> noVersion = {"Found ZEL at Address 3", "Chan1=1.5, Sig=0,"};
  const CompareCase cases[] = {
      {2, false, Healthy, Healthy, false, false, "", "no expectation: the same as run 1"},
      {2, false, Healthy, Changed, false, true, "+++ run 2", "no expectation: a reading changed"},
      {2, true, Healthy, Changed, false, false, "", "the wildcard holds for run 2 as for run 1"},
      {2, true, Healthy, noVersion, false, true, "+++ run 2", "run 2 lost a line of FILE"},
      {2, true, noVersion, Healthy, true, false, "+++ run 1",
       "run 1 differs, run 2 matches FILE: compared with FILE, not with run 1"},
      {2, true, noVersion, noVersion, true, true, "+++ run 1",
       "both differ from FILE although they agree"},
      {1, true, noVersion, noVersion, true, false, "+++ actual", "a single run is \"actual\""},
  };
  for (const CompareCase &c : cases) {
    CheckReport report = Bound(c.Repeat, c.Expected);
    // CompareRun is given only the lines of the run at hand, so run 1's lines have to be in the
    // report before a later run can be compared with them.
    report.FirstRun.Lines = c.First;
    EXPECT_EQ(c.FirstDiffers, CompareRun(report, 1, c.First)) << c.Reason;
    if (c.Repeat > 1) {
      EXPECT_EQ(c.LaterDiffers, CompareRun(report, 2, c.Later)) << c.Reason;
    }
    // A difference of run 1 is kept in ExpectDiff and those of later runs in Repeats. The first of
    // the two that holds something is taken, so when both runs differ the header is run 1's.
    std::string first = !report.ExpectDiff.empty() ? report.ExpectDiff
                        : report.Repeats.empty()   ? ""
                                                   : report.Repeats[0].Diff;
    size_t at = first.find("+++ ");
    // Cuts the header out up to its line end, so that only the name given to the run is compared
    // and not the rest of the diff.
    std::string header = at == std::string::npos ? "" : first.substr(at, first.find('\n', at) - at);
    EXPECT_EQ(c.DiffHeader, header) << c.Reason;
    // Run 1 is never part of this count: when it alone differs from the file, DifferingRuns stays
    // 0 and the exit code is still 1.
    EXPECT_EQ(c.LaterDiffers ? 1 : 0, report.DifferingRuns) << c.Reason;
    if (c.LaterDiffers) {
      EXPECT_EQ(c.Expected, report.Repeats[0].AgainstExpectation) << c.Reason;
    }
    EXPECT_EQ(c.FirstDiffers || c.LaterDiffers ? ExitDiffers : ExitAsExpected,
              DecideExitCode(report))
        << c.Reason;
  }
}

TEST(CompareRun, KeepsTheFirstTenAndCountsTheRest) {
  CheckReport report = Bound(40, false);
  report.FirstRun.Lines = Healthy;
  CompareRun(report, 1, Healthy);
  // Even runs differ, odd ones do not: that makes 20 of 40. The ten kept are runs 2, 4 and so on
  // up to 20, which leaves 10 to be told only as a number.
  for (int run = 2; run <= 40; ++run) CompareRun(report, run, run % 2 ? Healthy : Changed);
  ASSERT_EQ((size_t)MaxRunsShown, report.Repeats.size());
  EXPECT_EQ(2, report.Repeats.front().Run);
  EXPECT_EQ(20, report.Repeats.back().Run);
  EXPECT_EQ(20, report.DifferingRuns) << "runs 2, 4, ..., 40";
  report.RunsDone = 40;
  std::string text = ClosingSections(report);
  EXPECT_NE(std::string::npos, text.find("  run 20 differs from run 1:\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("  run 22 differs")) << text;
  EXPECT_NE(std::string::npos, text.find("  10 more runs differ (the first 10 are shown)\n")) << text;
}

// Two forms of the same section: a fixed number of repeats is headed by the runs done of those
// asked for, a soak by its runs, the time used, the time allowed and the failures.
TEST(TextReport, RepeatsAgainstTheExpectationAndTheSoakSummary) {
  CheckReport report = Bound(3, true);
  report.RunsDone = 3;
  report.FirstRun.Lines = Healthy;
  for (int run = 1; run <= 3; ++run) CompareRun(report, run, Healthy);
  std::string text = ClosingSections(report);
  EXPECT_NE(std::string::npos,
            text.find("== repeats (3 of 3 runs)\n  every run after run 1 matches the expectation\n"))
      << text;

  CheckReport soak = Bound(1, true);
  soak.Options.DurationSeconds = 90;
  soak.Options.UntilFail = true;
  soak.FirstRun.Lines = Healthy;
  soak.RunsDone = 1234;
  soak.FailedRuns = 1;
  // 41570 ms is shown as 41.5 s: the tenths are cut off, not rounded.
  soak.RunMilliseconds = 41570;
  CompareRun(soak, 1, Healthy);
  // Run 1234 lacks two expected lines. Its diff is headed "run 1234" although the repeat count is
  // 1, since "actual" is kept for a single run.
  CompareRun(soak, 1234, {"Found ZEL at Address 3"});
  soak.StoppedAtDifference = true;
  text = ClosingSections(soak);
  EXPECT_NE(std::string::npos, text.find("== soak (1234 runs in 41.5 s of 90 s, 1 failed)\n"
                                         "  run 1234 differs from the expectation:\n"
                                         "--- expected\n+++ run 1234\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("  stopped at run 1234 (--until-fail)\n")) << text;
}

// The limit is set in microseconds and shown in milliseconds, 250500 as 250.5. With a limit set,
// the section appears even when no call was slow, and says so.
TEST(TextReport, SlowCallsNamedThenCounted) {
  CheckReport report = Bound(1, false);
  report.Options.SlowMicroseconds = 250500;
  EXPECT_NE(std::string::npos,
            ClosingSections(report).find("== slow calls (longer than 250.5 ms; notes, the exit code "
                                     "stays)\n  no call took longer\n"));
  CallRecord delay;
  delay.Run = 3;
  delay.Number = 4;
  delay.Entry = Zel_DLLDelayIndex;
  // The raw argument word of the call. The report shows it under the parameter's name, as
  // Delay=300.
  delay.Words[0] = 300;
  delay.Returned = true;
  delay.Microseconds = 300423;
  report.SlowCalls.push_back(delay);
  // Calls past the hundred that are kept are only counted. The report adds that number below the
  // named ones, and the figure of 100 is the limit and not the number shown here.
  report.SlowCallsNotNamed = 7;
  std::string text = ClosingSections(report);
  EXPECT_NE(std::string::npos, text.find("  run 3, call 4, Zel_DLLDelay(Delay=300) took 300.423 ms\n"
                                         "  7 more took longer (the first 100 are named)\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("  exit 0: all as expected\n")) << "a note only: " << text;
}

struct GravestCase {
  int First, Second, Code;
};

// First the rank of the codes in pairs, then a whole invocation over two units, then one where
// binding failed before any unit ran.
TEST(CheckReport, UnitsTogetherTakeTheGravestCode) {
  const GravestCase cases[] = {
      {0, 0, 0}, {0, 1, 1}, {1, 5, 5}, {5, 3, 3}, {3, 6, 6}, {6, 2, 2}, {2, 0, 2}, {1, 1, 1},
      {2, 7, 7}, {7, 0, 7},  // an exception comes before the driver's other outcomes
      {7, 4, 4}, {4, 0, 4},  // then a file not written before them all
      {4, 8, 8}, {8, 2, 8},  // and zelcheck's own failure first
  };
  // The codes go in as a set of bits, bit n for code n, so their order cannot matter: 7 and 4 give
  // 0x90 and the answer 4. The gravest is not the largest number, as 6 and 2 give 2.
  for (const GravestCase &c : cases)
    EXPECT_EQ(c.Code, GravestExitCode((1u << c.First) | (1u << c.Second)))
        << c.First << " and " << c.Second;
  // With all units asked for, the report of the last unit stands for the invocation and carries
  // the others in EarlierUnits.
  CheckReport report = Bound(1, false);
  report.Options.Unit = AllUnits;
  report.Unit = 7;
  report.RunsDone = 1;
  CheckReport earlier = Bound(1, false);
  earlier.RunsDone = 1;
  earlier.UnitTested = 3;
  earlier.FailedRun = 1;
  earlier.ExitCode = UnitExitCode(earlier);
  report.EarlierUnits.push_back(earlier);
  // UnitExitCode looks at one unit, DecideExitCode at all of them: unit 7 passed with 0, but unit
  // 3's 5 becomes the code of the invocation.
  EXPECT_EQ(ExitTestFailed, DecideExitCode(report)) << "unit 3 failed, unit 7 passed";
  report.ExitCode = DecideExitCode(report);
  std::string text = ClosingSections(report);
  EXPECT_NE(std::string::npos, text.find("== result (unit 7)\n  exit 0: all as expected\n")) << text;
  EXPECT_NE(std::string::npos,
            text.find("== result\n  unit 3: exit 5: the driver test did not get through\n"
                      "  unit 7: exit 0: all as expected\n"
                      "  exit 5: the driver test did not get through\n"))
      << text;
  CheckReport unbound;
  unbound.Options.Unit = AllUnits;
  unbound.ExitCode = ExitBindingFailed;
  EXPECT_EQ("== result\n  exit 2: binding failed\n", ClosingSections(unbound))
      << "no run, so no unit: the result alone";
}

// Runs done and failed, then the elapsed and the total time in milliseconds, and the line they
// must give.
struct ProgressCase {
  long long Runs, Failed;
  int64_t Elapsed, Total;
  const char *Line;
};

// Units in a row with the same exit code share a line of the result.
TEST(TextReport, UnitOutcomesInRangesOfTheSameCode) {
  // Units are joined when they stand next to each other in the list with the same code, not only
  // when their numbers follow on: 5 and 50 share a line, while 4 and 9 do not, as unit 7 with
  // another code lies between.
  const struct {
    std::vector<std::pair<int, bool>> Units;  // unit, its run failed
    const char *Lines;
    const char *Reason;
  } cases[] = {
      {{{3, false}, {4, false}, {5, false}, {50, false}},
       "  units 3-5 50: exit 0: all as expected\n", "every unit alike: one line"},
      {{{3, false}, {7, true}},
       "  unit 3: exit 0: all as expected\n  unit 7: exit 5: the driver test did not get through\n",
       "two codes, two lines"},
      {{{3, false}, {4, false}, {7, true}, {9, false}},
       "  units 3-4: exit 0: all as expected\n"
       "  unit 7: exit 5: the driver test did not get through\n"
       "  unit 9: exit 0: all as expected\n",
       "only units in a row are joined"},
  };
  for (const auto &c : cases) {
    CheckReport report = Bound(1, false);
    report.Options.Unit = AllUnits;
    for (size_t i = 0; i < c.Units.size(); ++i) {
      CheckReport unit = Bound(1, false);
      unit.Options.Unit = AllUnits;
      unit.RunsDone = 1;
      unit.UnitTested = c.Units[i].first;
      if (c.Units[i].second) unit.FailedRun = 1;
      unit.ExitCode = UnitExitCode(unit);
      if (i + 1 < c.Units.size()) {
        report.EarlierUnits.push_back(unit);
      } else {
        // The earlier units are handed over before the last unit's report takes the place of the
        // gathering one; the other way round the list would be lost.
        unit.EarlierUnits = report.EarlierUnits;
        report = unit;
      }
    }
    report.ExitCode = DecideExitCode(report);
    std::string text = ClosingSections(report);
    // The last "== result" heading is the one for the whole invocation, and the 10 added steps
    // over its text and line end.
    std::string section = text.substr(text.rfind("== result\n") + 10);
    // Compares up to the code of the final line and leaves its meaning out: "  exit " is 7
    // characters, and the digit, colon and blank are 3 more.
    EXPECT_EQ(c.Lines + std::string("  exit ") + std::to_string(report.ExitCode) + ": ",
              section.substr(0, section.rfind("  exit ") + 7 + 3)) << c.Reason << "\n" << text;
  }
}

// The rate is runs per second of elapsed time: 7 runs in 60 s give 0.1 and 12345 in 3 s give 4115.
// Time left is rounded up to a full second, so 89.7 s shows as 1:30 and 999 ms as 0:01, and it
// stops at 0:00 when the run goes over its time.
TEST(SoakProgress, RunsFailuresRateAndTimeLeft) {
  const ProgressCase cases[] = {
      {1, 0, 300, 90000, "zelcheck: 1 run, 0 failed, 3.3 runs/s, 1:30 left"},
      {12345, 2, 3000, 600000, "zelcheck: 12345 runs, 2 failed, 4115 runs/s, 9:57 left"},
      {7, 7, 60000, 7200000, "zelcheck: 7 runs, 7 failed, 0.1 runs/s, 1:59:00 left"},
      {100, 0, 10000, 10000, "zelcheck: 100 runs, 0 failed, 10 runs/s, 0:00 left"},
      {100, 0, 10400, 10000, "zelcheck: 100 runs, 0 failed, 9.6 runs/s, 0:00 left"},
      {5, 0, 0, 1000, "zelcheck: 5 runs, 0 failed, 5000 runs/s, 0:01 left"},  // 0 ms taken as 1
      {1, 0, 1, 1000, "zelcheck: 1 run, 0 failed, 1000 runs/s, 0:01 left"},
  };
  for (const ProgressCase &c : cases)
    EXPECT_EQ(c.Line, SoakProgressLine(c.Runs, c.Failed, c.Elapsed, c.Total));
  EXPECT_EQ("0:59", ClockText(59));
  EXPECT_EQ("1:00:00", ClockText(3600));
  // A week stays in hours, with no step up to days.
  EXPECT_EQ("168:00:00", ClockText(604800));
  EXPECT_EQ("0:00", ClockText(-5));
  // Tenths are cut off here too, so the time shown is never more than the time used: 41599 ms
  // gives 41.5 and 99 ms gives 0.0.
  EXPECT_EQ("41.5", SecondsText(41599));
  EXPECT_EQ("0.0", SecondsText(99));
}

}  // namespace
