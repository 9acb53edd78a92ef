#include "standard_output.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "output_file.h"

namespace {

bool Failed;
std::string FirstReason;

}  // namespace

void NoteStandardOutput() {
  if (Failed || !ferror(stdout)) return;
  Failed = true;
  // The C runtime keeps the system's error of the write it failed.
  FirstReason = _doserrno != 0 ? SystemReason((unsigned long)_doserrno) : strerror(errno);
}

bool StandardOutputWhole(std::string &reason) {
  fflush(stdout);
  NoteStandardOutput();
  reason = FirstReason;
  return !Failed;
}
