#include "html_file.h"

#include <stdio.h>
#include <time.h>

#include <windows.h>

#include "driver_loader.h"
#include "html_report.h"

namespace {

HANDLE CreateForWriting(const std::string &path, DWORD disposition, std::string &error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, disposition,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    error = "error " + std::to_string(code) + " " + SystemErrorText(code, path);
  }
  return file;
}

long long FileBytes(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

std::string UtcNow() {
  time_t now = time(nullptr);
  char text[32] = "";
  struct tm *utc = gmtime(&now);
  if (utc != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

}  // namespace

bool HtmlWritable(const std::string &path, std::string &error) {
  // Opened, never truncated: a page already there stays until it is replaced.
  HANDLE file = CreateForWriting(path, OPEN_ALWAYS, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool WriteHtmlFile(const CheckReport &report) {
  const std::string &path = report.Options.HtmlPath;
  HtmlOrigin origin;
  origin.LibraryBytes = report.Binding.Loaded ? FileBytes(report.Binding.LoadedPath) : -1;
  origin.WrittenAt = UtcNow();
  std::string page = HtmlReport(report, origin);
  std::string error;
  HANDLE file = CreateForWriting(path, CREATE_ALWAYS, error);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    bool wrote = WriteFile(file, page.data(), (DWORD)page.size(), &written, NULL) &&
                 written == page.size();
    DWORD code = wrote ? 0 : GetLastError();
    if (!CloseHandle(file) && wrote) {
      wrote = false;
      code = GetLastError();
    }
    if (wrote) return true;
    error = "error " + std::to_string(code) + " " + SystemErrorText(code, path);
  }
  fprintf(stderr, "zelcheck: cannot write the HTML page %s: %s\n", path.c_str(), error.c_str());
  return false;
}
