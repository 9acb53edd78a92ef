#include "driver/driver_binding.h"

#include "driver/driver_table.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

typedef BOOL(WINAPI SetDefaultDllDirectoriesProc)(DWORD directoryFlags);

static const char DriverFileName[] = "ZELDRVR.DLL";
static const char FailureCaption[] = "Test ZEL DLL ERROR";
static const char LoadFailureText[] = "Could Not Load ZELDRVR.DLL";
static const char BindFailureText[] = "Could Not Initialise ZELDRVR.DLL";

// Takes the current directory out of the library search, so that a library
// planted there is never loaded; the program's own folder and the system
// folder stay. Systems without SetDefaultDllDirectories keep their search.
static void KeepCurrentDirectoryOutOfLibrarySearch(void) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == NULL) return;
  void *address = (void *)GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (address == NULL) return;
  ((SetDefaultDllDirectoriesProc *)address)(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// Looks up the entry points in the order of ZEL_ENTRY_POINTS, the order of
// DriverEntryNames, storing each one found; returns 0 at the first missing.
static int BindEntryPoints(HMODULE library) {
  void *address;
#define ZEL_BIND_ENTRY_POINT(name, result, parameters)     \
  address = (void *)GetProcAddress(library, #name);        \
  if (address == NULL) return 0;                           \
  DriverTable.name = (name##Proc *)address;
  ZEL_ENTRY_POINTS(ZEL_BIND_ENTRY_POINT)
#undef ZEL_BIND_ENTRY_POINT
  return 1;
}

int BindDriver(HWND ownerWindow) {
  UINT previousErrorMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  KeepCurrentDirectoryOutOfLibrarySearch();
  HMODULE library = LoadLibraryA(DriverFileName);
  DriverTable.Library = library;

  const char *failureText = NULL;
  if (library == NULL)
    failureText = LoadFailureText;
  else if (!BindEntryPoints(library))
    failureText = BindFailureText;
  if (failureText != NULL)
    MessageBoxA(ownerWindow, failureText, FailureCaption,
                MB_OK | MB_ICONEXCLAMATION);

  SetErrorMode(previousErrorMode);
  return failureText == NULL;
}
