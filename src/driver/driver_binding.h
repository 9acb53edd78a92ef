// Loading ZELDRVR.DLL and binding its entry points into the DriverTable.
#ifndef ZEL_DRIVER_BINDING_H
#define ZEL_DRIVER_BINDING_H

#include <windows.h>

// Loads the driver (FindAndLoadLibrary: the system's usual folders, never
// the current one) and looks up its twelve entry points in binding order,
// stopping at the first missing one. Returns 1 when all are bound; else
// shows why in a message box owned by ownerWindow and returns 0. The
// library stays loaded whatever the outcome.
int BindDriver(HWND ownerWindow);

#endif
