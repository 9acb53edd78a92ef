/*
 * Builds the soak's progress text and keeps it on one terminal line. SoakProgressLine makes the
 * text from plain numbers; ShowSoakProgress and ClearSoakProgress share the width, time and shown
 * flag of the last line, which tell them how much to blank and when to redraw.
 */
#include "soak_progress.h"

#include <stdio.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

std::string ClockText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // 3725 seconds split into 1, 2 and 5, shown as 1:02:05.
  long long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours > 0)
    snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
  else
    snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
  return text;
}

std::string SecondsText(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  long long tenths = milliseconds / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string SoakProgressLine(long long runs, long long failed, int64_t elapsedMilliseconds,
                             int64_t totalMilliseconds) {
  // Runs a second in tenths, from the time so far (at least 1 ms).
  int64_t elapsed = elapsedMilliseconds < 1 ? 1 : elapsedMilliseconds;
  // 1234 runs in 3000 ms give 4113 tenths, shown as 411; 45 runs in 10000 ms give 45, shown as
  // 4.5.
  long long tenths = (long long)(runs * 10000 / elapsed);
  std::string rate = tenths >= 100 ? std::to_string(tenths / 10)
                                   : std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  // The time left rounded up, so that it reads 0:00 only at the end.
  int64_t left = totalMilliseconds - elapsedMilliseconds;
  return "zelcheck: " + std::to_string(runs) + (runs == 1 ? " run, " : " runs, ") +
         std::to_string(failed) + " failed, " + rate + " runs/s, " +
         ClockText(left <= 0 ? 0 : (left + 999) / 1000) + " left";
}

#if defined(_WIN32)

namespace {

size_t ShownWidth;  // characters of the line on the terminal now
DWORD ShownAt;      // GetTickCount when it was shown
bool Shown;

bool ErrorIsTerminal() {
  static int terminal = -1;
  if (terminal < 0) terminal = _isatty(_fileno(stderr)) ? 1 : 0;
  return terminal == 1;
}

}  // namespace

void ShowSoakProgress(const std::string &line, bool force) {
  if (!ErrorIsTerminal()) return;
  DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0.
  if (Shown && !force && now - ShownAt < 500) return;
  std::string text = "\r" + line;
  // Blanks cover the tail of a longer line shown before, which the carriage return alone would
  // leave standing.
  if (line.size() < ShownWidth) text += std::string(ShownWidth - line.size(), ' ');
  fputs(text.c_str(), stderr);
  fflush(stderr);
  ShownWidth = line.size();
  ShownAt = now;
  Shown = true;
}

void ClearSoakProgress() {
  // Shown is set only after the terminal check, so nothing is written here when standard error is
  // redirected.
  if (!Shown) return;
  fputs(("\r" + std::string(ShownWidth, ' ') + "\r").c_str(), stderr);
  fflush(stderr);
  Shown = false;
  ShownWidth = 0;
}

#endif
