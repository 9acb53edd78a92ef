// The checks made after each guarded driver call from what the guard saw:
// the machine state around the call, and what each argument held on entry
// and on return (CallRecord). Each finding goes to NoteContractFault.
#ifndef ZELCHECK_CONTRACT_CHECKS_H
#define ZELCHECK_CONTRACT_CHECKS_H

#include <string>
#include <vector>

#include "call_guard_x86.h"
#include "call_record.h"
#include "contract_faults.h"

// Returns a fault for each of EBX, ESI, EDI, EBP changed, the direction
// flag left set, the x87 control word or MXCSR's control bits changed and
// values left on the x87 register stack. Requires a call that returned (not
// Stopped).
std::vector<ContractFault> CheckMachineState(const CallRecord &call, const ZelGuardedState &state);

// Returns a fault for a value the entry point only reads that changed, for
// bytes or entries changed past the length it was given and for a version
// text left without its zero; a note for another text it may write left
// without its zero and a command it made longer. call holds each argument as the
// driver was handed it and left it (in guarded memory: the pattern where
// the program set nothing); seen the same call as the program sees it (its
// own variables before the call and after what the driver wrote was copied
// back). Also a text written after bytes it left (an append), and, as a
// note, a status or handle it only writes left unwritten.
std::vector<ContractFault> CheckArgumentValues(const CallRecord &call, const CallRecord &seen);

// Returns "its 80-byte buffer", "its 50-entry online table", "its 20
// readings", "its 20 signal codes", or "its 16-bit UnitStatus" for argument
// of entry.
std::string DescribeArgument(int entry, int argument);

// Returns a fault of kind at call, with subject, before and after filled in
// and Message = the entry point's name, " ", and what.
ContractFault MakeContractFault(const CallRecord &call, ContractKind kind,
                                const std::string &subject, const std::string &before,
                                const std::string &after, const std::string &what);

// Returns "byte 40" or "bytes 13..79" (word "entry": "entries 3..19").
std::string ByteRange(const char *word, int first, int last);

#endif
