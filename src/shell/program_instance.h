// The program's module: set by start-up, used by whatever loads the
// program's resources later (the About box's dialog template).
#ifndef ZEL_PROGRAM_INSTANCE_H
#define ZEL_PROGRAM_INSTANCE_H

#include <windows.h>

extern HINSTANCE ProgramInstance;  // the instance WinMain was given

#endif
