/*
 * Words the resource counts taken around each run: as the text section, as the JSON member, and as
 * the reason a count was not judged. Each count has a ResourceTrack indexed by its kind, and the
 * text and JSON writers walk the kinds in the same order. Without Taken the section is empty and
 * the JSON member is null.
 */
#include "resource_report.h"

enum { FewestJudgedRuns = 3 };  // run 1, then the two GrewSteadily needs at least

namespace {

std::string RunRange(int first, int last) {
  return first == last ? "run " + std::to_string(first)
                       : "runs " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

std::string ResourceLine(const ResourceTrack &track, int kind) {
  if (!track.Counted) return "not counted: " + track.Source;
  if (track.Runs == 0) return "no run counted";
  std::string line = ResourceAmount(kind, track.BeforeFirst) + " before run " +
                     std::to_string(track.FirstRun) + ", " + GroupedDigits(track.AfterFirst) +
                     " after it";
  if (track.LaterRuns == 0) return line;
  // With FirstRun 1, LastRun 5 and GrewRuns 3 this ends in "grew within 3 of runs 2-5"; with
  // LastRun 2 the range shrinks to "run 2".
  return line + ", " + GroupedDigits(track.AfterLast) + " after run " +
         std::to_string(track.LastRun) + "; grew within " + std::to_string(track.GrewRuns) +
         " of " + RunRange(track.FirstRun + 1, track.LastRun);
}

std::string ResourceNotJudged(const CheckReport &report, int kind) {
  const ResourceTrack &track = report.Resources.Tracks[kind];
  // The first reason that holds is returned, so the options are asked before the counts that
  // depend on them.
  if (!report.Options.CheckLeaks) return "--no-leak-check";
  if (!RunsRepeat(report.Options)) return "one run: counted only across runs";
  if (!report.Resources.Taken) return "no run was made";
  if (!track.Counted) return "not counted: " + track.Source;
  // LaterRuns leaves out the first run, so fewer than 2 later runs means fewer than
  // FewestJudgedRuns in all; ResourceSection tests the same limit, and the two must change
  // together.
  if (track.LaterRuns < 2)
    return "too few runs to judge: " + std::to_string(FewestJudgedRuns) + " or more are needed";
  return "";
}

std::string ResourceSection(const CheckReport &report) {
  const ResourceReport &resources = report.Resources;
  if (!resources.Taken) return "";
  std::string text = "== resources (the process's, right before and after each run)\n";
  bool tooFew = false;
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    const ResourceTrack &track = resources.Tracks[kind];
    std::string name = ResourceName(kind);
    // A name of 16 characters or more still gets one space, so it never runs into its counts.
    text += "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') +
            ResourceLine(track, kind) + "\n";
    tooFew = tooFew || (track.Counted && track.LaterRuns < 2);
  }
  if (tooFew) text += "  growth is judged from " + std::to_string(FewestJudgedRuns) + " runs on\n";
  return text;
}

void WriteResources(JsonWriter &json, const CheckReport &report) {
  const ResourceReport &resources = report.Resources;
  json.Key("resources");
  if (!resources.Taken) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("counts");
  json.BeginArray();
  for (int kind = 0; kind < ResourceKindCount; ++kind) {
    const ResourceTrack &track = resources.Tracks[kind];
    json.BeginObject();
    json.Member("name", ResourceName(kind));
    json.Member("counted", track.Counted);
    json.Member("source", track.Source);
    // A count without runs keeps its object but has no numbers, so a reader must expect these
    // members to be absent.
    if (track.Counted && track.Runs > 0) {
      json.Member("first_run", track.FirstRun);
      json.Member("last_run", track.LastRun);
      json.Member("before_first_run", track.BeforeFirst);
      json.Member("after_first_run", track.AfterFirst);
      json.Member("after_last_run", track.AfterLast);
      json.Member("later_runs", track.LaterRuns);
      json.Member("runs_grown", track.GrewRuns);
      json.Member("growth", track.Growth);
      json.Member("steady_growth", GrowthFound(resources, kind));
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}
