// The About box: the program's name and version in a modal dialog.
#ifndef ZEL_ABOUT_BOX_H
#define ZEL_ABOUT_BOX_H

#include <windows.h>

// Dialog procedure of "AboutBox": OK and Cancel end the dialog; returns
// TRUE for the messages it handles.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                 LPARAM lParam);

// Shows the About box over window; returns when it is closed.
void OpenAboutBox(HWND window);

#endif
