/*
 * Appends text lines to a journal file whose path comes from an environment variable, and sends
 * error messages to both that file and stderr. The functions share one file handle; while it is
 * invalid, journal lines are dropped silently, so callers need not know whether a journal is open.
 */
#include "journal.h"

#include <windows.h>

#include "scenario.h"
#include "scenario_messages.h"

namespace {

HANDLE JournalFile = INVALID_HANDLE_VALUE;  // open journal, or none

void WriteAll(HANDLE file, const std::string &text) {
  DWORD written = 0;
  if (file != INVALID_HANDLE_VALUE && file != nullptr)
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

std::string EnvironmentValue(const char *name) {
  char value[1024];
  // On success the length leaves out the terminating zero; for a value of 1024 characters or more
  // it is the size needed, so such a value reads as unset.
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : "";
}

void OpenJournal() {
  std::string path = EnvironmentValue("ZELSIM_JOURNAL");
  if (path.empty()) return;
  JournalFile = CreateFileA(OpenablePath(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle is still invalid here, so this error reaches stderr alone.
  if (JournalFile == INVALID_HANDLE_VALUE)
    ReportError("cannot open journal " + path);
}

void CloseJournal() {
  if (JournalFile != INVALID_HANDLE_VALUE) CloseHandle(JournalFile);
  JournalFile = INVALID_HANDLE_VALUE;
}

void WriteJournalLine(const std::string &line) {
  WriteAll(JournalFile, line + ZEL_LINE_END);
}

// The message's control bytes as \xHH: a CR would break the journal's
// line, an escape sequence would drive the terminal.
void ReportError(const std::string &message) {
  std::string shown = ShownControls(message);
  WriteJournalLine("error " + shown);
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), "ZELDRVR.DLL: " + shown + "\n");
}
