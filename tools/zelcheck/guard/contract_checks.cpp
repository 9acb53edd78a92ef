#include "contract_checks.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "float_control.h"
#include "text_formats.h"

namespace {

// The direction flag of EFLAGS; the control bits of MXCSR (masks, rounding,
// flush-to-zero, denormals-are-zero), which a callee must keep, unlike its
// exception flags (bits 0..5), which any floating-point work may set.
enum { DirectionFlag = 0x400, MxcsrControlBits = 0xFFC0 };

std::string Hex(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "0x%0*X", digits, (unsigned)value);
  return text;
}

// Registers in the empty state are tagged 11; the others hold a value.
int X87Depth(uint32_t tagWord) {
  int depth = 0;
  for (int reg = 0; reg < 8; ++reg) depth += ((tagWord >> (2 * reg)) & 3) != 3 ? 1 : 0;
  return depth;
}

const EntryArgument &ArgumentOf(int entry, int argument) {
  return EntryArguments[entry].Arguments[argument];
}

// The pointee as it is shown: a signed 16-bit value in decimal, a card
// address in four hex digits.
std::string ValueText(ArgumentKind kind, const std::vector<uint8_t> &bytes) {
  if (bytes.size() < 2) return "";
  int16_t value = Int16Of(bytes);
  return kind == KindCardAddress ? Hex4((uint16_t)value) : std::to_string(value);
}

// The limit the length argument gives, clamped to the buffer, in elements.
int GivenLimit(const CallRecord &call, int limitArgument, int elements) {
  if (call.Before[limitArgument].size() < 2) return elements;
  int given = call.ValueBefore(limitArgument);
  return given < 0 ? 0 : given > elements ? elements : given;
}

void CheckBeyondLength(const CallRecord &call, int argument, std::vector<ContractFault> &findings) {
  const EntryArgument &what = ArgumentOf(call.Entry, argument);
  const std::vector<uint8_t> &before = call.Before[argument], &after = call.After[argument];
  if (what.LimitArgument < 0 || before.size() != after.size() || before.empty()) return;
  int size = ArgumentElementBytes(what.Kind);
  int elements = (int)before.size() / size;
  int limit = GivenLimit(call, what.LimitArgument, elements);
  int first = -1, last = -1;
  for (int element = limit; element < elements; ++element)
    if (memcmp(&before[element * size], &after[element * size], size) != 0) {
      if (first < 0) first = element;
      last = element;
    }
  if (first < 0) return;
  std::string given = ValueText(KindInt16, call.Before[what.LimitArgument]);
  std::string changed = ByteRange(what.Kind == KindText ? "byte" : "entry", first, last);
  findings.push_back(MakeContractFault(
      call, ContractBeyondLength, what.Name, given, changed,
      "was given " + given + " and changed " + changed + " of " +
          DescribeArgument(call.Entry, argument)));
}

size_t TextLength(const std::vector<uint8_t> &text) {
  const void *zero = memchr(text.data(), 0, text.size());
  return zero ? (size_t)((const uint8_t *)zero - text.data()) : text.size();
}

// A text buffer the driver writes, as handed (the bytes it left, where the
// pattern shows what it did not write) and as the program sees it: left
// without its zero, which the version may not be (zeltest clears the
// buffer first, a program that does not reads past it) and the other texts
// may (the program cuts them); and a command made longer.
void CheckText(const CallRecord &handed, const CallRecord &seen, int argument,
               std::vector<ContractFault> &findings) {
  const EntryArgument &what = ArgumentOf(handed.Entry, argument);
  const std::vector<uint8_t> &left = handed.After[argument];
  if (what.Kind != KindText || what.Access == AccessIn || left.empty()) return;
  size_t limit = left.size();
  if (what.LimitArgument >= 0) limit = (size_t)GivenLimit(handed, what.LimitArgument, (int)limit);
  std::vector<uint8_t> given(left.begin(), left.begin() + limit);
  std::string buffer = DescribeArgument(handed.Entry, argument);
  if (limit > 0 && TextLength(given) == limit && handed.Entry == Zel_DLLVersionIndex)
    findings.push_back(MakeContractFault(
        handed, ContractUnterminatedVersion, what.Name, "", "",
        "left " + buffer + " without a terminating zero: a program that does not clear the "
                           "buffer first reads past it"));
  else if (limit > 0 && TextLength(given) == limit)
    findings.push_back(MakeContractFault(
        handed, ContractUnterminatedText, what.Name, "", "",
        "left " + buffer + " without a terminating zero" +
            (limit < left.size() ? " in the " + std::to_string(limit) + " bytes it was given"
                                 : "")));
  const std::vector<uint8_t> &before = seen.Before[argument], &after = seen.After[argument];
  if (what.Access == AccessInOut && TextLength(after) > TextLength(before))
    findings.push_back(MakeContractFault(
        handed, ContractLengthenedCommand, what.Name, std::to_string(TextLength(before)),
        std::to_string(TextLength(after)),
        "lengthened the " + std::string(what.Name == std::string("Command") ? "command" : "text") +
            " from " + std::to_string(TextLength(before)) + " to " +
            std::to_string(TextLength(after)) + " characters"));
}

