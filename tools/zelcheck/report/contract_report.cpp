/*
 * Reports the contract findings of a check as a text section and as two JSON arrays.
 * IsContractNote splits faults from notes in both, and each group keeps the order of the report.
 * Without findings the text is empty, while the JSON still gets both arrays.
 */
#include "contract_report.h"

namespace {

std::string FindingLine(const ContractFault &finding) {
  std::string line = "  " + FindingPlace(finding) + ", " + finding.Message;
  return line + (finding.StoppedRun ? "; the run stopped there\n" : "\n");
}

std::string Counted(size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void WriteFinding(JsonWriter &json, const ContractFault &finding) {
  json.BeginObject();
  bool growth = finding.Kind == ContractResourceGrowth;  // of no one call
  bool inCall = finding.When == FoundInCall;  // else by the load or the release
  // Growth over runs belongs to no single call, so its entry point and call are null. A load or
  // release finding has a null call, but keeps its entry point if it names one.
  json.MemberOrNull("entry_point", !growth && (inCall || !finding.EntryPoint.empty()),
                    finding.EntryPoint);
  json.Member("run", finding.Run);
  json.MemberOrNull("call", !growth && inCall, finding.Call);
  // Present only for findings outside a call, so readers must accept its absence.
  if (!inCall) json.Member("when", finding.When == FoundAtLoad ? "load" : "release");
  json.Member("kind", ContractKindName(finding.Kind));
  json.Member("subject", finding.Subject);
  json.Member("before", finding.Before);
  json.Member("after", finding.After);
  if (finding.Kind == ContractConvention) {
    json.Member("argument_bytes", finding.ArgumentBytes);
    json.Member("stack_difference", finding.StackDifference);
  }
  if (growth) {
    json.Member("first_run", finding.FirstRun);
    json.Member("runs_grown", finding.GrownRuns);
    json.Member("growth", finding.Growth);
  }
  json.Member("message", finding.Message);
  json.Member("stopped_run", finding.StoppedRun);
  json.EndObject();
}

// Goes through all findings and writes only the group asked for, so the two calls together cover
// each finding once.
void WriteFindings(JsonWriter &json, const CheckReport &report, bool notes) {
  json.Key(notes ? "contract_notes" : "contract_faults");
  json.BeginArray();
  for (const ContractFault &finding : report.Contract)
    if (IsContractNote(finding.Kind) == notes) WriteFinding(json, finding);
  json.EndArray();
}

}  // namespace

std::string ContractSection(const CheckReport &report) {
  if (report.Contract.empty()) return "";
  std::string faults, notes;
  size_t faultCount = 0, noteCount = 0;
  for (const ContractFault &finding : report.Contract) {
    bool note = IsContractNote(finding.Kind);
    (note ? notes : faults) += FindingLine(finding);
    ++(note ? noteCount : faultCount);
  }
  std::string text = "== contract\n" + faults;
  // The notes heading appears only with notes, whereas the closing counts always show both, as in
  // "1 fault, 0 notes".
  if (noteCount > 0) text += "  notes (the program shows these safely):\n" + notes;
  return text + "  " + Counted(faultCount, "fault", "faults") + ", " +
         Counted(noteCount, "note", "notes") + "\n";
}

// Writes two keyed members, so the caller must have an object open in json.
void WriteContractFindings(JsonWriter &json, const CheckReport &report) {
  WriteFindings(json, report, false);
  WriteFindings(json, report, true);
}
