#include "driver_search_folders.h"

#include <windows.h>

namespace {

std::string Folder(UINT(WINAPI *get)(LPSTR, UINT)) {
  char path[MAX_PATH] = "";
  UINT length = get(path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

std::string ProgramFolder() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
  if (length == 0 || length >= sizeof path) return std::string();
  std::string folder(path, length);
  size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// The 16-bit system folder: "SYSTEM" beside the system folder.
std::string SixteenBitFolder() {
  std::string windows = Folder(GetWindowsDirectoryA);
  return windows.empty() ? windows : windows + "\\SYSTEM";
}

void AddPathFolders(std::vector<SearchFolder> &folders) {
  char path[8192] = "";
  DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  std::string list(path, length);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.push_back({list.substr(start, end - start), "PATH"});
    start = end + 1;
  }
}

}  // namespace

bool CurrentFolderLeftOut() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel != NULL && GetProcAddress(kernel, "SetDefaultDllDirectories") != NULL;
}

std::string CurrentFolder() {
  char path[MAX_PATH] = "";
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// With the default directories set (as the binding sets them where the
// system offers it) a bare name is looked for in the program's folder and
// the system folder only; older systems search the classic list, the
// current folder included.
std::vector<SearchFolder> DriverSearchFolders() {
  std::vector<SearchFolder> folders;
  folders.push_back({ProgramFolder(), "program's folder"});
  folders.push_back({Folder(GetSystemDirectoryA), "system folder"});
  if (CurrentFolderLeftOut()) return folders;
  folders.push_back({SixteenBitFolder(), "16-bit system folder"});
  folders.push_back({Folder(GetWindowsDirectoryA), "Windows folder"});
  folders.push_back({CurrentFolder(), "current folder"});
  AddPathFolders(folders);
  return folders;
}