// The fewest bytes a text must have been left untouched before what the
// driver wrote, to be named an append: a single byte the driver wrote may
// match the pattern by chance (a text that begins with a byte of 0x80 or
// more), two in a row hardly ever.
enum { MinStaleBytes = 2 };

// A text the driver writes, written after bytes it left as they were (the
// pattern still there, then its text and zero): it appends to whatever the
// buffer held, as strcat for strcpy does, and the caller's text begins with
// stale bytes.
void CheckAppended(const CallRecord &handed, int argument,
                   std::vector<ContractFault> &findings) {
  const EntryArgument &what = ArgumentOf(handed.Entry, argument);
  if (what.Kind != KindText || what.Access != AccessOut) return;
  const std::vector<uint8_t> &held = handed.Before[argument], &left = handed.After[argument];
  if (held.size() != left.size() || held.empty()) return;
  size_t stale = 0;
  while (stale < left.size() && left[stale] == held[stale]) ++stale;
  if (stale < MinStaleBytes || stale == left.size()) return;
  const void *zero = memchr(&left[stale], 0, left.size() - stale);
  if (zero == nullptr) return;
  std::string range = ByteRange("byte", 0, (int)stale - 1);
  findings.push_back(MakeContractFault(
      handed, ContractAppendedText, what.Name, std::to_string(stale), "",
      "wrote its text after " + std::to_string(stale) + " bytes of " +
          DescribeArgument(handed.Entry, argument) + " it left as they were (" + range +
          "): it appends to what the buffer held (strcat for strcpy), so the caller's text "
          "begins with stale bytes"));
}

// A status or handle the driver only writes, left as it was handed (the
// pattern): the caller reads whatever its variable held before the call.
void CheckWritten(const CallRecord &handed, int argument,
                  std::vector<ContractFault> &findings) {
  const EntryArgument &what = ArgumentOf(handed.Entry, argument);
  if (what.Kind != KindInt16 || what.Access != AccessOut) return;
  const std::vector<uint8_t> &held = handed.Before[argument], &left = handed.After[argument];
  if (held.empty() || held != left) return;
  findings.push_back(MakeContractFault(
      handed, ContractUnwrittenStatus, what.Name, "", "",
      "left its " + std::string(what.Name) +
          " unwritten: the caller reads whatever it held before the call"));
}

void CheckRegister(const CallRecord &call, const char *name, uint32_t before, uint32_t after,
                   std::vector<ContractFault> &findings) {
  if (before != after)
    findings.push_back(MakeContractFault(call, ContractRegister, name, Hex(before, 8),
                                        Hex(after, 8),
                                        "changed " + std::string(name) + ": before " +
                                            Hex(before, 8) + ", after " + Hex(after, 8)));
}

// A control word's change, with what its fields now say (fields).
void CheckWord(const CallRecord &call, ContractKind kind, const char *name, uint32_t before,
               uint32_t after, const std::string &fields, std::vector<ContractFault> &findings) {
  if (before != after)
    findings.push_back(MakeContractFault(call, kind, name, Hex(before, 4), Hex(after, 4),
                                        "changed the " + std::string(name) + ": before " +
                                            Hex(before, 4) + ", after " + Hex(after, 4) +
                                            " (" + fields + ")"));
}

}  // namespace

std::string ByteRange(const char *word, int first, int last) {
  std::string plural = strcmp(word, "entry") == 0 ? "entries" : std::string(word) + "s";
  if (first == last) return std::string(word) + " " + std::to_string(first);
  return plural + " " + std::to_string(first) + ".." + std::to_string(last);
}

