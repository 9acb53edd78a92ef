// An exception the driver raised, in words: the code's name, the address
// as module and offset, what an access violation touched, and where it
// happened (a call with its arguments and card address, the shutdown
// question, DllMain at load or release).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_exception.h"
#include "driver/driver_table.h"

namespace {

// Each value becomes two bytes, low byte first, the layout in which these tests fill a call's
// argument memory: 0xC900 gives 00 C9 and -1 gives FF FF. An empty list gives no bytes.
std::vector<uint8_t> Int16s(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    bytes.push_back((uint8_t)(v & 0xFF));
    // The cast to uint16_t comes before the shift, so a negative value is not shifted right as a
    // signed number: -1 becomes 0xFFFF, then 0xFF.
    bytes.push_back((uint8_t)((uint16_t)v >> 8));
  }
  return bytes;
}

// Sets just the call's place in the run and its entry point. Whether it returned or raised, and
// its argument bytes, are left for the caller to fill in.
CallRecord Entered(int entry, int run, int number) {
  CallRecord call;
  call.Run = run;
  call.Number = number;
  call.Entry = entry;
  return call;
}

// The run's first calls: a connect at C900, then Zel_Init entered with the
// program's all-1 table.
std::vector<CallRecord> SearchCalls() {
  CallRecord connect = Entered(Zel_ConnectIndex, 1, 1);
  // The value is the same before and after the call. The "at C900" in the expected messages is
  // read from this record, not from the Zel_Init record. The cast is needed because 0xC900 is
  // above the int16_t maximum and would be a narrowing error inside braces.
  connect.Before[0] = connect.After[0] = Int16s({(int16_t)0xC900});
  // The second argument goes in as -1 and comes back as 1, the value the Zel_Init record then
  // passes as its CardHandle.
  connect.Before[1] = Int16s({-1});
  connect.After[1] = Int16s({1});
  connect.Returned = true;
  CallRecord init = Entered(Zel_InitIndex, 1, 2);
  // Appends one 16-bit 1 per unit to a single argument. The messages fold the equal values into
  // [1*50], so the expected texts rest on ZelUnitCount being 50.
  for (int i = 0; i < ZelUnitCount; ++i) {
    std::vector<uint8_t> one = Int16s({1});
    init.Before[0].insert(init.Before[0].end(), one.begin(), one.end());
  }
  // This argument does not show in the expected messages, which name OnlineTable and CardHandle
  // alone.
  init.Before[1] = Int16s({0});
  init.Before[2] = Int16s({1});
  // Raised stands in place of Returned, and After stays empty, because the call never came back to
  // fill it.
  init.Raised = true;
  return {connect, init};
}

// Builds the common case that the rows then alter. Address and Offset agree on a module loaded at
// 0x10000000: 0x10001505 less that base is 0x1505. Access and Place are not set here, so a test
// that needs them sets them itself.
DriverException InCall(const CallRecord &call, uint32_t code) {
  DriverException raised;
  raised.Happened = true;
  raised.Call = call;
  raised.Code = code;
  raised.Module = "ZELDRVR.DLL";
  raised.Address = 0x10001505;
  raised.Offset = 0x1505;
  return raised;
}

// Raised is held by value, so a row keeps its own exception whatever is done later to the variable
// it came from.
struct MessageCase {
  const char *Reason;
  DriverException Raised;
  const char *Message;
};

