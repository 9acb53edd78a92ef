// The system's messages formatted without inserts: the file goes where a
// message's one insert names it, and nowhere else.
#include <gtest/gtest.h>

#include "system_text.h"

// The file replaces %1 only if that is the message's sole insert and occurs once. With several,
// nothing says which one is the file, so the message stays whole. A percent sign counts as an
// insert only before a digit: "100% done" and a closing "100%" do not keep %1 from being filled.
TEST(SystemText, TheFileGoesOnlyWhereTheOneInsertNamesIt) {
  const struct {
    const char *Reason;
    const char *Message;
    const char *Shown;
  } cases[] = {
      {"a failed load's one insert: the file", "Bad EXE format for %1.",
       "Bad EXE format for Z:\\d\\ZELDRVR.DLL."},
      {"the insert first", "%1 is not a valid Win32 application.",
       "Z:\\d\\ZELDRVR.DLL is not a valid Win32 application."},
      {"no insert: as it stands", "Module not found.", "Module not found."},
      {"two inserts (error 317): neither is the file", "Message 0x%1 not found in file %2.",
       "Message 0x%1 not found in file %2."},
      {"%1 twice: left", "%1 and %1", "%1 and %1"},
      {"a later insert alone: left", "the %2 of it", "the %2 of it"},
      {"a percent that is no insert", "100% done for %1", "100% done for Z:\\d\\ZELDRVR.DLL"},
      {"a percent at the end", "%1 at 100%", "Z:\\d\\ZELDRVR.DLL at 100%"},
  };
  for (const auto &row : cases)
    EXPECT_EQ(row.Shown, WithFileInsert(row.Message, "Z:\\d\\ZELDRVR.DLL")) << row.Reason;
}
