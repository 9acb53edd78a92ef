#include "resource_growth.h"

const char *ResourceName(int kind) {
  switch (kind) {
    case ResourceHandles: return "handles";
    case ResourcePrivateBytes: return "private memory";
    case ResourceGdiObjects: return "GDI objects";
    case ResourceUserObjects: return "USER objects";
  }
  return "unknown";
}

void NoteRunResources(ResourceReport &report, int run, const ResourceSample &before,
                      const ResourceSample &after) {
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    if (!before.Counted[kind] || !after.Counted[kind]) continue;
    ResourceTrack &track = report.Tracks[kind];
    int64_t change = after.Value[kind] - before.Value[kind];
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
  if (later < 2 || track.GrewRuns < 2 || track.GrewRuns * 8 < later || track.Growth <= 0)
    return false;
  // The last quarter of the later runs, at least the last run.
  return track.LastGrew >= track.LastRun - later / 4;
}

std::string GroupedDigits(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return (value < 0 ? "-" : "") + text;
}

std::string ResourceAmount(int kind, int64_t value) {
  return GroupedDigits(value) + (kind == ResourcePrivateBytes ? " bytes" : "");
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

}  // namespace

std::vector<ContractFault> ResourceFindings(const ResourceReport &report) {
  std::vector<ContractFault> findings;
  for (int kind = 0; kind < ResourceKindCount; ++kind)
    if (report.Tracks[kind].Counted && GrewSteadily(report.Tracks[kind]))
      findings.push_back(GrowthFinding(kind, report.Tracks[kind]));
  return findings;
}
