// Near misses of a missing entry point among the exported names, and the
// argument bytes a correct stdcall decoration carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_shapes.h"
#include "near_miss.h"

namespace {

std::string Show(const std::vector<NearMiss> &misses) {
  std::string text;
  for (const NearMiss &m : misses) text += (text.empty() ? "" : " | ") + m.Name + " (" + m.Reason + ")";
  return text.empty() ? "none" : text;
}

struct MissCase {
  const char *Wanted;
  int Bytes;
  std::vector<std::string> Exports;
  const char *Expected;
  const char *Reason;
};

TEST(NearMiss, NamesDecorationUnderscoreAndCase) {
  const MissCase cases[] = {
      {"Zel_Init", 12, {"Zel_Init@12"}, "Zel_Init@12 (stdcall-decorated (Name@N))",
       "decorated without underscore"},
      {"Zel_Tx", 20, {"_Zel_Tx@20"}, "_Zel_Tx@20 (stdcall-decorated (_Name@N))",
       "decorated with underscore"},
      {"Zel_Init", 12, {"Zel_Init@8"},
       "Zel_Init@8 (stdcall-decorated (Name@N), @8 where the arguments take 12 bytes)",
       "decorated for another argument count"},
      {"Zel_CardInUse", 0, {"Zel_CardInUse@0"},
       "Zel_CardInUse@0 (stdcall-decorated (Name@N))", "no arguments"},
      {"Zel_Init", 12, {"_Zel_Init"}, "_Zel_Init (leading underscore (cdecl-decorated))",
       "cdecl decoration"},
      {"Zel_Init", 12, {"zel_init"}, "zel_init (letter case differs)", "case only"},
      {"Zel_Init", 12, {"_ZEL_INIT@12"},
       "_ZEL_INIT@12 (stdcall-decorated (_Name@N); letter case differs)", "both"},
      {"Zel_Init", 12, {"Zel_Tx@20", "Zel_Init@12", "zel_init", "Zel_Initialise"},
       "Zel_Init@12 (stdcall-decorated (Name@N)) | zel_init (letter case differs)",
       "all misses in export order, others left out"},
      {"Zel_Init", 12, {"Zel_Init"}, "none", "the wanted name itself is no miss"},
      {"Zel_Init", 12,
       {"Zel_Ini", "Zel_InitX", "Zel_Init@", "Zel_Init@1a", "__Zel_Init@12", "Zel_Init@12@",
        "Zel_Init_12", "@12", "_"},
       "none", "near in spelling but none of the decorations"},
      {"Zel_Init", 12, {}, "none", "a library without exports"},
  };
  for (const MissCase &c : cases)
    EXPECT_EQ(c.Expected, Show(FindNearMisses(c.Wanted, c.Bytes, c.Exports))) << c.Reason;
}

TEST(EntryShapes, ArgumentBytesAreThoseOfTheDecoratedNames) {
  // As the linker decorates the sim's __stdcall entry points (sim/ZELDRVR.def).
  const int expected[ZelEntryPointCount] = {12, 20, 16, 24, 28, 4, 8, 4, 0, 4, 4, 4};
  for (int i = 0; i < ZelEntryPointCount; ++i)
    EXPECT_EQ(expected[i], EntryArgumentBytes[i]) << DriverEntryNames[i];
}

}  // namespace
