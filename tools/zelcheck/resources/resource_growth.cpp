/*
 * Gathers the counts of each kind over the runs and turns steady growth into contract faults.
 * NoteRunResources folds a run's two samples into the report's tracks; once the runs are in,
 * ResourceFindings asks GrowthFound about each kind and words a fault for those that pass. Runs
 * have to be noted in ascending order, since the first one noted is the baseline and the last one
 * sets the window in which growth must still occur.
 */
#include "resource_growth.h"

const char *ResourceName(int kind) {
  switch (kind) {
    case ResourceHandles: return "handles";
    case ResourcePrivateBytes: return "private memory";
    case ResourceGdiObjects: return "GDI objects";
    case ResourceUserObjects: return "USER objects";
    case ResourceDriverHeap: return "the driver's heap blocks";
    case ResourceDriverThreads: return "threads the driver started";
  }
  return "unknown";
}

void NoteRunResources(ResourceReport &report, int run, const ResourceSample &before,
                      const ResourceSample &after) {
  for (int kind = 0; kind < AllResourceKinds; ++kind) {
    if (!before.Counted[kind] || !after.Counted[kind]) continue;
    ResourceTrack &track = report.Tracks[kind];
    int64_t change = after.Value[kind] - before.Value[kind];
    // The first counted run is only the baseline and stays out of Growth. A later run that shrinks
    // lowers Growth but not GrewRuns, so one run up 5 and one down 5 give a Growth of 0 with one
    // grown run.
    if (track.Runs++ == 0) {
      track.FirstRun = run;
      track.BeforeFirst = before.Value[kind];
      track.AfterFirst = after.Value[kind];
    } else {
      ++track.LaterRuns;
      track.Growth += change;
      if (change > 0) {
        ++track.GrewRuns;
        track.LastGrew = run;
      }
    }
    track.LastRun = run;
    track.AfterLast = after.Value[kind];
  }
}

bool GrewSteadily(const ResourceTrack &track) {
  int later = track.LaterRuns;
  // With runs 1 to 40 counted, 39 are later ones: 5 grown runs pass (5 * 8 = 40) where 4 fail, and
  // the last must be run 31 or after (40 - 39 / 4).
  if (later < 2 || track.GrewRuns < 2 || track.GrewRuns * 8 < later || track.Growth <= 0)
    return false;
  // The last quarter of the later runs, at least the last run.
  return track.LastGrew >= track.LastRun - later / 4;
}

std::string GroupedDigits(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 9609216 gets one before its second
    // and its fifth digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return (value < 0 ? "-" : "") + text;
}

std::string ResourceAmount(int kind, int64_t value) {
  bool bytes = kind == ResourcePrivateBytes || kind == ResourceDriverHeap;
  return GroupedDigits(value) + (bytes ? " bytes" : "");
}

namespace {

ContractFault GrowthFinding(int kind, const ResourceTrack &track) {
  ContractFault finding;
  finding.Kind = ContractResourceGrowth;
  finding.FirstRun = track.FirstRun + 1;
  finding.Run = track.LastRun;
  finding.GrownRuns = track.GrewRuns;
  finding.Growth = track.Growth;
  finding.Subject = ResourceName(kind);
  finding.Before = std::to_string(track.AfterFirst);
  finding.After = std::to_string(track.AfterLast);
  // The division by LaterRuns relies on GrewSteadily having required at least two. The two
  // after-run counts need not differ by Growth, which leaves out changes between runs.
  finding.Message = std::string(ResourceName(kind)) + " grew within " +
                    std::to_string(track.GrewRuns) + " of the " +
                    std::to_string(track.LaterRuns) + " runs after run " +
                    std::to_string(track.FirstRun) + ", by " +
                    ResourceAmount(kind, track.Growth) + " in all, " +
                    GroupedDigits(track.Growth / track.LaterRuns) + " a run: " +
                    ResourceAmount(kind, track.AfterFirst) + " after run " +
                    std::to_string(track.FirstRun) + ", " + GroupedDigits(track.AfterLast) +
                    " after run " + std::to_string(track.LastRun);
  return finding;
}

// Growth in most of the runs judged: what a leak of pages of the process's
// own (outside the driver's watched heap) gives, and the system's noise
// never does.
bool GrewInMostRuns(const ResourceTrack &track) {
  return GrewSteadily(track) && track.GrewRuns * 2 > track.LaterRuns;
}

}  // namespace

bool PrivateMemoryJudgedLoosely(const ResourceReport &report) {
  return report.Tracks[ResourceDriverHeap].Counted;
}

bool GrowthFound(const ResourceReport &report, int kind) {
  const ResourceTrack &track = report.Tracks[kind];
  if (!track.Counted || !GrewSteadily(track)) return false;
  // Growth of the driver's heap or threads already accounts for the pages, so they are not
  // reported again. The nested calls end there, as neither kind enters this branch.
  if (kind == ResourcePrivateBytes && PrivateMemoryJudgedLoosely(report))
    return GrewInMostRuns(track) && !GrowthFound(report, ResourceDriverHeap) &&
           !GrowthFound(report, ResourceDriverThreads);
  return true;
}

std::vector<ContractFault> ResourceFindings(const ResourceReport &report) {
  std::vector<ContractFault> findings;
  for (int kind = 0; kind < AllResourceKinds; ++kind)
    if (GrowthFound(report, kind)) {
      findings.push_back(GrowthFinding(kind, report.Tracks[kind]));
      if (!report.Holders[kind].empty()) findings.back().Message += "; " + report.Holders[kind];
    }
  return findings;
}
