/*
 * Finds the driver library, stores its handle and entry addresses in the shared DriverTable, and
 * turns a failed load or lookup into one message box and a 0 result.
 */
#include "driver/driver_binding.h"

#include "driver/driver_table.h"
#include "driver/library_search.h"

static const char FailureCaption[] = "Test ZEL DLL ERROR";
static const char LoadFailureText[] = "Could Not Load " ZEL_DRIVER_FILE_NAME;
static const char BindFailureText[] = "Could Not Initialise " ZEL_DRIVER_FILE_NAME;

// Looks up the entry points in the order of ZEL_ENTRY_POINTS, the order of
// DriverEntryNames, storing each one found; returns 0 at the first missing.
static int BindEntryPoints(HMODULE library) {
  void *address;
// The return leaves BindEntryPoints itself: with Zel_Test missing, Zel_Init and Zel_Tx are already
// stored and the later fields stay untouched.
#define ZEL_BIND_ENTRY_POINT(name, result, parameters)     \
  address = (void *)GetProcAddress(library, #name);        \
  if (address == NULL) return 0;                           \
  DriverTable.name = (name##Proc *)address;
  ZEL_ENTRY_POINTS(ZEL_BIND_ENTRY_POINT)
#undef ZEL_BIND_ENTRY_POINT
  return 1;
}

int BindDriver(HWND ownerWindow) {
  // The error mode is process-wide, so the previous one is kept and put back on the single way
  // out.
  UINT previousErrorMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE library = FindAndLoadLibrary(ZEL_DRIVER_FILE_NAME, NULL, NULL);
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
