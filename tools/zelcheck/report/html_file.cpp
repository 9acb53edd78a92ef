/*
 * Gathers the library's size and the current time, renders the page in memory and hands it to
 * WriteWholeFile, turning a failure into a message on stderr.
 */
#include "html_file.h"

#include <stdio.h>
#include <time.h>

#include "html_report.h"
#include "output_file.h"
#include "text_formats.h"

bool WriteHtmlFile(const CheckReport &report) {
  const std::string &path = report.Options.HtmlPath;
  HtmlOrigin origin;
  // -1 leaves the size out of the page.
  origin.LibraryBytes = report.Binding.Loaded ? FileBytes(report.Binding.LoadedPath) : -1;
  origin.WrittenAt = UtcReadableTime(time(nullptr));
  std::string reason;
  if (WriteWholeFile(path, HtmlReport(report, origin), reason)) return true;
  fprintf(stderr, "zelcheck: %s\n", CannotWriteMessage("the HTML page", path, reason).c_str());
  return false;
}
