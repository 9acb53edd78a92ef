/*
 * Defines the shared module handle, null until CreateMainWindow stores its instance.
 */
#include "shell/program_instance.h"

HINSTANCE ProgramInstance;
