/*
 * Turns a DriverException into its one-line message and into the names used for its parts.
 * DriverExceptionMessage chooses the sentence by Place: a fault in a call gets the call's text in
 * front, the other places name the release, the loader or DllMain. What was raised comes from
 * RaisedText, which joins code, address and access. Nothing is kept between calls: CallException
 * and LibraryException fill in the record first, then store the returned text as its Message.
 */
#include "driver_exception.h"

#include <stdio.h>

#include "call_trace.h"
#include "text_formats.h"

namespace {

// The exception codes of the system (winnt.h, ntstatus.h) a driver is
// likely to raise, and the one C++ compilers that throw through the
// system's exceptions raise for a throw.
const struct {
  uint32_t Code;
  const char *Name;
} KnownCodes[] = {
    {0x80000001, "guard page violation"},
    {0x80000002, "datatype misalignment"},
    {0x80000003, "breakpoint"},
    {0x80000004, "single step"},
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC0000008, "invalid handle"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "noncontinuable exception"},
    {0xC0000026, "invalid disposition"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "floating-point denormal operand"},
    {0xC000008E, "floating-point division by zero"},
    {0xC000008F, "floating-point inexact result"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000091, "floating-point overflow"},
    {0xC0000092, "floating-point stack check"},
    {0xC0000093, "floating-point underflow"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC00000FD, "stack overflow"},
    {0xC0000194, "possible deadlock"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun"},
    {0xE06D7363, "C++ exception"},
};

// Bit 29 of an exception code marks a code of an application's own.
enum : uint32_t { ApplicationCodeBit = 0x20000000 };

std::string CodeText(uint32_t code) {
  const char *name = ExceptionCodeName(code);
  std::string text = "exception " + Hex8(code) + " (";
  // A known name wins over the bit test below, because 0xE06D7363 has bit 29 set too and would
  // otherwise be told as the driver's own. 0xE0000001, which has no row, is told that way;
  // 0xC0000027 lacks the bit and counts as unknown.
  if (name != nullptr) return text + name + ")";
  return text + ((code & ApplicationCodeBit) ? "a code of the driver's own)" : "a code unknown "
                                                                              "to zelcheck)");
}

// Each text brings its own leading comma, so RaisedText can append the result unconditionally.
// Named leaves Access at AccessNone, hence "", unless an access violation came with both its
// parameters.
std::string AccessText(const DriverException &raised) {
  switch (raised.Access) {
    case AccessRead: return ", reading address " + Hex8(raised.AccessAddress);
    case AccessWrite: return ", writing address " + Hex8(raised.AccessAddress);
    case AccessExecute: return ", executing address " + Hex8(raised.AccessAddress);
    default: return "";
  }
}

// "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C800", or
// "at the end, Zel_CardInUse()" for the shutdown question.
std::string CallText(const CallRecord &call, const std::vector<CallRecord> &calls) {
  std::string text = call.Run > 0 ? "run " + std::to_string(call.Run) + ", call " +
                                        std::to_string(call.Number) + ", "
                                  : "at the end, ";
  text += std::string(DriverEntryNames[call.Entry]) + "(" + EntryArgumentsText(call) + ")";
  uint16_t address;
  if (CallCardAddress(calls, call, address)) text += " at " + Hex4(address);
  return text;
}

// The system's loader lives in ntdll.dll: a fault there as the library
// loads or is released is the loader's, reading what the file holds (its
// headers, its import table), not the driver's DllMain's.
bool InSystemLoader(const DriverException &raised) {
  const char loader[] = "ntdll.dll";
  // sizeof counts the closing zero, so the length wanted is 10 - 1 = 9. Equal lengths keep
  // loader[i] in bounds and make the loop a match of the whole name.
  if (raised.Module.size() != sizeof loader - 1) return false;
  for (size_t i = 0; i < raised.Module.size(); ++i) {
    char c = raised.Module[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != loader[i]) return false;
  }
  return true;
}

}  // namespace

const char *ExceptionCodeName(uint32_t code) {
  for (const auto &known : KnownCodes)
    if (known.Code == code) return known.Name;
  return nullptr;
}

std::string FaultAddressText(const DriverException &raised) {
  // Without a module base Named leaves Offset at 0, so the absolute address is shown instead. With
  // one, base 0x10000000 and address 0x10001505 give +0x1505.
  if (raised.Module.empty()) return Hex8(raised.Address) + " (in no module)";
  return raised.Module + HexOffset(raised.Offset);
}

std::string RaisedText(const DriverException &raised) {
  // An abort carries no code or address, and the zeros in those fields would read as a real
  // exception.
  if (raised.Abort) return "abort()";
  return CodeText(raised.Code) + " at " + FaultAddressText(raised) + AccessText(raised);
}

std::string DriverExceptionMessage(const DriverException &raised,
                                   const std::vector<CallRecord> &calls) {
  if (raised.Place == ExceptionInCall) {
    std::string text = CallText(raised.Call, calls);
    if (raised.Abort)
      return text + " called abort(): the C runtime ends the program so on a failed assert, "
                    "or on a C++ exception that nothing in the driver caught";
    text += " raised " + RaisedText(raised);
    // An ESP of 0x0061FE2C, say, is 12 mod 16: a multiple of 4, as Windows guarantees, but not of
    // 16.
    if (raised.MisalignedBy == 0) return text;
    return text + "; " + DriverEntryNames[raised.Call.Entry] + " faulted with ESP = " +
           std::to_string(raised.MisalignedBy) +
           " mod 16: it needs a 16-byte aligned stack; Windows guarantees 4";
  }
  // Has to come before the load and release wording, which takes every place but ExceptionAtLoad
  // for the release.
  if (raised.Place == ExceptionAfterRelease)
    return "the driver raised " + (raised.Abort ? std::string("abort()") : RaisedText(raised)) +
           " after the library was released (FreeLibrary): a thread of the driver's was still "
           "running";
  bool loader = !raised.Abort && InSystemLoader(raised);
  std::string text = (loader ? "the system's loader " : "the driver's DllMain ") +
                     (raised.Abort ? std::string("called abort()")
                                   : "raised " + RaisedText(raised) + ",") +
                     (raised.Place == ExceptionAtLoad ? " as the library was loaded"
                                                      : " as the library was released "
                                                        "(FreeLibrary)");
  if (loader) text += ": the library's headers or import table may be damaged";
  // WatchedLibraryStep sets CaughtFirst when its observer noted an exception but the guard itself
  // caught none.
  return text + (raised.CaughtFirst ? "; it was caught before it reached zelcheck" : "");
}

const char *ExceptionPlaceName(ExceptionPlace place) {
  switch (place) {
    case ExceptionInCall: return "call";
    case ExceptionAtLoad: return "load";
    case ExceptionAtRelease: return "release";
    case ExceptionAfterRelease: return "after_release";
  }
  return "call";
}

// Takes an int because Named stores the exception record's first parameter as it came; a value
// other than 0, 1 or 8 gives null.
const char *AccessName(int access) {
  switch (access) {
    case AccessRead: return "read";
    case AccessWrite: return "write";
    case AccessExecute: return "execute";
    default: return nullptr;
  }
}
