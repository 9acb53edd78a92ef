#include "json_report.h"

#include "call_trace.h"
#include "contract_report.h"
#include "json_writer.h"
#include "run_outcome.h"
#include "text_report.h"
#include "zel_version.h"

namespace {

void WriteStrings(JsonWriter &json, const std::string &key,
                  const std::vector<std::string> &texts) {
  json.Key(key);
  json.BeginArray();
  for (const std::string &text : texts) json.String(text);
  json.EndArray();
}

void WriteFolders(JsonWriter &json, const LoadDiagnosis &d) {
  json.Key("folders_searched");
  json.BeginArray();
  for (const FolderLook &look : d.Folders) {
    json.BeginObject();
    json.Key("folder");
    json.String(look.Folder);
    json.Key("role");
    json.String(look.Role);
    json.Key("holds_driver");
    json.Bool(look.Holds);
    json.Key("what");
    if (look.Holds) json.String(look.What); else json.Null();
    json.EndObject();
  }
  json.EndArray();
  json.Key("skipped_in_current_folder");
  if (d.SkippedCopy.empty()) json.Null(); else json.String(d.SkippedCopy);
}

void WriteImports(JsonWriter &json, const LoadDiagnosis &d) {
  json.Key("imports");
  json.BeginArray();
  for (const ImportLook &look : d.Imports) {
    json.BeginObject();
    json.Key("name");
    json.String(look.Name);
    json.Key("found");
    json.Bool(look.Found);
    json.Key("where");
    if (look.Found) json.String(look.Where); else json.Null();
    json.EndObject();
  }
  json.EndArray();
  json.Key("import_folders");
  json.BeginArray();
  for (const SearchFolder &folder : d.ImportFolders) {
    json.BeginObject();
    json.Key("folder");
    json.String(folder.Path);
    json.Key("role");
    json.String(folder.Role);
    json.EndObject();
  }
  json.EndArray();
}

void WriteDiagnosis(JsonWriter &json, const LoadDiagnosis &d) {
  json.Key("diagnosis");
  if (!d.Made) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("by_name");
  json.Bool(d.ByName);
  if (d.ByName) WriteFolders(json, d);
  json.Key("file");
  if (d.File.empty()) json.Null(); else json.String(d.File);
  json.Key("file_exists");
  json.Bool(d.FileExists);
  json.Key("windows_library");
  json.Bool(d.Image.IsImage);
  json.Key("machine");
  if (d.Image.IsImage) json.String(MachineName(d.Image.Machine)); else json.Null();
  json.Key("is_64_bit");
  json.Bool(d.Image.Is64Bit);
  WriteImports(json, d);
  WriteStrings(json, "findings", DiagnosisFindings(d));
  json.EndObject();
}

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
  WriteDiagnosis(json, binding.Diagnosis);
  json.EndObject();
}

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
      if (attempt.Initialised) json.Number(attempt.InitStatus); else json.Null();
      json.EndObject();
    }
  }
  json.EndArray();
}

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

// The lines as text, and beside them each line's bytes in hex.
void WriteLines(JsonWriter &json, const std::string &key,
                const std::vector<std::string> &lines) {
  WriteStrings(json, key, lines);
  std::vector<std::string> hex;
  for (const std::string &line : lines) hex.push_back(HexBytes(line));
  WriteStrings(json, key + "_hex", hex);
}

// One argument's value on entry and on return; a text also as its bytes.
void WriteArgument(JsonWriter &json, const CallRecord &call, int argument) {
  const EntryArgument &info = EntryArguments[call.Entry].Arguments[argument];
  json.BeginObject();
  json.Key("name");
  json.String(info.Name);
  for (int after = 0; after < 2; ++after) {
    json.Key(after ? "on_return" : "on_entry");
    if (after && !call.Returned) json.Null(); else json.String(ArgumentText(call, argument, after != 0));
    if (info.Kind != KindText) continue;
    const std::vector<uint8_t> &bytes = after ? call.After[argument] : call.Before[argument];
    json.Key(after ? "on_return_hex" : "on_entry_hex");
    json.String(HexBytes(std::string(bytes.begin(), bytes.end())));
  }
  json.EndObject();
}

