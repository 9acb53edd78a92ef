#include "junit_file.h"

#include <stdio.h>

#include <windows.h>

#include "driver_loader.h"
#include "junit_report.h"

namespace {

HANDLE CreateForWriting(const std::string &path, std::string &error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    error = "error " + std::to_string(code) + " " + SystemErrorText(code, path);
  }
  return file;
}

}  // namespace

bool JunitWritable(const std::string &path, std::string &error) {
  HANDLE file = CreateForWriting(path, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool WriteJunitFile(const CheckReport &report) {
  const std::string &path = report.Options.JunitPath;
  std::string error;
  HANDLE file = CreateForWriting(path, error);
  if (file != INVALID_HANDLE_VALUE) {
    std::string xml = JunitReport(report);
    DWORD written = 0;
    bool wrote = WriteFile(file, xml.data(), (DWORD)xml.size(), &written, NULL) &&
                 written == xml.size();
    DWORD code = wrote ? 0 : GetLastError();
    if (!CloseHandle(file) && wrote) {
      wrote = false;
      code = GetLastError();
    }
    if (wrote) return true;
    error = "error " + std::to_string(code) + " " + SystemErrorText(code, path);
  }
  fprintf(stderr, "zelcheck: cannot write the JUnit report %s: %s\n", path.c_str(), error.c_str());
  return false;
}
