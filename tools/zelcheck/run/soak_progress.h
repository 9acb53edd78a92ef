// The soak's one updating line on a terminal: runs so far, runs that
// failed, runs a second and the time left. The text is portable; showing it
// is the Windows part, and only when standard error is a terminal.
#ifndef ZELCHECK_SOAK_PROGRESS_H
#define ZELCHECK_SOAK_PROGRESS_H

#include <stdint.h>

#include <string>

// Returns "1:05" for 65 seconds, "2:00:00" for two hours: minutes and
// seconds, with hours in front from an hour on. Negative counts 0.
std::string ClockText(int64_t seconds);

// Returns "zelcheck: 1234 runs, 2 failed, 411 runs/s, 1:23 left" after
// elapsed of total milliseconds; the rate with one decimal below 10 a second.
std::string SoakProgressLine(long long runs, long long failed, int64_t elapsedMilliseconds,
                             int64_t totalMilliseconds);

// Returns "12.3": milliseconds as seconds with one decimal, rounded down.
std::string SecondsText(int64_t milliseconds);

#if defined(_WIN32)
// Shows line on standard error in place of the last one, at most twice a
// second unless force is set; nothing when standard error is no terminal.
void ShowSoakProgress(const std::string &line, bool force);

// Blanks the line shown, if any, and leaves the cursor at its start.
void ClearSoakProgress();
#endif

#endif
