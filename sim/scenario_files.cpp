// Scenario files on disk: the whole file read at once (at most
// SimMaxFileBytes), and the path to open on this platform.
#include <cstdio>

#include "scenario.h"

std::string WineDrivePath(const std::string &path) {
  return !path.empty() && path[0] == '/' ? "Z:" + path : path;
}

std::string OpenablePath(const std::string &path) {
#if defined(_WIN32)
  return WineDrivePath(path);
#else
  return path;
#endif
}

bool ReadTextFile(const std::string &path, std::string &text, std::string &error) {
  std::FILE *file = std::fopen(OpenablePath(path).c_str(), "rb");
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::string content;
  char block[65536];
  size_t got;
  // The size is tested before each read, so at most one block beyond the limit is held: exactly
  // 67108864 bytes pass, one more is refused below.
  while (content.size() <= SimMaxFileBytes && (got = std::fread(block, 1, sizeof block, file)) > 0)
    content.append(block, got);
  // A zero from fread means end of file or failure; ferror tells which, and needs the stream still
  // open.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": cannot read";
    return false;
  }
  if (content.size() > SimMaxFileBytes) {
    error = path + ": more than " + std::to_string(SimMaxFileBytes) + " bytes";
    return false;
  }
  // Reached only on success, so a failed read leaves the caller's text as it was.
  text.swap(content);
  return true;
}

bool ReadScenarioFile(const std::string &path, SimScenario &scenario, std::string &error) {
  std::string text;
  return ReadTextFile(path, text, error) && ParseScenario(text, path, scenario, error);
}
