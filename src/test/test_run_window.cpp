#include "test/test_run.h"

// Erases the old report (the forced paint resets the ReportCursor), runs the
// sequence with the wait cursor and the mouse captured, then restores both.
void RunDriverTest(HWND window) {
  InvalidateRect(window, NULL, TRUE);
  UpdateWindow(window);
  ReportCursor.TextY = ReportCursor.TextTop;

  HCURSOR waitCursor = LoadCursor(NULL, IDC_WAIT);
  SetCapture(window);
  HCURSOR previousCursor = SetCursor(waitCursor);
  HDC deviceContext = GetDC(window);

  RunDriverSequence(deviceContext);

  ReleaseDC(window, deviceContext);
  SetCursor(previousCursor);
  ReleaseCapture();
}
