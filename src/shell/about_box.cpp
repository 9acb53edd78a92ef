#include "shell/about_box.h"

#include "shell/program_instance.h"

static const char AboutBoxName[] = "AboutBox";

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  (void)lParam;
  // Only the low 16 bits of the message are compared, as the program has
  // always done: no system message uses the high bits, and a number that
  // has them is taken by its low word. wParam of WM_COMMAND is compared whole.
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
