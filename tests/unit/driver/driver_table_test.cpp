// The entry point list: names in binding order, table empty at start.
#include <gtest/gtest.h>
#include <string>

#include "driver/driver_table.h"

// The list is written out here in full instead of being taken from the table, so a reordered entry
// fails with its index.
TEST(DriverTable, NamesStandInBindingOrder) {
  static const char *const expected[ZelEntryPointCount] = {
      "Zel_Init",      "Zel_Tx",         "Zel_Test",     "Zel_String",
      "Zel_Numeric",   "Zel_ValToByte",  "Zel_Connect",  "Zel_Disconnect",
      "Zel_CardInUse", "Zel_DLLVersion", "Zel_DLLDelay", "Zel_PowerOff"};
  for (int i = 0; i < ZelEntryPointCount; ++i)
    EXPECT_EQ(std::string(expected[i]), DriverEntryNames[i]) << "entry " << i;
}

// Reads the globals as they stand, so it holds only while nothing earlier in the same process has
// bound a driver.
TEST(DriverTable, EmptyAtProgramStart) {
  EXPECT_EQ(nullptr, DriverTable.Library);
  EXPECT_EQ(nullptr, DriverTable.Zel_Init);
  EXPECT_EQ(nullptr, DriverTable.Zel_PowerOff);
  EXPECT_EQ(0, DriverBound);
}
