// The main window: menu commands, the report area's layout, shutdown.
#ifndef ZEL_MAIN_WINDOW_H
#define ZEL_MAIN_WINDOW_H

#include <windows.h>

// Window procedure of "GenericWClass": paint, command and destroy go to
// their handlers, everything else to DefWindowProcA.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam);

#endif
