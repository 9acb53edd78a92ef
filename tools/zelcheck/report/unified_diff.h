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
//
// Lines are the same when match (default: equality) says so; an unchanged
// line is shown as it stands in newLines. Blanks and tabs that end a line
// are shown as "[2 blanks at the end]", so they can be seen.
typedef bool (*LineMatch)(const std::string &oldLine, const std::string &newLine);
std::string UnifiedDiff(const std::vector<std::string> &oldLines,
                        const std::vector<std::string> &newLines,
                        const std::string &oldName = "expected",
                        const std::string &newName = "actual",
                        int context = DiffContextLines, LineMatch match = nullptr);

// Returns line with blanks and tabs at its end made visible, as the diff
// shows it.
std::string ShowLineEnd(const std::string &line);

#endif
