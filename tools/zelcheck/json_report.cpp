/*
 * Turns a finished CheckReport into one JSON text. JsonReport opens the top object and passes a
 * single JsonWriter through the Write functions, each of which adds its own members to that
 * object, so the order of the calls is the order in the document. The writers leave the report
 * unchanged, and a section without data keeps its key, with null or an empty array as its value.
 */
#include "json_report.h"

#include "contract_report.h"
#include "json_writer.h"
#include "text_report.h"

namespace {

// Exactly one of path and error is null, depending on Loaded: a loaded library has a path and no
// error, a failed load an error object with code and text.
void WriteLibrary(JsonWriter &json, const BindingReport &binding) {
  json.Key("library");
  json.BeginObject();
  json.Key("requested");
  json.String(binding.Requested);
  json.Key("safe_search");
  json.Bool(binding.SafeSearch);
  json.Key("loaded");
  json.Bool(binding.Loaded);
  json.Key("path");
  if (binding.Loaded) json.String(binding.LoadedPath); else json.Null();
  json.Key("error");
  if (binding.Loaded) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("code");
    json.Number((long long)binding.LoadError);
    json.Key("text");
    json.String(binding.LoadErrorText);
    json.EndObject();
  }
  json.EndObject();
}

// An entry without near misses still gets an empty near_misses array, so a reader need not test
// for the key.
void WriteEntryPoints(JsonWriter &json, const BindingReport &binding) {
  json.Key("entry_points");
  json.BeginArray();
  for (const EntryBinding &entry : binding.Entries) {
    json.BeginObject();
    json.Key("name");
    json.String(entry.Name);
    json.Key("found");
    json.Bool(entry.Found);
    json.Key("near_misses");
    json.BeginArray();
    for (const NearMiss &miss : entry.NearMisses) {
      json.BeginObject();
      json.Key("name");
      json.String(miss.Name);
      json.Key("reason");
      json.String(miss.Reason);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("binding_complete");
  json.Bool(BindingComplete(binding));
}

// A null search gives an empty array, just as a search without attempts does.
void WriteSearch(JsonWriter &json, const SearchRecord *search) {
  json.Key("search");
  json.BeginArray();
  if (search != nullptr) {
    for (const SearchAttempt &attempt : search->Attempts) {
      json.BeginObject();
      json.Key("address");
      json.String(Hex4(attempt.Address));
      json.Key("handle");
      json.Number(attempt.Handle);
      json.Key("init_status");
      // Null keeps an address that was not initialised apart from one whose status is 0.
      if (attempt.Initialised) json.Number(attempt.InitStatus); else json.Null();
      json.EndObject();
    }
  }
  json.EndArray();
}

// Null means that no table was seen; a table seen with no unit online gives an object whose online
// array is empty.
void WriteUnitTable(JsonWriter &json, const SearchRecord *search) {
  json.Key("unit_table");
  if (search == nullptr || !search->TableSeen) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("entries");
  json.BeginArray(true);
  for (int16_t entry : search->UnitTable) json.Number(entry);
  json.EndArray();
  json.Key("online");
  json.BeginArray(true);
  for (int unit : OnlineUnits(*search)) json.Number(unit);
  json.EndArray();
  json.EndObject();
}

void WriteLines(JsonWriter &json, const std::string &key,
                const std::vector<std::string> &lines) {
  json.Key(key);
  json.BeginArray();
  for (const std::string &line : lines) json.String(line);
  json.EndArray();
}

void WriteRepeats(JsonWriter &json, const CheckReport &report) {
  json.Key("repeats");
  json.BeginObject();
  json.Key("requested");
  json.Number(report.Options.RepeatCount);
  json.Key("completed");
  json.Number(report.RunsDone);
  json.Key("differing");
  json.BeginArray();
  for (const RepeatDifference &repeat : report.Repeats) {
    json.BeginObject();
    json.Key("run");
    json.Number(repeat.Run);
    json.Key("diff");
    json.String(repeat.Diff);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// The test of Expected comes first because an empty ExpectDiff counts as a match: without it, a
// report that compared nothing could read as matched.
void WriteExpectation(JsonWriter &json, const CheckReport &report) {
  json.Key("expectation");
  if (!report.Expected) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("file");
  json.String(report.Options.ExpectPath);
  json.Key("matched");
  json.Bool(report.ExpectDiff.empty());
  json.Key("diff");
  json.String(report.ExpectDiff);
  json.EndObject();
}

}  // namespace

std::string JsonReport(const CheckReport &report) {
  // FirstRun counts only once a run is done. With RunsDone 0 both pointers are null, so search and
  // lines come out as empty arrays and unit_table as null.
  const RunRecord *first = report.RunsDone > 0 ? &report.FirstRun : nullptr;
  const SearchRecord *search = first ? &first->Search : nullptr;
  JsonWriter json;
  json.BeginObject();
  WriteLibrary(json, report.Binding);
  WriteEntryPoints(json, report.Binding);
  json.Key("start_address");
  json.String(Hex4(report.StartAddress));
  WriteContractFindings(json, report);
  WriteSearch(json, search);
  WriteUnitTable(json, search);
  WriteLines(json, "lines", first ? first->Lines : std::vector<std::string>());
  WriteRepeats(json, report);
  WriteExpectation(json, report);
  json.Key("exit_code");
  json.Number(report.ExitCode);
  json.Key("exit_meaning");
  json.String(ExitCodeMeaning(report.ExitCode));
  json.EndObject();
  return json.Text();
}
