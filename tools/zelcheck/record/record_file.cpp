#include "record_file.h"

#include <stdio.h>
#include <time.h>

#include <windows.h>

#include "driver_loader.h"
#include "scenario_recorder.h"
#include "sim_text.h"
#include "zel_version.h"

namespace {

std::string UtcNow() {
  time_t now = time(nullptr);
  char text[32] = "";
  struct tm *utc = gmtime(&now);
  if (utc != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

// "error 3 The system cannot find the path specified."
std::string SystemError(DWORD code, const std::string &path) {
  return "error " + std::to_string(code) + " " + SystemErrorText(code, path);
}

long long FileBytes(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// Creates path for writing, or empties it; on failure sets error to the
// system's words and returns INVALID_HANDLE_VALUE.
HANDLE CreateForWriting(const std::string &path, std::string &error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) error = SystemError(GetLastError(), path);
  return file;
}

// Writes text whole into path; false with error set when it cannot.
bool WriteWholeFile(const std::string &path, const std::string &text, std::string &error) {
  HANDLE file = CreateForWriting(path, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool wrote = WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL) &&
               written == text.size();
  if (!wrote) error = SystemError(GetLastError(), path);
  if (!CloseHandle(file) && wrote) {
    wrote = false;
    error = SystemError(GetLastError(), path);
  }
  return wrote;
}

}  // namespace

bool RecordingWritable(const std::string &path, std::string &error) {
  HANDLE file = CreateForWriting(path, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool WriteRecording(const CheckReport &report, const std::vector<std::vector<CallRecord>> &runs,
                    const RecordingStop &stop) {
  RecordingOrigin origin;
  origin.RecordedAt = UtcNow();
  origin.LibraryPath = report.Binding.LoadedPath;
  origin.LibraryBytes = FileBytes(report.Binding.LoadedPath);
  origin.CheckerVersion = ZEL_VERSION_TEXT;
  origin.StartAddress = HexAddressValue(report.StartAddress);
  Recording recording = RecordScenario(runs, origin, stop, report.Contract);
  const std::string &path = report.Options.RecordPath;
  std::string error;
  if (!WriteWholeFile(path, recording.Text, error)) {
    fprintf(stderr, "zelcheck: cannot write the recording %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  fprintf(stderr, "zelcheck: recorded %d run%s in %s\n", (int)runs.size(),
          runs.size() == 1 ? "" : "s", path.c_str());
  if (!recording.Partial.empty())
    fprintf(stderr, "zelcheck: the recording is partial: %s\n", recording.Partial.c_str());
  for (const std::string &note : recording.Unplayable)
    fprintf(stderr, "zelcheck: not replayed: %s\n", note.c_str());
  return true;
}
