#include "shell/about_box.h"

#include "shell/program_instance.h"

static const char AboutBoxName[] = "AboutBox";

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  (void)lParam;
  switch (LOWORD(message)) {
    case WM_INITDIALOG:
      return TRUE;  // focus on the first tab stop, the OK button
    case WM_COMMAND:
      if (wParam != IDOK && wParam != IDCANCEL) return FALSE;
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

void OpenAboutBox(HWND window) {
  DialogBoxParamA(ProgramInstance, AboutBoxName, window, AboutDialogProc, 0);
}
