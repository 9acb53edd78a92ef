/*
 * Writes the check's outcome as one JSON document. One JsonWriter passes by reference through the
 * functions and takes the members as they are called, so the order of calls is the order of
 * members, and a function that begins an object or array has to end it before it returns. Many
 * members stay in the document as null when they have no value; others appear only in the cases
 * noted beside them. With all units asked for, the results of a unit move into the objects of
 * units, while library, entry points, hang, exception and shutdown stay at the top.
 */
#include "json_report.h"

#include <stdio.h>

#include "call_trace.h"
#include "contract_report.h"
#include "json_writer.h"
#include "resource_report.h"
#include "run_outcome.h"
#include "text_report.h"
#include "text_formats.h"
#include "zel_version.h"

namespace {

// An empty list gives an empty array, not null, so a reader can loop over it without a test.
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
    json.Member("folder", look.Folder);
    json.Member("role", look.Role);
    json.Member("holds_driver", look.Holds);
    // Describes the copy found in the folder, so it is null where the folder holds none.
    json.MemberOrNull("what", look.Holds, look.What);
    json.EndObject();
  }
  json.EndArray();
  json.MemberOrNull("skipped_in_current_folder", !d.SkippedCopy.empty(), d.SkippedCopy);
}

void WriteImports(JsonWriter &json, const LoadDiagnosis &d) {
  json.Key("imports");
  json.BeginArray();
  // Imports is one flat list in which Depth 0 marks the driver's own imports. nested is updated
  // before the deeper ones are skipped, so this single pass also finds out whether the second
  // array is needed.
  bool nested = false;
  for (const ImportLook &look : d.Imports) {
    nested = nested || look.Depth > 0;
    if (look.Depth > 0) continue;
    json.BeginObject();
    json.Member("name", look.Name);
    json.Member("found", look.Found);
    json.MemberOrNull("where", look.Found, look.Where);
    json.EndObject();
  }
  json.EndArray();
  // The libraries those import, followed where they lie beside the driver:
  // a member of its own only when there are some.
  if (nested) {
    json.Key("imports_of_imports");
    json.BeginArray();
    for (const ImportLook &look : d.Imports) {
      if (look.Depth == 0) continue;
      json.BeginObject();
      json.Member("name", look.Name);
      json.Member("imported_by", look.ImportedBy);
      json.Member("found", look.Found);
      json.MemberOrNull("where", look.Found, look.Where);
      json.EndObject();
    }
    json.EndArray();
  }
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
  // A null here means that no diagnosis was made, as against one that was made and found nothing.
  if (!d.Made) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Member("by_name", d.ByName);
  // The folder search belongs to a library asked for by name; otherwise folders_searched and
  // skipped_in_current_folder are missing from the object, not null.
  if (d.ByName) WriteFolders(json, d);
  json.MemberOrNull("file", !d.File.empty(), d.File);
  json.Member("file_exists", d.FileExists);
  json.Member("windows_library", d.Image.IsImage);
  json.MemberOrNull("machine", d.Image.IsImage, MachineName(d.Image.Machine));
  json.Member("is_64_bit", d.Image.Is64Bit);
  WriteImports(json, d);
  WriteStrings(json, "findings", DiagnosisFindings(d));
  json.EndObject();
}

