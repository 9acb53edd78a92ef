/*
 * Words what driver calls did wrong and keeps those findings for the active run. The lookups read
 * ContractKindTable by kind, FindingPlace and DescribeConventionFault build report text, and the
 * last three functions add to, empty and hand out the Findings list of whatever run ActiveRun()
 * gives at that moment.
 */
#include "contract_faults.h"

#include "run_context.h"

namespace {

std::string Bytes(int count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}
}  // namespace

bool IsContractNote(ContractKind kind) {
  return (unsigned)kind < ContractKindCount && ContractKindTable[kind].Severity == KindNote;
}

const char *ContractKindName(ContractKind kind) {
  return (unsigned)kind < ContractKindCount ? ContractKindTable[kind].Name : "unknown";
}

std::string FindingPlace(const ContractFault &finding) {
  // When is tested first, since findings at load and release have Run 0 and would otherwise read
  // as the shutdown question.
  if (finding.When == FoundAtLoad) return "at load (DllMain at attach)";
  if (finding.When == FoundAtRelease) return "at release (DllMain at detach)";
  if (finding.Kind == ContractResourceGrowth)
    return "runs " + std::to_string(finding.FirstRun) + "-" + std::to_string(finding.Run);
  // Run 0 is the shutdown question, asked after the runs.
  if (finding.Run == 0) return "at the end (the shutdown question)";
  return "run " + std::to_string(finding.Run) + ", call " + std::to_string(finding.Call);
}

std::string DescribeConventionFault(const std::string &entryPoint, int argumentBytes,
                                    int stackDifference) {
  int pushed = argumentBytes;
  // stackDifference is the stack pointer after minus expected: with 12 bytes pushed, -12 gives 0
  // removed (the caller-cleans case), +4 gives 16 and -4 gives 8. A difference of 0 is no
  // convention fault and must not be passed in.
  int removed = pushed + stackDifference;
  std::string what = entryPoint + " was passed " + Bytes(pushed) +
                     " of arguments and removed " + Bytes(removed);
  if (removed == 0)
    return what + ": it is built caller-cleans (__cdecl), not __stdcall: declare it "
                  "__stdcall and export the bare name through a .def file";
  if (removed < 0)
    return what + ": it left the stack " + Bytes(-removed) +
           " deeper than before the call";
  if (removed > pushed)
    return what + ": it is __stdcall with more arguments than the interface has";
  return what + ": it is __stdcall with fewer arguments than the interface has";
}

void NoteContractFault(const ContractFault &fault) {
  std::vector<ContractFault> &findings = ActiveRun().Findings;
  findings.push_back(fault);
  // A kind that always stops the run; a finding may stop it on its own (a
  // call refused that would have ended the process).
  findings.back().StoppedRun = fault.StoppedRun || ContractKindStopsRun(fault.Kind);
}

void ClearRunContractFaults() { ActiveRun().Findings.clear(); }

// Refers to the live list, so adding or clearing findings can invalidate references into it.
const std::vector<ContractFault> &RunContractFaults() { return ActiveRun().Findings; }
