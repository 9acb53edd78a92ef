#include "shell/main_window.h"

#include "driver/driver_table.h"
#include "shell/about_box.h"
#include "shell/resources/resource_ids.h"
#include "test/report_lines.h"
#include "test/test_run.h"

// Sets the ReportCursor: a quarter inch from the left, an eighth of an inch
// from the top, one line of the device context's default font apart. When
// the device context gives no text metrics the previous layout stays, rather
// than a line height read from an unset structure.
static void LayOutReportArea(HDC deviceContext) {
  TEXTMETRICA metrics;
  if (!GetTextMetricsA(deviceContext, &metrics)) return;
  ReportCursor.TextLeft = GetDeviceCaps(deviceContext, LOGPIXELSX) / 4;
  ReportCursor.TextTop = GetDeviceCaps(deviceContext, LOGPIXELSY) / 8;
  ReportCursor.TextY = ReportCursor.TextTop;
  ReportCursor.LineHeight = metrics.tmHeight + metrics.tmExternalLeading;
}

// Every paint erases the whole client area, report lines included, and lays
// the report area out afresh; nothing is drawn.
static void OnPaint(HWND window) {
  InvalidateRect(window, NULL, TRUE);
  PAINTSTRUCT paint;
  HDC deviceContext = BeginPaint(window, &paint);
  LayOutReportArea(deviceContext);
  EndPaint(window, &paint);
}

// The command is compared on the whole wParam, notification code included,
// as the program has always done: a menu command carries 0 in the high
// word, so a value with anything there (an accelerator's 1, a control's
// notification) is no command of ours.
static void OnCommand(HWND window, WPARAM command) {
  switch (command) {
    case IDM_EXIT:
      DestroyWindow(window);
      break;
    case IDM_DRIVER:
      if (DriverBound) RunDriverTest(window);
      break;
    case IDM_ABOUT:
      OpenAboutBox(window);
      break;
    default:
      break;
  }
}

// Releases the driver library only when the driver says the card is not in
// use. A library whose binding stopped before Zel_CardInUse stays loaded
// until the process ends: without that entry point it cannot be asked.
static void ReleaseDriverIfCardIdle(void) {
  if (DriverTable.Library == NULL || DriverTable.Zel_CardInUse == NULL) return;
  if (DriverTable.Zel_CardInUse() == 0)
    FreeLibrary((HMODULE)DriverTable.Library);
}

static void OnDestroy(void) {
  ReleaseDriverIfCardIdle();
  PostQuitMessage(0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_COMMAND:
      OnCommand(window, wParam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
