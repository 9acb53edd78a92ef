/*
 * Compares two readings of the process state and turns each difference into a finding that carries
 * both values as text. The parts are compared independently, so one call can yield several
 * findings, in the order control word, MXCSR, directory, error mode, threads. Nothing here touches
 * the process itself: the messages claim the state was set back, so the caller has to pair this
 * with RestoreProcessState.
 */
#include "process_state.h"

#include <stdio.h>

#include "float_control.h"

namespace {

// digits is a minimum width: 0x27F with 4 gives "0x027F", while a wider value still prints in
// full.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "0x%0*X", digits, (unsigned)value);
  return text;
}

ContractFault Change(ContractKind kind, const std::string &subject, const std::string &before,
                     const std::string &after, const std::string &message) {
  ContractFault finding;
  finding.Kind = kind;
  finding.Subject = subject;
  finding.Before = before;
  finding.After = after;
  finding.Message = message;
  return finding;
}

// Ends the messages of the parts that can be restored; the thread message goes without it.
const char SetBack[] = "; zelcheck set it back";

}  // namespace

std::string ErrorModeText(uint32_t mode) {
  static const struct {
    uint32_t Bit;
    const char *Name;
  } flags[] = {{0x0001, "SEM_FAILCRITICALERRORS"},
               {0x0002, "SEM_NOGPFAULTERRORBOX"},
               {0x0004, "SEM_NOALIGNMENTFAULTEXCEPT"},
               {0x8000, "SEM_NOOPENFILEERRORBOX"}};
  std::string text;
  // Bits without a name stay in rest and end up as one hex number: 0x8011 gives
  // "SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | 0x0010".
  uint32_t rest = mode;
  for (const auto &flag : flags)
    if (mode & flag.Bit) {
      text += (text.empty() ? "" : " | ") + std::string(flag.Name);
      rest &= ~flag.Bit;
    }
  if (rest != 0) text += (text.empty() ? "" : " | ") + Hex(rest, 4);
  return text.empty() ? "0" : text;
}

std::vector<ContractFault> StateChanges(const ProcessState &before, const ProcessState &after,
                                        const std::string &actor) {
  std::vector<ContractFault> changes;
  const char *who = actor.c_str();
  char text[1400];  // room for two directories of MAX_PATH * 2
  // Both readings must have the float part, or the default 0 of one would pass for a change.
  if (before.FloatRead && after.FloatRead && before.ControlWord != after.ControlWord) {
    std::string was = Hex(before.ControlWord, 4), now = Hex(after.ControlWord, 4);
    snprintf(text, sizeof text, "%s changed the x87 control word from %s to %s (%s)%s", who,
             was.c_str(), now.c_str(),
             DescribeControlWordChange(before.ControlWord, after.ControlWord).c_str(), SetBack);
    changes.push_back(Change(ContractControlWord, "x87 control word", was, now, text));
  }
  // Only the control bits: the exception flags are any floating-point work's.
  uint32_t controlBits = 0xFFC0;
  // The mask drops the low six bits: 0x1F80 to 0x1FA0 differs only in 0x0020 and is no finding,
  // 0x1F80 to 0x9F80 differs in 0x8000 and is one.
  if (before.FloatRead && after.FloatRead && before.HasMxcsr &&
      ((before.Mxcsr ^ after.Mxcsr) & controlBits) != 0) {
    std::string was = Hex(before.Mxcsr, 4), now = Hex(after.Mxcsr, 4);
    snprintf(text, sizeof text, "%s changed MXCSR from %s to %s (%s)%s", who, was.c_str(),
             now.c_str(), DescribeMxcsrChange(before.Mxcsr, after.Mxcsr).c_str(), SetBack);
    changes.push_back(Change(ContractMxcsr, "MXCSR", was, now, text));
  }
  if (before.Directory != after.Directory) {
    snprintf(text, sizeof text,
             "%s changed the current directory from %s to %s: the caller's relative paths "
             "would now lead there%s",
             who, before.Directory.c_str(), after.Directory.c_str(), SetBack);
    changes.push_back(Change(ContractCurrentDirectory, "current directory", before.Directory,
                             after.Directory, text));
  }
  if (before.ErrorMode != after.ErrorMode) {
    std::string was = ErrorModeText(before.ErrorMode), now = ErrorModeText(after.ErrorMode);
    snprintf(text, sizeof text,
             "%s changed the process's error mode from %s to %s: it decides what the user is "
             "shown of every error%s",
             who, was.c_str(), now.c_str(), SetBack);
    changes.push_back(Change(ContractErrorMode, "error mode", was, now, text));
  }
  // A count of -1 on either side means not counted, so there is nothing to compare. Only totals
  // are known: one thread started and another ended cancel out.
  if (before.Threads >= 0 && after.Threads >= 0 && before.Threads != after.Threads) {
    int more = after.Threads - before.Threads;
    int count = more < 0 ? -more : more;
    // From 3 to 5 this reads "left 2 threads more running (3 before, 5 after)", from 5 to 4 "ended
    // 1 thread (5 before, 4 after)".
    snprintf(text, sizeof text, "%s %s %d %s%s (%d before, %d after)", who,
             more > 0 ? "left" : "ended", count, count == 1 ? "thread" : "threads",
             more > 0 ? " more running" : "", before.Threads, after.Threads);
    changes.push_back(Change(ContractLoadThreads, "threads", std::to_string(before.Threads),
                             std::to_string(after.Threads), text));
  }
  return changes;
}
