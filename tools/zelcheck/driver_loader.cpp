#include "driver_loader.h"

#include <string>

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace {

const char DriverFileName[] = "ZELDRVR.DLL";

typedef BOOL(WINAPI SetDefaultDllDirectoriesProc)(DWORD directoryFlags);

// As the window program does: the current directory leaves the library
// search where the system offers SetDefaultDllDirectories.
void KeepCurrentDirectoryOutOfLibrarySearch() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return;
  void *address = reinterpret_cast<void *>(GetProcAddress(kernel, "SetDefaultDllDirectories"));
  if (address == NULL) return;
  reinterpret_cast<SetDefaultDllDirectoriesProc *>(address)(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// The system's text for error, without its closing line break.
std::string SystemErrorText(DWORD error) {
  char text[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                NULL, error, 0, text, sizeof text, NULL);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' '))
    --length;
  return std::string(text, length);
}

std::string ModuleFileName(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(module, &path[0], (DWORD)path.size());
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

}  // namespace

HMODULE LoadDriverLibrary(const CheckOptions &options, BindingReport &binding) {
  binding.SafeSearch = options.DriverPath.empty();
  binding.Requested = binding.SafeSearch ? DriverFileName : options.DriverPath;
  UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (binding.SafeSearch) KeepCurrentDirectoryOutOfLibrarySearch();
  HMODULE library = LoadLibraryA(binding.Requested.c_str());
  DWORD error = GetLastError();
  SetErrorMode(previousErrorMode);

  binding.Loaded = library != NULL;
  if (library == NULL) {
    binding.LoadError = error;
    binding.LoadErrorText = SystemErrorText(error);
  } else {
    binding.LoadedPath = ModuleFileName(library);
  }
  return library;
}