ContractFault MakeContractFault(const CallRecord &call, ContractKind kind,
                                const std::string &subject, const std::string &before,
                                const std::string &after, const std::string &what) {
  ContractFault fault;
  fault.Run = call.Run;
  fault.Call = call.Number;
  fault.EntryPoint = DriverEntryNames[call.Entry];
  fault.Kind = kind;
  fault.Subject = subject;
  fault.Before = before;
  fault.After = after;
  fault.Message = fault.EntryPoint + " " + what;
  return fault;
}

std::string DescribeArgument(int entry, int argument) {
  const EntryArgument &what = ArgumentOf(entry, argument);
  switch (what.Kind) {
    case KindText: return "its " + std::to_string(ZelTextBufferBytes) + "-byte buffer";
    case KindOnlineTable: return "its " + std::to_string(ZelUnitCount) + "-entry online table";
    case KindReadings: return "its " + std::to_string(ZelChannelCount) + " readings";
    case KindSignals: return "its " + std::to_string(ZelChannelCount) + " signal codes";
    case KindInt16:
    case KindCardAddress: return "its 16-bit " + std::string(what.Name);
    case KindValue32: break;
  }
  return "its " + std::string(what.Name);
}

std::vector<ContractFault> CheckMachineState(const CallRecord &call, const ZelGuardedState &state) {
  std::vector<ContractFault> findings;
  const ZelMachineState &before = state.Before, &after = state.After;
  CheckRegister(call, "EBX", before.Ebx, after.Ebx, findings);
  CheckRegister(call, "ESI", before.Esi, after.Esi, findings);
  CheckRegister(call, "EDI", before.Edi, after.Edi, findings);
  CheckRegister(call, "EBP", before.Ebp, after.Ebp, findings);
  if ((after.Flags & DirectionFlag) != 0)
    findings.push_back(MakeContractFault(call, ContractDirectionFlag, "direction flag",
                                        (before.Flags & DirectionFlag) ? "set" : "clear", "set",
                                        "left the direction flag set"));
  uint16_t wordBefore = (uint16_t)before.ControlWord, wordAfter = (uint16_t)after.ControlWord;
  CheckWord(call, ContractControlWord, "x87 control word", wordBefore, wordAfter,
            DescribeControlWordChange(wordBefore, wordAfter), findings);
  uint32_t mxcsrBefore = before.Mxcsr & MxcsrControlBits, mxcsrAfter = after.Mxcsr & MxcsrControlBits;
  CheckWord(call, ContractMxcsr, "MXCSR", mxcsrBefore, mxcsrAfter,
            DescribeMxcsrChange(mxcsrBefore, mxcsrAfter), findings);
  int depthBefore = X87Depth(before.TagWord), depthAfter = X87Depth(after.TagWord);
  if (depthAfter != depthBefore)
    findings.push_back(MakeContractFault(
        call, ContractX87Stack, "x87 register stack", std::to_string(depthBefore),
        std::to_string(depthAfter),
        "left " + std::to_string(depthAfter) + (depthAfter == 1 ? " value" : " values") +
            " on the x87 register stack (" + std::to_string(depthBefore) +
            " before the call; tag word " + Hex(after.TagWord & 0xFFFF, 4) + ")"));
  return findings;
}

std::vector<ContractFault> CheckArgumentValues(const CallRecord &call, const CallRecord &seen) {
  std::vector<ContractFault> findings;
  const EntryArgumentList &arguments = EntryArguments[call.Entry];
  for (int i = 0; i < arguments.Count; ++i) {
    const EntryArgument &what = arguments.Arguments[i];
    const std::vector<uint8_t> &before = call.Before[i], &after = call.After[i];
    if (what.Access == AccessIn && before != after) {
      std::string was = ValueText(what.Kind, before), now = ValueText(what.Kind, after);
      findings.push_back(MakeContractFault(call, ContractChangedInput, what.Name, was, now,
                                          "changed " + std::string(what.Name) +
                                              ", which it only reads: before " + was +
                                              ", after " + now));
    }
    CheckBeyondLength(call, i, findings);
    CheckText(call, seen, i, findings);
    CheckAppended(call, i, findings);
    CheckWritten(call, i, findings);
  }
  return findings;
}
