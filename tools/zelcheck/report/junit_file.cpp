/*
 * Builds the JUnit report in memory, hands it to WriteWholeFile and tells a failure with its
 * reason.
 */
#include "junit_file.h"

#include <stdio.h>

#include "junit_report.h"
#include "output_file.h"

bool WriteJunitFile(const CheckReport &report) {
  const std::string &path = report.Options.JunitPath;
  std::string reason;
  if (WriteWholeFile(path, JunitReport(report), reason)) return true;
  fprintf(stderr, "zelcheck: %s\n", CannotWriteMessage("the JUnit report", path, reason).c_str());
  return false;
}
