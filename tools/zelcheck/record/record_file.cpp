/*
 * Gathers where and when the runs were made and which driver answered, has RecordScenario turn the
 * calls into scenario text, and writes that text to the path in the report's options. Nothing is
 * printed here: success and failure alike are put into notes for the caller.
 */
#include "record_file.h"

#include <time.h>

#include <windows.h>

#include "output_file.h"
#include "scenario_recorder.h"
#include "sim_text.h"
#include "text_formats.h"
#include "zel_version.h"

bool WriteRecording(const CheckReport &report, const std::vector<std::vector<CallRecord>> &runs,
                    const RecordingStop &stop, std::string &notes) {
  RecordingOrigin origin;
  origin.RecordedAt = UtcReadableTime(time(nullptr));
  origin.LibraryPath = report.Binding.LoadedPath;
  origin.LibraryBytes = FileBytes(report.Binding.LoadedPath);
  origin.CheckerVersion = ZEL_VERSION_TEXT;
  origin.StartAddress = HexAddressValue(report.StartAddress);
  Recording recording = RecordScenario(runs, origin, stop, report.Contract);
  std::string text = WithSystemLineEnds(recording.Text);
  const std::string &path = report.Options.RecordPath;
  std::string reason;
  if (!WriteWholeFile(path, text, reason)) {
    notes = "zelcheck: " + CannotWriteMessage("the recording", path, reason) + "\n";
    return false;
  }
  // Assigned, not appended, as in the failure branch, so whatever notes held before is dropped;
  // the partial and not-replayed lines then follow this one.
  notes = "zelcheck: recorded " + std::to_string(recording.Runs) +
          (recording.Runs == 1 ? " run" : " runs") + " in " + path + "\n";
  if (!recording.Partial.empty())
    notes += "zelcheck: the recording is partial: " + recording.Partial + "\n";
  for (const std::string &note : recording.Unplayable)
    notes += "zelcheck: not replayed: " + note + "\n";
  return true;
}
