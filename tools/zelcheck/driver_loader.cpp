#include "driver_loader.h"

#include <string>

#include "driver/driver_table.h"
#include "driver/library_search.h"

namespace {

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
  binding.Requested = binding.SafeSearch ? ZEL_DRIVER_FILE_NAME : options.DriverPath;
  UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = binding.SafeSearch
                        ? FindAndLoadLibrary(ZEL_DRIVER_FILE_NAME, NULL, NULL)
                        : LoadLibraryA(binding.Requested.c_str());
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