void WriteCall(JsonWriter &json, const CallRecord &call) {
  json.BeginObject();
  json.Key("run");
  json.Number(call.Run);
  json.Key("number");
  json.Number(call.Number);
  json.Key("entry_point");
  json.String(DriverEntryNames[call.Entry]);
  json.Key("arguments");
  json.BeginArray();
  for (int i = 0; i < EntryArguments[call.Entry].Count; ++i) WriteArgument(json, call, i);
  json.EndArray();
  json.Key("returned");
  json.Bool(call.Returned);
  json.Key("result");
  if (call.Returned) json.Number((int16_t)call.Result); else json.Null();
  json.Key("stack_difference");
  json.Number(call.StackDifference);
  json.Key("microseconds");
  if (call.Returned) json.Number(call.Microseconds); else json.Null();
  json.EndObject();
}

void WriteDurations(JsonWriter &json, const CheckReport &report) {
  json.Key("durations");
  json.BeginArray();
  for (const DurationRow &row : DurationRows(report.Durations, ZelEntryPointCount)) {
    json.BeginObject();
    json.Key("entry_point");
    json.String(DriverEntryNames[row.Entry]);
    json.Key("calls");
    json.Number((long long)row.Calls);
    json.Key("minimum_us");
    json.Number(row.Minimum);
    json.Key("median_us");
    json.Number(row.Median);
    json.Key("maximum_us");
    json.Number(row.Maximum);
    json.EndObject();
  }
  json.EndArray();
}

// The first run's calls, then the shutdown question's, and a hung call of
// a later run; the durations over every run.
void WriteTrace(JsonWriter &json, const CheckReport &report) {
  if (!report.Options.Trace) return;
  json.Key("calls");
  json.BeginArray();
  if (report.RunsDone > 0)
    for (const CallRecord &call : report.FirstRun.Calls) WriteCall(json, call);
  if (report.Shutdown.Answered) WriteCall(json, report.Shutdown.Call);
  if (report.Hung.Happened && report.Hung.Run != 1) WriteCall(json, report.Hung.Call);
  json.EndArray();
  WriteDurations(json, report);
}

void WriteOutcome(JsonWriter &json, const CheckReport &report) {
  json.Key("hung_call");
  if (!report.Hung.Happened) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("entry_point");
    json.String(DriverEntryNames[report.Hung.Call.Entry]);
    json.Key("run");
    json.Number(report.Hung.Run);
    json.Key("timeout_seconds");
    json.Number(report.Options.TimeoutSeconds);
    json.Key("message");
    json.String(report.Hung.Message);
    json.Key("call");
    WriteCall(json, report.Hung.Call);
    json.EndObject();
  }
  json.Key("failed_run");
  if (report.FailedRun) json.Number(report.FailedRun); else json.Null();
  WriteStrings(json, "test_failures", report.TestFailures);
  WriteStrings(json, "remarks", report.RunsDone > 0 ? RunRemarks(report.FirstRun)
                                                   : std::vector<std::string>());
  json.Key("shutdown");
  if (!report.Shutdown.Answered) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("card_in_use");
    json.Number(report.Shutdown.InUse);
    json.Key("zeltest_keeps_library");
    json.Bool(report.Shutdown.InUse != 0);
    json.EndObject();
  }
}

void WriteRepeats(JsonWriter &json, const CheckReport &report) {
  json.Key("repeats");
  json.BeginObject();
  json.Key("requested");
  json.Number(RunsToMake(report.Options));
  json.Key("completed");
  json.Number(report.RunsDone);
  json.Key("stopped_at_difference");
  json.Bool(report.StoppedAtDifference);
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
  const RunRecord *first = report.RunsDone > 0 ? &report.FirstRun : nullptr;
  const SearchRecord *search = first ? &first->Search : nullptr;
  JsonWriter json;
  json.BeginObject();
  json.Key("version");
  json.String(ZEL_VERSION_TEXT);
  WriteLibrary(json, report.Binding);
  WriteEntryPoints(json, report.Binding);
  json.Key("start_address");
  json.String(Hex4(report.StartAddress));
  json.Key("start_address_note");
  if (report.AddressNote.empty()) json.Null(); else json.String(report.AddressNote);
  WriteContractFindings(json, report);
  WriteSearch(json, search);
  WriteUnitTable(json, search);
  WriteLines(json, "lines", first ? first->Lines : std::vector<std::string>());
  WriteTrace(json, report);
  WriteRepeats(json, report);
  WriteExpectation(json, report);
  WriteOutcome(json, report);
  json.Key("exit_code");
  json.Number(report.ExitCode);
  json.Key("exit_meaning");
  json.String(ExitCodeMeaning(report.ExitCode));
  json.EndObject();
  return json.Text();
}
