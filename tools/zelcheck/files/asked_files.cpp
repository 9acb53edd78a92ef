/*
 * Walks a table of path options, making each non-empty path full and probing it, and separately
 * writes the expectation lines; failures come back as a finished message in problem.
 */
#include "asked_files.h"

#include "transcript.h"

#include "output_file.h"
#include "sim_text.h"

namespace {

struct AskedFile {
  std::string CheckOptions::*Path;
  const char *What;  // its role, as the messages name it
};

const AskedFile AskedFiles[] = {
    {&CheckOptions::RecordPath, "the recording"},
    {&CheckOptions::JunitPath, "the JUnit report"},
    {&CheckOptions::WriteExpectPath, "the expectation file"},
    {&CheckOptions::HtmlPath, "the HTML page"},
};

bool PrepareOutputFile(std::string &path, const char *what, std::string &problem) {
  std::string reason;
  // ResolveOutputPath takes path by reference to overwrite it, so a failed resolve is reported
  // under this copy of the name as given.
  std::string given = path;
  if (!ResolveOutputPath(path, reason)) {
    problem = CannotWriteMessage(what, given, reason);
    return false;
  }
  if (OutputWritable(path, reason)) return true;
  problem = CannotWriteMessage(what, path, reason);
  return false;
}

}  // namespace

bool PrepareOutputFiles(CheckOptions &options, std::string &problem) {
  for (const AskedFile &file : AskedFiles) {
    // A reference into options, so the full path replaces the given one there; after a failure,
    // later entries stay unresolved.
    std::string &path = options.*file.Path;
    if (!path.empty() && !PrepareOutputFile(path, file.What, problem)) return false;
  }
  return true;
}

bool WriteExpectationLines(const std::string &path, const std::vector<std::string> &lines,
                           std::string &problem) {
  std::string reason;
  if (WriteWholeFile(path, ExpectationFileText(lines), reason)) return true;
  problem = CannotWriteMessage("the expectation file", path, reason);
  return false;
}
