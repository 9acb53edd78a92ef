// Linked into the sim's with_helper variant: the call below makes that
// ZELDRVR.DLL import ZELHELP.DLL, so it loads only where ZELHELP.DLL is found.
#include <windows.h>

extern "C" __declspec(dllimport) int WINAPI ZelHelperAnswer(void);

static int HelperAnswer = ZelHelperAnswer();
