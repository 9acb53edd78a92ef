// A unified diff of two lists of lines, from a longest common subsequence.
#ifndef ZELCHECK_UNIFIED_DIFF_H
#define ZELCHECK_UNIFIED_DIFF_H

#include <string>
#include <vector>

enum { DiffContextLines = 3 };

// Returns "" when the lists are equal; otherwise "--- <oldName>",
// "+++ <newName>" and "@@ -a,b +c,d @@" hunks with up to context unchanged
// lines around each change, every line ending in a newline. Ranges follow
// the usual form: ",1" is left out, an empty side names the line before it.
std::string UnifiedDiff(const std::vector<std::string> &oldLines,
                        const std::vector<std::string> &newLines,
                        const std::string &oldName = "expected",
                        const std::string &newName = "actual",
                        int context = DiffContextLines);

#endif
