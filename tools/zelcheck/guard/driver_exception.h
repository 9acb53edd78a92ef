// An exception the driver raised, named: where (a call, or DllMain as the
// library was loaded or released), the exception code and its name, the
// faulting address as module and offset, and for an access violation what
// it touched. Caught at the call; it makes exit code 7.
#ifndef ZELCHECK_DRIVER_EXCEPTION_H
#define ZELCHECK_DRIVER_EXCEPTION_H

#include <stdint.h>

#include <string>
#include <vector>

#include "call_record.h"

enum ExceptionPlace {
  ExceptionInCall,     // a driver call (run 0: the shutdown question)
  ExceptionAtLoad,     // DllMain, as the library was loaded
  ExceptionAtRelease,  // DllMain, as the library was released (FreeLibrary)
  ExceptionAfterRelease  // a thread of the driver's, still running after the release
};

// How an access violation touched memory: the first parameter of its record.
enum { AccessRead = 0, AccessWrite = 1, AccessExecute = 8, AccessNone = -1 };

struct DriverException {
  bool Happened = false;
  ExceptionPlace Place = ExceptionInCall;
  bool Abort = false;          // abort() was called: no exception code
  uint32_t Code = 0;           // the exception code (0xC0000005)
  uint32_t Address = 0;        // of the instruction that raised it
  std::string Module;          // the module holding Address; "" for none
  uint32_t Offset = 0;         // Address from the module's base
  int Access = AccessNone;     // an access violation's kind of access
  uint32_t AccessAddress = 0;  // and the address it touched
  bool CaughtFirst = false;    // caught before it reached zelcheck (by the loader)
  CallRecord Call;             // ExceptionInCall: the call as it was entered
  // ExceptionInCall: ESP mod 16 at the call, when it was not 0 and the same
  // entry point had returned from calls at a multiple of 16: the fault is
  // then put down to a stack it needs 16-byte aligned (0: no such finding).
  int MisalignedBy = 0;
  std::string Message;         // one line, as both reports give it
};

// Returns the name of a known exception code ("access violation"), else
// null.
const char *ExceptionCodeName(uint32_t code);

// Returns "ZELDRVR.DLL+0x1505", or "0x00401505 (in no module)".
std::string FaultAddressText(const DriverException &raised);

// Returns what was raised and where: "exception 0xC0000005 (access
// violation) at ZELDRVR.DLL+0x1505, writing address 0x00000000"; for
// abort() "abort()".
std::string RaisedText(const DriverException &raised);

// Returns the message of raised, a call's naming its run (or the end), call
// number, the call with its arguments and, for a per-card call, the card
// address (from calls, the run's calls); DllMain's naming load or release.
std::string DriverExceptionMessage(const DriverException &raised,
                                   const std::vector<CallRecord> &calls);

// Returns the JSON name of the place: "call", "load" or "release".
const char *ExceptionPlaceName(ExceptionPlace place);

// Returns the JSON name of an access: "read", "write", "execute"; null
// for none.
const char *AccessName(int access);

#endif
