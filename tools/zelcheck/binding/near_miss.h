// Exported names that nearly match a wanted entry point: the same name
// stdcall-decorated (_Name@N, Name@N), with a leading underscore, in other
// letter case, or misspelt by one or two edits, so that the usual export
// mistakes are named.
#ifndef ZELCHECK_NEAR_MISS_H
#define ZELCHECK_NEAR_MISS_H

#include <string>
#include <vector>

#include "text_formats.h"  // EditDistance

struct NearMiss {
  std::string Name;    // as the library exports it
  std::string Reason;  // what separates it from the wanted name
};

// The most edits (a letter inserted, dropped, replaced, or two neighbours
// swapped, letter case aside) that make an export a likely misspelling.
enum { MisspellingEdits = 2 };

// Returns, in the order of exports, every name that is wanted apart from a
// leading '_', a trailing '@' with decimal digits, the case of A-Z, or at
// most MisspellingEdits edits; the wanted name itself is no near miss (and
// no two entry points' names are that close, so another's is none either).
// argumentBytes is the size of the entry point's arguments, which a correct
// decoration carries; -1 when that size is the driver's own choice (nothing
// is then said of the digits).
std::vector<NearMiss> FindNearMisses(const std::string &wanted,
                                     int argumentBytes,
                                     const std::vector<std::string> &exports);

#endif