// The variants are built by copying one exception and changing the field under test, so a message
// that differs between two rows points at that field.
TEST(DriverException, MessageNamesTheCallTheCodeAndTheAddress) {
  const std::vector<CallRecord> calls = SearchCalls();
  // A reference into calls, which must therefore stay unchanged while init is in use.
  const CallRecord &init = calls[1];
  DriverException write = InCall(init, 0xC0000005);
  // AccessAddress is left alone here, and the row expects 0x00000000: a write through a null
  // pointer is still told with its address.
  write.Access = AccessWrite;
  DriverException read = write, execute = write, unknownAccess = write;
  read.Access = AccessRead;
  read.AccessAddress = 0x10;
  execute.Access = AccessExecute;
  execute.AccessAddress = 0x0012FF00;
  // 2 is none of the read, write and execute kinds, so the message must end after the offset and
  // not guess at a verb.
  unknownAccess.Access = 2;
  DriverException nowhere = InCall(init, 0xC000001D);
  // With no module name an offset means nothing, so the message falls back to the full Address.
  // The Offset that InCall set must not appear.
  nowhere.Module = "";
  nowhere.Address = 0x00401505;
  // InCall still fills in a module and an address. The row thus shows that Abort takes precedence
  // over them as well as over the code.
  DriverException aborted = InCall(init, 0);
  aborted.Abort = true;
  // Run 2 has no records in calls, and this entry point takes no card, so no "at C900" may be
  // borrowed from run 1's connect.
  DriverException version = InCall(Entered(Zel_DLLVersionIndex, 2, 11), 0xE06D7363);
  version.Module = "kernelbase.dll";
  // Run 0 marks a call made outside the runs: the message opens with "at the end" and gives no run
  // or call number.
  DriverException shutdown = InCall(Entered(Zel_CardInUseIndex, 0, 1), 0x80000003);
  DriverException load = InCall(CallRecord(), 0xC0000094);
  load.Place = ExceptionAtLoad;
  // This flag alone adds the closing words about the exception being caught before it reached
  // zelcheck. The release case leaves it unset and expects no such words.
  load.CaughtFirst = true;
  DriverException release = InCall(CallRecord(), 0xC00000FD);
  release.Place = ExceptionAtRelease;
  // The stack overflow code is copied along, yet the expected text mentions abort() and no code.
  DriverException releaseAbort = release;
  releaseAbort.Abort = true;
  DriverException loader = InCall(CallRecord(), 0xC0000005);
  loader.Place = ExceptionAtLoad;
  // Upper case on purpose: the module is matched without regard to case. Place is the same as for
  // a DllMain exception at load, so the module name decides who is blamed.
  loader.Module = "NTDLL.DLL";
  loader.Access = AccessRead;
  loader.AccessAddress = 0xF06B000C;
  // The counterpart to the loader case: a system library other than ntdll.dll at load is still put
  // down to DllMain, as code that DllMain called.
  DriverException systemCall = load;
  systemCall.Module = "kernelbase.dll";
  const MessageCase cases[] = {
      {"a write, with the card address of the run's last connect", write,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 raised exception "
       "0xC0000005 (access violation) at ZELDRVR.DLL+0x1505, writing address 0x00000000"},
      {"a read", read,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 raised exception "
       "0xC0000005 (access violation) at ZELDRVR.DLL+0x1505, reading address 0x00000010"},
      {"an execution of memory that holds no code", execute,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 raised exception "
       "0xC0000005 (access violation) at ZELDRVR.DLL+0x1505, executing address 0x0012FF00"},
      {"an access of no known kind: no claim on it", unknownAccess,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 raised exception "
       "0xC0000005 (access violation) at ZELDRVR.DLL+0x1505"},
      {"an address in no module", nowhere,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 raised exception "
       "0xC000001D (illegal instruction) at 0x00401505 (in no module)"},
      {"abort(): no code, no address", aborted,
       "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 called abort(): the C "
       "runtime ends the program so on a failed assert, or on a C++ exception that nothing in "
       "the driver caught"},
      {"a later run's call that takes no card", version,
       "run 2, call 11, Zel_DLLVersion() raised exception 0xE06D7363 (C++ exception) at "
       "kernelbase.dll+0x1505"},
      {"the shutdown question", shutdown,
       "at the end, Zel_CardInUse() raised exception 0x80000003 (breakpoint) at "
       "ZELDRVR.DLL+0x1505"},
      {"DllMain at load, caught by the loader first", load,
       "the driver's DllMain raised exception 0xC0000094 (integer division by zero) at "
       "ZELDRVR.DLL+0x1505, as the library was loaded; it was caught before it reached zelcheck"},
      {"DllMain at release, caught by zelcheck", release,
       "the driver's DllMain raised exception 0xC00000FD (stack overflow) at ZELDRVR.DLL+0x1505, "
       "as the library was released (FreeLibrary)"},
      {"in the loader (ntdll.dll, any letter case) at load: the loader's, not DllMain's", loader,
       "the system's loader raised exception 0xC0000005 (access violation) at NTDLL.DLL+0x1505, "
       "reading address 0xF06B000C, as the library was loaded: the library's headers or import "
       "table may be damaged"},
      {"in another system library at load: DllMain's call", systemCall,
       "the driver's DllMain raised exception 0xC0000094 (integer division by zero) at "
       "kernelbase.dll+0x1505, as the library was loaded; it was caught before it reached "
       "zelcheck"},
      {"abort() in DllMain at release", releaseAbort,
       "the driver's DllMain called abort() as the library was released (FreeLibrary)"},
  };
  // EXPECT_EQ does not stop the loop, so one run of the test shows every row that fails. The same
  // calls go to the DllMain rows too, whose messages must ignore them.
  for (const MessageCase &row : cases)
    EXPECT_EQ(row.Message, DriverExceptionMessage(row.Raised, calls)) << row.Reason;
}

// The order of the checks matters. 0xE06D7363 has bit 29 set as well, so the table of known names
// must be asked before the bit: otherwise a C++ exception would be told as a code of the driver's
// own.
TEST(DriverException, CodesByNameOrByWhoseTheyAre) {
  const struct {
    uint32_t Code;
    const char *Text;
  } cases[] = {
      {0xC0000005, "exception 0xC0000005 (access violation)"},
      {0xC0000094, "exception 0xC0000094 (integer division by zero)"},
      {0xC000008E, "exception 0xC000008E (floating-point division by zero)"},
      {0xC00000FD, "exception 0xC00000FD (stack overflow)"},
      {0xC000001D, "exception 0xC000001D (illegal instruction)"},
      {0xC0000096, "exception 0xC0000096 (privileged instruction)"},
      {0x80000003, "exception 0x80000003 (breakpoint)"},
      {0xC0000409, "exception 0xC0000409 (stack buffer overrun)"},
      {0xE06D7363, "exception 0xE06D7363 (C++ exception)"},
      {0xE0000001, "exception 0xE0000001 (a code of the driver's own)"},   // bit 29 set
      {0x20000000, "exception 0x20000000 (a code of the driver's own)"},   // bit 29 alone
      {0xC0001234, "exception 0xC0001234 (a code unknown to zelcheck)"},
      {0x00000000, "exception 0x00000000 (a code unknown to zelcheck)"},
  };
  for (const auto &row : cases) {
    // A fresh exception per row. Its Offset is never set, which is where the "+0x0" in the
    // comparison comes from.
    DriverException raised;
    raised.Code = row.Code;
    raised.Module = "M.DLL";
    EXPECT_EQ(std::string(row.Text) + " at M.DLL+0x0", RaisedText(raised)) << std::hex << row.Code;
  }
}

}  // namespace
