// The leak check's rule: which patterns of counts before and after each
// run are a steady growth, and which are noise, setting up, or zelcheck's
// own keeping between runs; then the finding's words and why a count is
// not judged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "check_report.h"
#include "resource_growth.h"
#include "resource_report.h"

namespace {

// What a count does within run r (after minus before), and between run r
// and the next.
typedef std::function<int64_t(int run)> Change;

// Stands for a count that does not move. It is the default between runs, so a case that names only
// a change within runs has nothing else moving its count.
Change Never() {
  return [](int) { return 0; };
}

// Builds a track by feeding made-up samples through NoteRunResources, so the tests judge what the
// real bookkeeping yields and not fields filled in by hand. The samples always go in under
// ResourceHandles; a caller may store the returned track under another kind, as LeakingReport does
// for private memory.
ResourceTrack Track(int runs, Change within, Change between = Never(), int64_t first = 100) {
  ResourceReport report;
  int64_t value = first;
  for (int run = 1; run <= runs; ++run) {
    ResourceSample before, after;
    // Both samples must be marked as counted: a run with only one of its two counts is left out of
    // the track.
    before.Counted[ResourceHandles] = after.Counted[ResourceHandles] = true;
    before.Value[ResourceHandles] = value;
    value += within(run);
    after.Value[ResourceHandles] = value;
    NoteRunResources(report, run, before, after);
    // Moves the value after the run's samples are noted, so this change shows only as a gap
    // between one run's after and the next run's before. After the last run it has no effect.
    value += between(run);
  }
  ResourceTrack track = report.Tracks[ResourceHandles];
  track.Counted = true;  // as StartResourceCounting marks a count the system keeps
  track.Source = "counted so";
  return track;
}

struct RuleCase {
  const char *Reason;
  int Runs;
  Change Within;
  Change Between;
  bool Steady;
};

// Run 1 is left out of the judging, so 40 runs give 39 to judge. The cases near the limits pin
// three conditions: growth in at least one in eight of the later runs, some growth in the last
// quarter, and a net gain over them.
TEST(ResourceGrowth, TellsSteadyGrowthFromNoiseAndSettingUp) {
  // Every 8th run of 1000 gives 125 growing runs out of 999, and 125 * 8 = 1000 just reaches 999;
  // every 9th gives 111, and 888 falls short. Setting up until run 30 of 40 grows in 29 of 39
  // runs, so only the flat last quarter clears it. In the last case each run goes from 100 to 102
  // and back, so comparing the levels after the first and last runs would show nothing.
  const RuleCase cases[] = {
      {"nothing moves in 40 runs", 40, Never(), Never(), false},
      {"a handle a run from run 1, three runs", 3, [](int) { return 1; }, Never(), true},
      {"a handle a run, two runs: one run after the first is too few", 2,
       [](int) { return 1; }, Never(), false},
      {"run 1 sets up for good, nothing after", 40, [](int r) { return r == 1 ? 5 : 0; },
       Never(), false},
      {"one page in run 17 of 10000, the noise measured", 10000,
       [](int r) { return r == 17 ? 4096 : 0; }, Never(), false},
      {"a page in 2 of 2000 runs, one of them late", 2000,
       [](int r) { return r == 40 || r == 1990 ? 4096 : 0; }, Never(), false},
      {"a page every 8th run of 1000 (512 bytes a run): one run in eight", 1000,
       [](int r) { return r % 8 == 0 ? 4096 : 0; }, Never(), true},
      {"a page every 9th run of 1000: fewer than one in eight", 1000,
       [](int r) { return r % 9 == 0 ? 4096 : 0; }, Never(), false},
      {"setting up over runs 2-25 of 40, then flat: it stopped", 40,
       [](int r) { return r <= 25 ? 1 : 0; }, Never(), false},
      {"setting up over runs 2-30 of 40: the last quarter (runs 31-40) flat", 40,
       [](int r) { return r <= 30 ? 1 : 0; }, Never(), false},
      {"a leak that begins at run 30 of 40 and goes on", 40,
       [](int r) { return r >= 30 ? 2 : 0; }, Never(), true},
      {"growing in every run but the last", 40, [](int r) { return r < 40 ? 1 : 0; }, Never(),
       true},
      {"up within one run, down within the next: nothing gained", 40,
       [](int r) { return r % 2 ? 1 : -1; }, Never(), false},
      {"zelcheck's keeping between runs never counts", 40, Never(), [](int) { return 4096; },
       false},
      {"what a run frees between runs does not hide a leak within them", 40,
       [](int) { return 2; }, [](int) { return -2; }, true},
  };
  for (const RuleCase &c : cases)
    EXPECT_EQ(c.Steady, GrewSteadily(Track(c.Runs, c.Within, c.Between))) << c.Reason;
}

// From 26, two a run leaves 26 + 2 * 40 = 106 after run 40. Growth is 39 * 2 = 78, not 80, because
// run 1's own two are not part of it.
TEST(ResourceGrowth, TheTrackKeepsTheCountsAroundTheRuns) {
  ResourceTrack track = Track(40, [](int) { return 2; }, [](int) { return 0; }, 26);
  EXPECT_EQ(40, track.Runs);
  EXPECT_EQ(1, track.FirstRun);
  EXPECT_EQ(40, track.LastRun);
  EXPECT_EQ(26, track.BeforeFirst);
  EXPECT_EQ(28, track.AfterFirst);
  EXPECT_EQ(106, track.AfterLast);
  EXPECT_EQ(39, track.LaterRuns);
  EXPECT_EQ(39, track.GrewRuns);
  EXPECT_EQ(78, track.Growth);
}

TEST(ResourceGrowth, ACountNotTakenAroundARunIsLeftOutOfIt) {
  ResourceReport report;
  ResourceSample before, after;
  before.Counted[ResourceGdiObjects] = true;  // the after count failed
  // A value without its Counted flag must not be used: if it were, this run would look like a rise
  // to 50.
  after.Value[ResourceGdiObjects] = 50;
  NoteRunResources(report, 1, before, after);
  EXPECT_EQ(0, report.Tracks[ResourceGdiObjects].Runs);
}

// A report with two leaking counts, which the later tests alter one piece at a time. Their
// expected texts spell out its numbers, so a change here means changing those too.
CheckReport LeakingReport() {
  CheckReport report;
  report.Options.RepeatCount = 40;
  report.RunsDone = 40;
  report.Resources.Taken = true;
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    // Relies on the order of the kinds: those up to ResourcePrivateBytes are counted, those after
    // it are not and supply the "not counted" cases.
    report.Resources.Tracks[kind].Counted = kind <= ResourcePrivateBytes;
    report.Resources.Tracks[kind].Source = "counted so";
  }
  report.Resources.Tracks[ResourceHandles] = Track(40, [](int) { return 2; }, Never(), 26);
  // One page a run: 16,523,264 + 4,096 = 16,527,360 after run 1, and 39 * 4,096 = 159,744 more
  // makes 16,687,104 after run 40.
  report.Resources.Tracks[ResourcePrivateBytes] =
      Track(40, [](int) { return 4096; }, Never(), 16523264);
  return report;
}

