// Exported names that nearly match a wanted entry point: the same name
// stdcall-decorated (_Name@N, Name@N), with a leading underscore, or in
// other letter case, so that the usual export mistakes are named.
#ifndef ZELCHECK_NEAR_MISS_H
#define ZELCHECK_NEAR_MISS_H

#include <string>
#include <vector>

struct NearMiss {
  std::string Name;    // as the library exports it
  std::string Reason;  // what separates it from the wanted name
};

// Returns, in the order of exports, every name that is wanted apart from a
// leading '_', a trailing '@' with decimal digits, or the case of A-Z; the
// wanted name itself is no near miss. argumentBytes is the size of the
// entry point's arguments, which a correct decoration carries.
std::vector<NearMiss> FindNearMisses(const std::string &wanted,
                                     int argumentBytes,
                                     const std::vector<std::string> &exports);

#endif