void WriteLibrary(JsonWriter &json, const BindingReport &binding) {
  json.Key("library");
  json.BeginObject();
  json.Member("requested", binding.Requested);
  json.Member("safe_search", binding.SafeSearch);
  json.Member("loaded", binding.Loaded);
  json.MemberOrNull("path", binding.Loaded, binding.LoadedPath);
  // path and error complement each other: a loaded library has a path and a null error, one that
  // failed to load the reverse.
  json.Key("error");
  if (binding.Loaded) {
    json.Null();
  } else {
    json.BeginObject();
    json.Member("code", (long long)binding.LoadError);
    json.Member("text", binding.LoadErrorText);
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
    json.Member("name", entry.Name);
    json.Member("found", entry.Found);
    json.Key("near_misses");
    json.BeginArray();
    for (const NearMiss &miss : entry.NearMisses) {
      json.BeginObject();
      json.Member("name", miss.Name);
      json.Member("reason", miss.Reason);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Member("binding_complete", BindingComplete(binding));
  // Leaves before binding_findings, so a member that belongs in every document has to be written
  // above this line.
  if (binding.Findings.empty()) return;  // a member of its own only when there are some
  json.Key("binding_findings");
  json.BeginArray();
  for (const BindingFinding &finding : binding.Findings) {
    json.BeginObject();
    json.Member("kind", finding.Kind);
    json.MemberOrNull("entry_point", !finding.EntryPoint.empty(), finding.EntryPoint);
    json.Member("message", finding.Message);
    json.EndObject();
  }
  json.EndArray();
}

void WriteSearch(JsonWriter &json, const SearchRecord *search) {
  json.Key("search");
  json.BeginArray();
  // Without a finished run there is no search to show, and the array stays empty.
  if (search != nullptr) {
    for (const SearchAttempt &attempt : search->Attempts) {
      json.BeginObject();
      json.Member("address", Hex4(attempt.Address));
      json.Member("handle", attempt.Handle);
      // An attempt that did not get as far as initialising has null, so that it cannot be mistaken
      // for a status of 0.
      json.MemberOrNull("init_status", attempt.Initialised, attempt.InitStatus);
      json.EndObject();
    }
  }
  json.EndArray();
}

void WriteUnitTable(JsonWriter &json, const SearchRecord *search) {
  json.Key("unit_table");
  // null when the table was not seen, which differs from a table without online units: that one
  // has its entries and an empty online array. online is derived by OnlineUnits from the same
  // record.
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
  // Both arrays have one item per line in the same order, so item i of the hex array gives the
  // bytes of line i.
  std::vector<std::string> hex;
  for (const std::string &line : lines) hex.push_back(HexBytes(line));
  WriteStrings(json, key + "_hex", hex);
}

// One argument's value on entry and on return; a text also as its bytes.
void WriteArgument(JsonWriter &json, const CallRecord &call, int argument) {
  const EntryArgument &info = EntryArguments[call.Entry].Arguments[argument];
  json.BeginObject();
  json.Member("name", info.Name);
  // The first pass writes the value on entry, the second the value on return, which is null for a
  // call that did not return. A text argument gets its bytes in hex after each of the two.
  for (int after = 0; after < 2; ++after) {
    json.MemberOrNull(after ? "on_return" : "on_entry", !after || call.Returned,
                      ArgumentText(call, argument, after != 0));
    if (info.Kind != KindText) continue;
    const std::vector<uint8_t> &bytes = call.Pointee(argument, after != 0);
    json.Member(after ? "on_return_hex" : "on_entry_hex",
                HexBytes(std::string(bytes.begin(), bytes.end())));
  }
  json.EndObject();
}

void WriteCall(JsonWriter &json, const CallRecord &call) {
  json.BeginObject();
  json.Member("run", call.Run);
  json.Member("number", call.Number);
  json.Member("entry_point", DriverEntryNames[call.Entry]);
  json.Key("arguments");
  json.BeginArray();
  for (int i = 0; i < EntryArguments[call.Entry].Count; ++i) WriteArgument(json, call, i);
  json.EndArray();
  json.Member("returned", call.Returned);
  json.Member("raised", call.Raised);
  // The result is taken as a signed 16-bit number, so 65535 is written as -1. A call that did not
  // return has null here and for its time, since neither exists.
  json.MemberOrNull("result", call.Returned, (int16_t)call.Result);
  json.Member("stack_difference", call.StackDifference);
  json.MemberOrNull("microseconds", call.Returned, call.Microseconds);
  json.EndObject();
}

void WriteDurations(JsonWriter &json, const CheckReport &report) {
  json.Key("durations");
  json.BeginArray();
  // The HTML page's percentile table marks its cells with these same keys, minimum_us aside, so a
  // rename here has to be made there too.
  for (const DurationRow &row : DurationRows(report.Durations, ZelEntryPointCount)) {
    json.BeginObject();
    json.Member("entry_point", DriverEntryNames[row.Entry]);
    json.Member("calls", (long long)row.Calls);
    json.Member("minimum_us", row.Minimum);
    json.Member("median_us", row.Median);
    json.Member("percentile_95_us", row.Percentile95);
    json.Member("percentile_99_us", row.Percentile99);
    json.Member("maximum_us", row.Maximum);
    json.EndObject();
  }
  json.EndArray();
}

// The first run's calls, those of each later run traced, then the
// shutdown question's, and a hung call of a later run; the durations over
// every run.
void WriteTrace(JsonWriter &json, const CheckReport &report) {
  // Both calls and durations hang on this option: without it neither member is in the document.
  if (!report.Options.Trace) return;
  json.Key("calls");
  json.BeginArray();
  if (report.RunsDone > 0)
    for (const CallRecord &call : report.FirstRun.Calls) WriteCall(json, call);
  for (const TracedRun &run : report.TracedRuns)
    for (const CallRecord &call : run.Calls) WriteCall(json, call);
  if (report.Shutdown.Answered) WriteCall(json, report.Shutdown.Call);
  if (report.Hung.Happened && report.Hung.Run != 1) WriteCall(json, report.Hung.Call);
  json.EndArray();
  WriteDurations(json, report);
}

void WriteNullableText(JsonWriter &json, const char *key, const std::string &text) {
  json.Key(key);
  // Treats an empty text as no value, so it suits members for which an empty text would say
  // nothing.
  if (text.empty()) json.Null(); else json.String(text);
}

// driver_exception: where, the call (for one raised in a call), the code
// and its name, the address as module and offset, an access violation's
// access, whether it was caught before zelcheck's frame, the message.
void WriteDriverException(JsonWriter &json, const DriverException &raised) {
  json.Key("driver_exception");
  if (!raised.Happened) {
    json.Null();
    return;
  }
  // run, entry_point and call describe the call that raised; for an exception raised elsewhere the
  // record's Call is not read and the three are null.
  bool inCall = raised.Place == ExceptionInCall;
  json.BeginObject();
  json.Key("where");
  json.String(ExceptionPlaceName(raised.Place));
  json.Key("run");
  if (inCall) json.Number(raised.Call.Run); else json.Null();
  json.Key("entry_point");
  if (inCall) json.String(DriverEntryNames[raised.Call.Entry]); else json.Null();
  json.Key("abort");
  json.Bool(raised.Abort);
  json.Key("code");
  // An abort is written without an exception code or address: the code, its hex form and name, the
  // address, module and offset are all null for it.
  if (raised.Abort) json.Null(); else json.Number((long long)raised.Code);
  WriteNullableText(json, "code_hex", raised.Abort ? "" : Hex8(raised.Code));
  const char *name = ExceptionCodeName(raised.Code);
  WriteNullableText(json, "name", raised.Abort || name == nullptr ? "" : name);
  WriteNullableText(json, "address", raised.Abort ? "" : FaultAddressText(raised));
  WriteNullableText(json, "module", raised.Abort ? "" : raised.Module);
  json.Key("offset");
  // An offset says something only relative to a module, so without one it is null too.
  if (raised.Abort || raised.Module.empty()) json.Null(); else json.Number((long long)raised.Offset);
  const char *access = AccessName(raised.Access);
  WriteNullableText(json, "access", access == nullptr ? "" : access);
  WriteNullableText(json, "access_address", access == nullptr ? "" : Hex8(raised.AccessAddress));
  json.Key("caught_before_zelcheck");
  json.Bool(raised.CaughtFirst);
  // Only for a fault put down to the stack's alignment.
  if (raised.MisalignedBy != 0) json.Member("esp_mod_16", raised.MisalignedBy);
  json.Key("message");
  json.String(raised.Message);
  json.Key("call");
  if (inCall) WriteCall(json, raised.Call); else json.Null();
  json.EndObject();
}

// The load or the release that hung has no call: the step is named.
void WriteHungStep(JsonWriter &json, const CheckReport &report) {
  // Writes the value alone: WriteHungCall has already written the key hung_call, so a call from
  // elsewhere needs a key first.
  json.BeginObject();
  json.Member("step", report.Hung.Step == StepLoad ? "load" : "release");
  json.Key("timeout_seconds");
  // Whole milliseconds with three decimals: 2500 stands for 2.5 seconds.
  json.Decimal(report.Options.TimeoutMilliseconds, 3);
  json.Member("message", report.Hung.Message);
  json.EndObject();
}

// Present only when the worker ended before its work did.
void WriteProcessEnded(JsonWriter &json, const CheckReport &report) {
  const WorkerEnd &ended = report.Ended;
  if (!ended.Happened) return;
  // Indexed by the value of Step, so the names have to stand in the order of that enumeration, and
  // a new step needs its name here.
  static const char *const steps[] = {"call", "load", "release", "after_release", "other"};
  json.Key("process_ended");
  json.BeginObject();
  json.Member("step", steps[ended.Step]);
  json.MemberOrNull("exit_code", ended.ExitCodeKnown, (long long)ended.ExitCode);
  json.MemberOrNull("stream_problem", !ended.Stream.empty(), ended.Stream);
  json.Member("message", ended.Message);
  json.Key("call");
  if (ended.InCall) WriteCall(json, ended.Call); else json.Null();
  json.EndObject();
}

void WriteHungCall(JsonWriter &json, const CheckReport &report) {
  // Comes before the returns below, so process_ended is written whether or not there was a hang.
  WriteProcessEnded(json, report);
  json.Key("hung_call");
  if (!report.Hung.Happened) {
    json.Null();
    return;
  }
  if (report.Hung.Step != StepCall) return WriteHungStep(json, report);
  json.BeginObject();
  json.Member("entry_point", DriverEntryNames[report.Hung.Call.Entry]);
  json.Member("run", report.Hung.Run);
  json.Key("timeout_seconds");
  json.Decimal(report.Options.TimeoutMilliseconds, 3);
  json.Member("message", report.Hung.Message);
  json.Key("call");
  WriteCall(json, report.Hung.Call);
  json.EndObject();
}

void WriteUnitOutcome(JsonWriter &json, const CheckReport &report) {
  // A FailedRun of 0 stands for no failed run and becomes null.
  json.MemberOrNull("failed_run", report.FailedRun != 0, report.FailedRun);
  WriteStrings(json, "test_failures", report.TestFailures);
  // FirstRun is read only once a run was completed; before that the remarks are an empty array.
  WriteStrings(json, "remarks", report.RunsDone > 0 ? RunRemarks(report.FirstRun)
                                                   : std::vector<std::string>());
}

void WriteShutdown(JsonWriter &json, const CheckReport &report) {
  json.Key("shutdown");
  if (!report.Shutdown.Answered) {
    json.Null();
    return;
  }
  json.BeginObject();
  // Gives the value as it was recorded; the next member reduces it to yes or no, 0 being no.
  json.Member("card_in_use", report.Shutdown.InUse);
  json.Member("zeltest_keeps_library", report.Shutdown.InUse != 0);
  WriteNullableText(json, "note", ShutdownNote(report.Shutdown));
  json.Member("released", report.Shutdown.Released);
  // Only for a library kept loaded: its release was not checked.
  std::string unchecked = ReleaseUncheckedNote(report.Shutdown);
  if (!unchecked.empty()) json.Member("release_note", unchecked);
  json.EndObject();
}

void WriteSlowCalls(JsonWriter &json, const CheckReport &report) {
  json.Key("slow_calls");
  // null means that no threshold was set; a threshold that no call passed gives an object with an
  // empty calls array.
  if (report.Options.SlowMicroseconds < 0) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("longer_than_ms");
  // Microseconds with three decimals read as milliseconds: 1500 stands for 1.5.
  json.Decimal(report.Options.SlowMicroseconds, 3);
  json.Key("calls");
  json.BeginArray();
  for (const CallRecord &call : report.SlowCalls) {
    json.BeginObject();
    json.Member("run", call.Run);
    json.Member("call", call.Number);
    json.Member("entry_point", DriverEntryNames[call.Entry]);
    json.Member("microseconds", call.Microseconds);
    json.Member("message", SlowCallText(call));
    json.EndObject();
  }
  json.EndArray();
  json.Member("not_named", report.SlowCallsNotNamed);
  // The load and the release, only when one of them took longer.
  if (!report.SlowSteps.empty()) {
    json.Key("steps");
    json.BeginArray();
    for (const std::string &step : report.SlowSteps) json.String(step);
    json.EndArray();
  }
  json.EndObject();
}

// With a soak, requested is null, duration_seconds its time and
// elapsed_seconds how long its runs took (null for --repeat, whose
// document stays the same from one invocation to the next).
void WriteRepeats(JsonWriter &json, const CheckReport &report) {
  bool soak = report.Options.DurationSeconds > 0;
  json.Key("repeats");
  json.BeginObject();
  // requested and duration_seconds exclude each other: the limit that did not apply is null.
  json.MemberOrNull("requested", !soak, RunsToMake(report.Options));
  json.MemberOrNull("duration_seconds", soak, report.Options.DurationSeconds);
  json.Member("completed", report.RunsDone);
  json.Key("elapsed_seconds");
  if (soak) json.Decimal(report.RunMilliseconds, 3); else json.Null();
  json.Member("failed_count", report.FailedRuns);
  json.Member("differing_count", report.DifferingRuns);
  json.Member("stopped_at_difference", report.StoppedAtDifference);
  json.Key("differing");
  json.BeginArray();
  for (const RepeatDifference &repeat : report.Repeats) {
    json.BeginObject();
    json.Member("run", repeat.Run);
    json.Member("compared_with", repeat.AgainstExpectation ? "expectation" : "run 1");
    json.Member("diff", repeat.Diff);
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
  json.Member("file", report.Options.ExpectPath);
  // An empty diff is the sign of a match, so matched is derived from it and cannot disagree with
  // the diff member.
  json.Member("matched", report.ExpectDiff.empty());
  json.Member("diff", report.ExpectDiff);
  json.EndObject();
}

// What one unit's runs gave, from the contract findings to the slow calls.
void WriteUnitRuns(JsonWriter &json, const CheckReport &report) {
  // FirstRun has something to show only after a completed run. With none, search and lines come
  // out as empty arrays and unit_table as null, but their keys stay in the document.
  const RunRecord *first = report.RunsDone > 0 ? &report.FirstRun : nullptr;
  const SearchRecord *search = first ? &first->Search : nullptr;
  WriteContractFindings(json, report);
  WriteSearch(json, search);
  WriteUnitTable(json, search);
  WriteLines(json, "lines", first ? first->Lines : std::vector<std::string>());
  WriteTrace(json, report);
  WriteRepeats(json, report);
  WriteResources(json, report);
  WriteExpectation(json, report);
  WriteSlowCalls(json, report);
}

void WriteExitCode(JsonWriter &json, int code) {
  json.Member("exit_code", code);
  json.Member("exit_meaning", ExitCodeMeaning(code));
}

// unit: null without --unit, the unit asked for, or "all".
void WriteUnitAsked(JsonWriter &json, const CheckOptions &options) {
  // Tested first because AllUnits is a marker and not a unit number, so it must not reach the line
  // below.
  if (options.Unit == AllUnits) return json.Member("unit", "all");
  json.MemberOrNull("unit", options.Unit > 0, options.Unit);
}

// --unit all: one object per unit tested, in order, with the members of
// a single unit's document and its own exit code.
void WriteUnits(JsonWriter &json, const CheckReport &report) {
  json.Key("units");
  json.BeginArray();
  // Pointers spare a copy of the reports and stay valid because EarlierUnits is not changed here.
  // The last unit is not among the earlier ones: its results are in report itself, which is
  // therefore pushed last to keep the units in order.
  std::vector<const CheckReport *> units;
  for (const CheckReport &unit : report.EarlierUnits) units.push_back(&unit);
  units.push_back(&report);
  for (const CheckReport *unit : units) {
    json.BeginObject();
    // Unit counts first, and the tested one steps in where Unit is not above 0; the member is null
    // when neither is.
    int tested = unit->Unit > 0 ? unit->Unit : unit->UnitTested;
    json.MemberOrNull("unit", tested > 0, tested);
    WriteUnitRuns(json, *unit);
    WriteUnitOutcome(json, *unit);
    // report.ExitCode is what JsonReport writes for the whole document, so the code of the last
    // unit is worked out apart. The earlier units hold their own code already.
    WriteExitCode(json, unit == &report ? UnitExitCode(report) : unit->ExitCode);
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

std::string JsonReport(const CheckReport &report) {
  JsonWriter json;
  json.BeginObject();
  json.Member("version", ZEL_VERSION_TEXT);
  WriteLibrary(json, report.Binding);
  WriteEntryPoints(json, report.Binding);
  json.Member("start_address", Hex4(report.StartAddress));
  json.MemberOrNull("start_address_note", !report.AddressNote.empty(), report.AddressNote);
  WriteUnitAsked(json, report.Options);
  // Both branches write the hang and the exception at the top level; they differ in whether the
  // unit's results go into units or beside them.
  if (report.Options.Unit == AllUnits) {
    WriteUnits(json, report);
    WriteHungCall(json, report);
    WriteDriverException(json, report.Exception);
  } else {
    WriteUnitRuns(json, report);
    WriteHungCall(json, report);
    WriteDriverException(json, report.Exception);
    WriteUnitOutcome(json, report);
  }
  WriteShutdown(json, report);
  json.MemberOrNull("pattern_seed", PatternSeedShown(report), (long long)report.PatternSeed);
  // The document's own code, the top-level counterpart of the ones inside units.
  WriteExitCode(json, report.ExitCode);
  json.EndObject();
  return json.Text();
}
