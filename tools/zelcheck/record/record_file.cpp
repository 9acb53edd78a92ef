#include "record_file.h"

#include <stdio.h>
#include <time.h>

#include <windows.h>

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

long long FileBytes(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

}  // namespace

bool RecordingWritable(const std::string &path) {
  FILE *file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

void WriteRecording(const CheckReport &report) {
  std::vector<std::vector<CallRecord>> runs = report.RecordedCalls;
  // Calls after the last run (the shutdown question) join its list.
  if (!runs.empty() && RunCalls().size() > runs.back().size()) runs.back() = RunCalls();
  RecordingOrigin origin;
  origin.RecordedAt = UtcNow();
  origin.LibraryPath = report.Binding.LoadedPath;
  origin.LibraryBytes = FileBytes(report.Binding.LoadedPath);
  origin.CheckerVersion = ZEL_VERSION_TEXT;
  origin.StartAddress = HexAddressValue(report.StartAddress);
  Recording recording = RecordScenario(runs, origin);
  const std::string &path = report.Options.RecordPath;
  FILE *file = fopen(path.c_str(), "wb");
  bool written = file != nullptr &&
                 fwrite(recording.Text.data(), 1, recording.Text.size(), file) ==
                     recording.Text.size();
  if (file != nullptr && fclose(file) != 0) written = false;
  if (!written) {
    fprintf(stderr, "zelcheck: cannot write the recording %s\n", path.c_str());
    return;
  }
  fprintf(stderr, "zelcheck: recorded %d run%s in %s\n", (int)runs.size(),
          runs.size() == 1 ? "" : "s", path.c_str());
  for (const std::string &note : recording.Unplayable)
    fprintf(stderr, "zelcheck: not replayed: %s\n", note.c_str());
}
