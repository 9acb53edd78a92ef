// Start-up: the main window class and the main window.
#ifndef ZEL_START_UP_H
#define ZEL_START_UP_H

#include <windows.h>

// Registers "GenericWClass"; returns its atom, 0 on failure.
ATOM RegisterMainClass(HINSTANCE instance);

// Keeps instance as the ProgramInstance, creates and shows the main window,
// then binds the driver, greying Test > Driver when that fails. Returns 1,
// or 0 when there is no window.
int CreateMainWindow(HINSTANCE instance, int showCommand);

#endif
