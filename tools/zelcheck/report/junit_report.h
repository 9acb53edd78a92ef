// The report as JUnit XML (--junit), the form CI servers show natively:
// one test suite for the invocation, a test case for the library and each
// entry point, each contract check, each counter of the leak check, each
// run against what it is compared with, the shutdown question and the
// release of the library. Only reads the finished report.
#ifndef ZELCHECK_JUNIT_REPORT_H
#define ZELCHECK_JUNIT_REPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "check_report.h"

// A failure (a finding the exit code counts) or an error (a run or call
// that could not end: a hang, a stopping fault).
struct JunitProblem {
  std::string Type;     // "register", "differs", "hung_call", ...
  std::string Message;  // one line
  std::string Text;     // what stands around it: the call, the diff, the lines
};

struct JunitCase {
  std::string ClassName;  // "zelcheck.binding", "zelcheck.contract", ...
  std::string Name;       // "Zel_Init", "register", "run 2 against run 1"
  int64_t Microseconds = 0;
  std::vector<JunitProblem> Failures;
  std::vector<JunitProblem> Errors;  // a case with errors holds no failures
  bool Skipped = false;
  std::string SkipMessage;
  std::string Out;        // the case's system-out: what it found that is no failure
};

// Returns the test cases of report: binding, contract checks, the leak
// check's counts, runs, shutdown.
std::vector<JunitCase> JunitCases(const CheckReport &report);

// Returns the whole document, UTF-8, ending in a newline: the cases of
// JunitCases, the counts, the times in seconds, and the text report as
// the suite's system-out.
std::string JunitReport(const CheckReport &report);

// Returns microseconds as seconds with six decimals: "0.012345".
std::string JunitSeconds(int64_t microseconds);

#endif
