// Near misses of a missing entry point among the exported names, and the
// argument bytes a correct stdcall decoration carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_shapes.h"
#include "near_miss.h"

namespace {

// Writes each miss as "Name (Reason)" with " | " between them, and "none" for an empty list. One
// expected string per row thus fixes the names found, their order and the exact wording. The
// separator is chosen while text is still without the new miss, so the first one gets none.
std::string Show(const std::vector<NearMiss> &misses) {
  std::string text;
  for (const NearMiss &m : misses) text += (text.empty() ? "" : " | ") + m.Name + " (" + m.Reason + ")";
  return text.empty() ? "none" : text;
}

// One call of FindNearMisses and the text Show() must make of its result. Reason here is the row's
// label, printed when the check fails; it is not NearMiss::Reason.
struct MissCase {
  const char *Wanted;
  // Stack bytes of the wanted function's arguments, held against the N of an @N suffix. With 12,
  // Zel_Init@8 is still a miss but its text adds that the arguments take 12 bytes. With -1 no size
  // is held against it, so @8 and @4 both pass without that remark.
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
      {"Zel_Init", 12, {"Zel_Init@1a", "Zel_Init@12@", "Zel_Init_12", "Zel_Initialise", "@12", "_"},
       "none", "more than two edits and none of the decorations"},
      {"Zel_Init", 12, {}, "none", "a library without exports"},
      {"Zel_ValToByte", -1, {"Zel_ValToByte@8", "_Zel_ValToByte@4"},
       "Zel_ValToByte@8 (stdcall-decorated (Name@N)) | "
       "_Zel_ValToByte@4 (stdcall-decorated (_Name@N))",
       "arguments of the driver's own choice: no size claimed"},
  };
  // Expected is compared as text with the std::string from Show(), so a change to a reason's
  // wording in FindNearMisses must be made in these rows too.
  for (const MissCase &c : cases)
    EXPECT_EQ(c.Expected, Show(FindNearMisses(c.Wanted, c.Bytes, c.Exports))) << c.Reason;
}

TEST(NearMiss, NamesLikelyMisspellings) {
  // Two neighbours swapped count as one edit, so Zel_Nmuerci is two swaps (um, ic) from
  // Zel_Numeric and is still reported, while Zel_Nmrc lacks u, e and i and is not. A decoration is
  // taken off before counting: Zel_Strng@24 is 1 edit away, not 4. "letter case aside" appears
  // when the letters also differ in case.
  const MissCase cases[] = {
      {"Zel_PowerOff", 4, {"Zel_Powroff"},
       "Zel_Powroff (likely a misspelling: 1 edit from Zel_PowerOff, letter case aside)",
       "a letter dropped, and the case of another"},
      {"Zel_PowerOff", 4, {"Zel_PowrOff"},
       "Zel_PowrOff (likely a misspelling: 1 edit from Zel_PowerOff)", "a letter dropped"},
      {"Zel_Init", 12, {"Zel_Ini", "Zel_InitX", "Zel_Inti", "Zel_Unit"},
       "Zel_Ini (likely a misspelling: 1 edit from Zel_Init) | "
       "Zel_InitX (likely a misspelling: 1 edit from Zel_Init) | "
       "Zel_Inti (likely a misspelling: 1 edit from Zel_Init) | "
       "Zel_Unit (likely a misspelling: 1 edit from Zel_Init)",
       "dropped, added, two neighbours swapped, replaced"},
      {"Zel_String", 24, {"Zel_Strng@24", "_Zel_Strin", "Zel_Sting"},
       "Zel_Strng@24 (stdcall-decorated (Name@N); likely a misspelling: 1 edit from "
       "Zel_String) | _Zel_Strin (leading underscore (cdecl-decorated); likely a misspelling: "
       "1 edit from Zel_String) | Zel_Sting (likely a misspelling: 1 edit from Zel_String)",
       "a decorated misspelling names both"},
      {"Zel_Numeric", 28, {"ZEL_NUMERC", "Zel_Nmuerci", "Zel_Nmrc"},
       "ZEL_NUMERC (likely a misspelling: 1 edit from Zel_Numeric, letter case aside) | "
       "Zel_Nmuerci (likely a misspelling: 2 edits from Zel_Numeric)",
       "two edits are the most; three are too many"},
      {"Zel_Disconnect", 4, {"Zel_Connect"}, "none",
       "another entry point's name is three edits away"},
  };
  for (const MissCase &c : cases)
    EXPECT_EQ(c.Expected, Show(FindNearMisses(c.Wanted, c.Bytes, c.Exports))) << c.Reason;
}

