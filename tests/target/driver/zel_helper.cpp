// ZELHELP.DLL: a library of the test driver's own, which that driver
// imports, so the tests see where a driver's imports are looked for. The
// probe tells which copy was loaded by the module's file name.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI ZelHelperAnswer(void) { return 42; }
