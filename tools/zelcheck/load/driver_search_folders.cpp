#include "driver_search_folders.h"

#include <windows.h>

#include "driver/library_folders.h"

namespace {

std::string Folder(UINT(WINAPI *get)(LPSTR, UINT)) {
  char path[MAX_PATH] = "";
  UINT length = get(path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// The folder part of path; "" when it has none.
std::string FolderOf(const std::string &path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Absolute PATH entries only: a relative one stands for the current folder.
// This is the system loader's reading of PATH, not zeltest's own
// (NextPathEntry in src/driver/library_folders.h): the loader splits at
// every ';' and keeps double quotes as part of the entry, so a quoted
// entry names no folder it searches and is left out here.
void AddPathFolders(std::vector<SearchFolder> &folders) {
  std::vector<char> path(PathListSize);
  DWORD length = GetEnvironmentVariableA("PATH", path.data(), (DWORD)path.size());
  if (length == 0 || length >= path.size()) return;
  std::string list(path.data(), length);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    bool absolute = (entry.size() >= 3 && entry[1] == ':' && (entry[2] == '\\' || entry[2] == '/')) ||
                    entry.compare(0, 2, "\\\\") == 0;
    if (absolute) folders.push_back({entry, "PATH"});
    start = end + 1;
  }
}

}  // namespace

std::string CurrentFolder() {
  char path[MAX_PATH] = "";
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

std::vector<SearchFolder> ImportSearchFolders(const std::string &libraryPath) {
  std::vector<SearchFolder> folders;
  folders.push_back({FolderOf(libraryPath), "the library's folder"});
  folders.push_back({Folder(GetSystemDirectoryA), "system folder"});
  std::string windows = Folder(GetWindowsDirectoryA);
  if (!windows.empty()) folders.push_back({windows + "\\SYSTEM", "16-bit system folder"});
  folders.push_back({windows, "Windows folder"});
  AddPathFolders(folders);
  return folders;
}