TEST(ResourceGrowth, AFindingNamesTheCountPerRunAndTheRuns) {
  std::vector<ContractFault> findings = ResourceFindings(LeakingReport().Resources);
  // ASSERT and not EXPECT, since the lines below index both findings.
  ASSERT_EQ(2u, findings.size());
  EXPECT_EQ("runs 2-40", FindingPlace(findings[0]));
  EXPECT_EQ(ContractResourceGrowth, findings[0].Kind);
  EXPECT_FALSE(IsContractNote(findings[0].Kind)) << "a fault: exit code 3";
  EXPECT_EQ("handles grew within 39 of the 39 runs after run 1, by 78 in all, 2 a run: 28 "
            "after run 1, 106 after run 40",
            findings[0].Message);
  EXPECT_EQ(2, findings[0].FirstRun);
  EXPECT_EQ(40, findings[0].Run);
  EXPECT_EQ("private memory grew within 39 of the 39 runs after run 1, by 159,744 bytes in all, "
            "4,096 a run: 16,527,360 bytes after run 1, 16,687,104 after run 40",
            findings[1].Message);
}

TEST(ResourceGrowth, NoFindingForACountTheSystemDoesNotKeep) {
  CheckReport report = LeakingReport();
  // The track keeps its 39 growing runs, so the flag alone must hold the finding back.
  report.Resources.Tracks[ResourceHandles].Counted = false;
  std::vector<ContractFault> findings = ResourceFindings(report.Resources);
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ("private memory", findings[0].Subject);
}

TEST(ResourceReport, SaysWhyACountWasNotJudged) {
  // An empty NotJudged means the count was judged. Change here edits the report and hides the
  // typedef of that name inside this struct.
  const struct {
    const char *Reason;
    std::function<void(CheckReport &)> Change;
    int Kind;
    std::string NotJudged;
  } cases[] = {
      {"judged", [](CheckReport &) {}, ResourceHandles, ""},
      {"--no-leak-check", [](CheckReport &r) { r.Options.CheckLeaks = false; }, ResourceHandles,
       "--no-leak-check"},
      {"one run", [](CheckReport &r) { r.Options.RepeatCount = 1; }, ResourceHandles,
       "one run: counted only across runs"},
      {"binding failed: no run",
       [](CheckReport &r) {
         // Drops the tracks along with the Taken mark, as when nothing ever ran.
         r.Resources = ResourceReport();
         r.RunsDone = 0;
       },
       ResourceHandles, "no run was made"},
      {"the system keeps no such count", [](CheckReport &) {}, ResourceGdiObjects,
       "not counted: counted so"},
      {"two runs: too few",
       [](CheckReport &r) { r.Resources.Tracks[ResourceHandles] = Track(2, Never()); },
       ResourceHandles, "too few runs to judge: 3 or more are needed"},
  };
  for (const auto &c : cases) {
    // A fresh report for each case, so one case's edit cannot reach the next.
    CheckReport report = LeakingReport();
    c.Change(report);
    EXPECT_EQ(c.NotJudged, ResourceNotJudged(report, c.Kind)) << c.Reason;
  }
}

TEST(ResourceReport, TheSectionHasALinePerCount) {
  CheckReport report = LeakingReport();
  EXPECT_EQ("== resources (the process's, right before and after each run)\n"
            "  handles         26 before run 1, 28 after it, 106 after run 40; grew within 39 of "
            "runs 2-40\n"
            "  private memory  16,523,264 bytes before run 1, 16,527,360 after it, 16,687,104 "
            "after run 40; grew within 39 of runs 2-40\n"
            "  GDI objects     not counted: counted so\n"
            "  USER objects    not counted: counted so\n",
            ResourceSection(report));
  // The tracks are still filled in, so it is Taken that decides whether the section appears.
  report.Resources.Taken = false;
  EXPECT_EQ("", ResourceSection(report)) << "nothing counted: no section";
}

}  // namespace
