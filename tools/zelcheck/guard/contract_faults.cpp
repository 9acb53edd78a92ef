#include "contract_faults.h"

#include "run_context.h"

namespace {

std::string Bytes(int count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}
}  // namespace

bool IsContractNote(ContractKind kind) {
  return kind == ContractUnterminatedText || kind == ContractLengthenedCommand;
}

const char *ContractKindName(ContractKind kind) {
  switch (kind) {
    case ContractConvention: return "calling_convention";
    case ContractRegister: return "register";
    case ContractDirectionFlag: return "direction_flag";
    case ContractControlWord: return "x87_control_word";
    case ContractMxcsr: return "mxcsr";
    case ContractX87Stack: return "x87_stack";
    case ContractOutOfBounds: return "out_of_bounds";
    case ContractGuardBytes: return "guard_bytes";
    case ContractBeyondLength: return "beyond_length";
    case ContractChangedInput: return "changed_input";
    case ContractUnterminatedVersion: return "unterminated_version";
    case ContractResourceGrowth: return "resource_growth";
    case ContractHeapDamaged: return "heap_damaged";
    case ContractUnterminatedText: return "unterminated_text";
    case ContractLengthenedCommand: return "lengthened_command";
  }
  return "unknown";
}

std::string FindingPlace(const ContractFault &finding) {
  if (finding.Kind == ContractResourceGrowth)
    return "runs " + std::to_string(finding.FirstRun) + "-" + std::to_string(finding.Run);
  return "run " + std::to_string(finding.Run) + ", call " + std::to_string(finding.Call);
}

std::string DescribeConventionFault(const std::string &entryPoint, int argumentBytes,
                                    int stackDifference) {
  int pushed = argumentBytes;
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

void NoteContractFault(const ContractFault &fault) { ActiveRun().Findings.push_back(fault); }

void ClearRunContractFaults() { ActiveRun().Findings.clear(); }

const std::vector<ContractFault> &RunContractFaults() { return ActiveRun().Findings; }
