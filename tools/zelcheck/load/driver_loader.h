// Loading the driver library the way zelcheck was asked to: a given path by
// its full path, or ZELDRVR.DLL by name with the window program's own
// search (FindAndLoadLibrary: the usual folders, never the current one),
// either way as zeltest loads the copy it finds (LoadLibraryByFullPath);
// and releasing it as zeltest does. Both catch what the driver's DllMain
// raises.
#ifndef ZELCHECK_DRIVER_LOADER_H
#define ZELCHECK_DRIVER_LOADER_H

#include <windows.h>

#include "check_options.h"
#include "check_report.h"
#include "driver_exception.h"

// Loads the library and fills the library part of binding (requested name,
// search, loaded file or error). Returns the module, or NULL; raised gets
// an exception its DllMain raised as it loaded (Happened false for none).
HMODULE LoadDriverLibrary(const CheckOptions &options, BindingReport &binding,
                          DriverException &raised);

// Releases the library as zeltest does when the card is not in use
// (FreeLibrary). Returns an exception its DllMain raised (Happened false
// for none).
DriverException ReleaseDriverLibrary(HMODULE library);

// Returns the system's text for error, without its line break. A message
// whose one insert is %1 takes file there (the messages of a failed load
// name the file so); the inserts of any other are left as they stand.
std::string SystemErrorText(DWORD error, const std::string &file);

#endif
