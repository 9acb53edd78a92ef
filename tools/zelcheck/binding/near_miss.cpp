/*
 * Searches a library's exports for names that are probably a wanted entry point decorated or spelt
 * wrongly. Each export is split into its decoration and its core, the core is compared with the
 * wanted name, and the differences found are put into words for the report. Decoration and
 * spelling are judged apart, so one export can be reported for both.
 */
#include "near_miss.h"

namespace {

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerCase(a[i]) != LowerCase(b[i])) return false;
  return true;
}

// An exported name taken apart: an optional '_', the core, and an optional
// "@digits" suffix.
struct ExportParts {
  bool Underscore = false;
  bool Decorated = false;
  std::string Digits;
  std::string Core;
};

// "_Zel_Init@4" gives Underscore, Digits "4" and the core "Zel_Init". An '@' without digits up to
// the end stays in the core, and only one underscore is removed.
ExportParts TakeApart(const std::string &name) {
  ExportParts parts;
  size_t begin = 0, end = name.size();
  size_t at = name.rfind('@');
  if (at != std::string::npos && at + 1 < name.size() &&
      name.find_first_not_of("0123456789", at + 1) == std::string::npos) {
    parts.Decorated = true;
    parts.Digits = name.substr(at + 1);
    end = at;
  }
  if (end > 0 && name[0] == '_') {
    parts.Underscore = true;
    begin = 1;
  }
  parts.Core = name.substr(begin, end - begin);
  return parts;
}

// What separates an export's core from the wanted name: nothing, the
// letter case only, or a few edits (Edits > 0, CaseToo when the letter
// case differs besides).
struct CoreDifference {
  bool Near = false;
  bool CaseOnly = false;
  int Edits = 0;
  bool CaseToo = false;
};

CoreDifference CompareCore(const std::string &core, const std::string &wanted) {
  CoreDifference difference;
  if (core == wanted) {
    difference.Near = true;
  } else if (SameIgnoringCase(core, wanted)) {
    difference.Near = difference.CaseOnly = true;
  } else {
    difference.Edits = EditDistance(core, wanted, true, MisspellingEdits);
    difference.Near = difference.Edits <= MisspellingEdits;
    // The distance is taken again with letter case counted, and a larger result means that case
    // differs as well. For "zel_Int" against "Zel_Init" it is 1 edit without case and 2 with it,
    // so CaseToo is set.
    difference.CaseToo =
        difference.Near && EditDistance(core, wanted, false, MisspellingEdits) > difference.Edits;
  }
  return difference;
}

std::string Explain(const ExportParts &parts, const CoreDifference &difference,
                    const std::string &wanted, int argumentBytes) {
  std::string reason;
  auto add = [&reason](const std::string &part) {
    reason += (reason.empty() ? "" : "; ") + part;
  };
  if (parts.Decorated) {
    std::string form = parts.Underscore ? "_Name@N" : "Name@N";
    std::string decorated = "stdcall-decorated (" + form + ")";
    // The digits are compared as text, so no length of digits can overflow, and "@08" counts as
    // different from 8 bytes.
    if (argumentBytes >= 0 && parts.Digits != std::to_string(argumentBytes))
      decorated += ", @" + parts.Digits + " where the arguments take " +
                   std::to_string(argumentBytes) + " bytes";
    add(decorated);
  } else if (parts.Underscore) {
    add("leading underscore (cdecl-decorated)");
  }
  if (difference.CaseOnly) add("letter case differs");
  if (difference.Edits > 0)
    add("likely a misspelling: " + std::to_string(difference.Edits) +
        (difference.Edits == 1 ? " edit" : " edits") + " from " + wanted +
        (difference.CaseToo ? ", letter case aside" : ""));
  return reason;
}

}  // namespace

std::vector<NearMiss> FindNearMisses(const std::string &wanted,
                                     int argumentBytes,
                                     const std::vector<std::string> &exports) {
  std::vector<NearMiss> misses;
  for (const std::string &name : exports) {
    // With the exact name skipped, an export that passes the tests below has a decoration, a case
    // difference or an edit to report, so its reason is not empty.
    if (name == wanted) continue;
    ExportParts parts = TakeApart(name);
    CoreDifference difference = CompareCore(parts.Core, wanted);
    if (!difference.Near) continue;
    misses.push_back({name, Explain(parts, difference, wanted, argumentBytes)});
  }
  return misses;
}
