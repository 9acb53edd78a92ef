// Loading the driver library the way zelcheck was asked to: a given path as
// it stands, or ZELDRVR.DLL by name with the window program's own search
// (FindAndLoadLibrary: the usual folders, never the current one).
#ifndef ZELCHECK_DRIVER_LOADER_H
#define ZELCHECK_DRIVER_LOADER_H

#include <windows.h>

#include "check_options.h"
#include "check_report.h"

// Loads the library and fills the library part of binding (requested name,
// search, loaded file or error). Returns the module, or NULL.
HMODULE LoadDriverLibrary(const CheckOptions &options, BindingReport &binding);

#endif