struct DistanceCase {
  const char *A, *B;
  bool IgnoreCase;
  // Expected is the true distance only up to Limit; anything farther gives Limit + 1. From
  // "abcdef" to "a" takes five edits, but with a limit of 2 the answer is 3.
  int Limit, Expected;
  const char *Reason;
};

TEST(NearMiss, EditDistance) {
  // The bytes C4 and E4 differ by hex 20, just as 'A' and 'a' do, so that row fails if case
  // folding ever reaches beyond A-Z.
  const DistanceCase cases[] = {
      {"", "", false, 2, 0, "two empty names"},
      {"abc", "", false, 5, 3, "all dropped"},
      {"abcdef", "a", false, 2, 3, "too far by length alone: limit + 1"},
      {"kitten", "sitting", false, 5, 3, "replace, replace, insert"},
      {"ab", "ba", false, 2, 1, "two neighbours swapped"},
      {"ABC", "abc", true, 2, 0, "case ignored"},
      {"ABC", "abc", false, 5, 3, "case counted"},
      {"\xC4", "\xE4", true, 2, 1, "only A-Z fold"},
      {"Zel_Init", "Zel_Tx@20", true, 2, 3, "far: limit + 1"},
  };
  for (const DistanceCase &c : cases)
    EXPECT_EQ(c.Expected, EditDistance(c.A, c.B, c.IgnoreCase, c.Limit)) << c.Reason;
}

// A misspelling of one entry point must not be another's own name.
TEST(NearMiss, NoTwoEntryPointsAreWithinAMisspelling) {
  // Starting b at a + 1 takes each pair once and never a name with itself. Case is ignored because
  // that gives the smaller distance. A pair too far apart returns MisspellingEdits + 1, which is
  // enough to pass.
  for (int a = 0; a < ZelEntryPointCount; ++a)
    for (int b = a + 1; b < ZelEntryPointCount; ++b)
      EXPECT_GT(EditDistance(DriverEntryNames[a], DriverEntryNames[b], true, MisspellingEdits),
                (int)MisspellingEdits)
          << DriverEntryNames[a] << " and " << DriverEntryNames[b];
}

TEST(EntryShapes, DecorationsClaimNoSizeForZelValToByte) {
  // The exception is found by name, not by index, so it holds if the entry points are reordered.
  // The std::string makes this a comparison of text rather than of pointers.
  for (int i = 0; i < ZelEntryPointCount; ++i)
    EXPECT_EQ(std::string(DriverEntryNames[i]) == "Zel_ValToByte" ? -1 : EntryArgumentBytes[i],
              DecorationArgumentBytes(i))
        << DriverEntryNames[i];
}

TEST(EntryShapes, ArgumentBytesAreThoseOfTheDecoratedNames) {
  // As the linker decorates the sim's __stdcall entry points (sim/ZELDRVR.def).
  const int expected[ZelEntryPointCount] = {12, 20, 16, 24, 28, 4, 8, 4, 0, 4, 4, 4};
  // The expected values stand in the order of DriverEntryNames. If ZelEntryPointCount grows and
  // the list does not, the language fills the new places with 0, and the check fails for a new
  // entry point that takes arguments.
  for (int i = 0; i < ZelEntryPointCount; ++i)
    EXPECT_EQ(expected[i], EntryArgumentBytes[i]) << DriverEntryNames[i];
}

}  // namespace
