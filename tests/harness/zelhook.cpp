// zelhook.dll: loaded into the program under test by zelprobe's window
// hook, it answers queries about what only the program's own process can
// read under Wine (its menus, the icons of its dialogs, its window's device
// metrics) and sends the answer back to the probe by WM_COPYDATA.
//
// Query: the message registered as "ZelProbeQuery", sent to a window of the
// program, wParam the probe's reply window, lParam one of ProbeQuery.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

enum ProbeQuery { QueryMenu = 1, QueryDialog = 2, QueryMetrics = 3, QueryCursors = 4 };

// Printable ASCII as it is, except '"' and '\'; every other byte \xHH.
std::string Quoted(const char *text) {
  std::string quoted = "\"";
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
    if (*c >= 0x20 && *c <= 0x7E && *c != '"' && *c != '\\') {
      quoted += static_cast<char>(*c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *c);
      quoted += hex;
    }
  }
  return quoted + "\"";
}

std::string Format(const char *format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// A menu item's rectangle in screen coordinates, "-" while it is not shown
// (the items of a pop-up that is closed).
std::string ItemBox(HWND window, HMENU menu, int position) {
  RECT box;
  if (!GetMenuItemRect(window, menu, position, &box) || IsRectEmpty(&box)) return "-";
  return Format("%ld,%ld,%ld,%ld", box.left, box.top, box.right, box.bottom);
}

// One line per pop-up of the menu bar and one per item under it.
std::string DescribeMenu(HWND window) {
  HMENU bar = GetMenu(window);
  if (bar == nullptr) return "nomenu\n";
  std::string text;
  int popups = GetMenuItemCount(bar);
  for (int p = 0; p < popups; ++p) {
    char label[256] = "";
    GetMenuStringA(bar, p, label, sizeof label, MF_BYPOSITION);
    HMENU popup = GetSubMenu(bar, p);
    text += Format("popup %d state=0x%X box=%s text=", p, GetMenuState(bar, p, MF_BYPOSITION),
                   ItemBox(window, bar, p).c_str()) +
            Quoted(label) + "\n";
    int items = popup ? GetMenuItemCount(popup) : 0;
    for (int i = 0; i < items; ++i) {
      GetMenuStringA(popup, i, label, sizeof label, MF_BYPOSITION);
      UINT id = GetMenuItemID(popup, i);
      text += Format("item %d %d id=%u state=0x%X bycommand=0x%X box=%s text=", p, i, id,
                     GetMenuState(popup, i, MF_BYPOSITION), GetMenuState(bar, id, MF_BYCOMMAND),
                     ItemBox(nullptr, popup, i).c_str()) +
              Quoted(label) + "\n";
    }
  }
  return text;
}

// The system icon an icon control shows, by name.
const char *IconName(HICON icon) {
  static const struct {
    LPCSTR Id;
    const char *Name;
  } icons[] = {
      {IDI_EXCLAMATION, "exclamation"}, {IDI_HAND, "hand"},
      {IDI_ASTERISK, "asterisk"},       {IDI_QUESTION, "question"},
      {IDI_APPLICATION, "application"},
  };
  if (icon == nullptr) return "none";
  for (const auto &known : icons)
    if (LoadIconA(nullptr, known.Id) == icon) return known.Name;
  return "other";
}

// The dialog's frame, its dialog base units and each control in Z order.
std::string DescribeDialog(HWND dialog) {
  char caption[256] = "", name[64] = "", label[512] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  RECT frame, client, units = {0, 0, 4, 8};
  GetWindowRect(dialog, &frame);
  GetClientRect(dialog, &client);
  MapDialogRect(dialog, &units);
  HWND owner = GetWindow(dialog, GW_OWNER);
  POINT ownerOrigin = {0, 0}, origin = {0, 0};
  if (owner) ClientToScreen(owner, &ownerOrigin);
  ClientToScreen(dialog, &origin);
  std::string text =
      "caption " + Quoted(caption) + "\n" +
      Format("style 0x%08lX exstyle 0x%08lX\n", GetWindowLongA(dialog, GWL_STYLE),
             GetWindowLongA(dialog, GWL_EXSTYLE)) +
      Format("frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom) +
      Format("client %ld %ld\n", client.right, client.bottom) +
      Format("units %ld %ld\n", units.right, units.bottom) +
      Format("origin %ld %ld\n", origin.x, origin.y) +
      Format("owner %p %ld %ld\n", static_cast<void *>(owner), ownerOrigin.x, ownerOrigin.y) +
      Format("focus %d\n", GetFocus() ? GetDlgCtrlID(GetFocus()) : 0);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box;
    GetWindowRect(child, &box);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&box), 2);
    GetClassNameA(child, name, sizeof name);
    GetWindowTextA(child, label, sizeof label);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    HICON icon = nullptr;
    if (lstrcmpiA(name, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
      icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    text += Format("control class=%s id=%d style=0x%08lX visible=%d box=%ld,%ld,%ld,%ld icon=%s text=",
                   name, GetDlgCtrlID(child), style, IsWindowVisible(child) ? 1 : 0,
                   box.left, box.top, box.right, box.bottom,
                   icon ? IconName(icon) : "none") +
            Quoted(label) + "\n";
  }
  return text;
}

// The thread's current cursor and the system's arrow and wait cursors, as
// handles, to compare with what other processes see.
std::string DescribeCursors() {
  return Format("cursors current=%p arrow=%p wait=%p\n", static_cast<void *>(GetCursor()),
                static_cast<void *>(LoadCursorA(nullptr, IDC_ARROW)),
                static_cast<void *>(LoadCursorA(nullptr, IDC_WAIT)));
}

// What the window's own device context reports: the report layout's inputs.
std::string DescribeMetrics(HWND window) {
  HDC dc = GetDC(window);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  std::string text =
      Format("logpixels %d %d\n", GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)) +
      Format("font %ld %ld\n", metrics.tmHeight, metrics.tmExternalLeading);
  ReleaseDC(window, dc);
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ZelProbeHook(int code, WPARAM wParam,
                                                                LPARAM lParam) {
  static const UINT query = RegisterWindowMessageA("ZelProbeQuery");
  const CWPSTRUCT *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
  if (code == HC_ACTION && call->message == query) {
    std::string answer;
    switch (call->lParam) {
      case QueryMenu: answer = DescribeMenu(call->hwnd); break;
      case QueryDialog: answer = DescribeDialog(call->hwnd); break;
      case QueryMetrics: answer = DescribeMetrics(call->hwnd); break;
      case QueryCursors: answer = DescribeCursors(); break;
      default: answer = "unknown query\n"; break;
    }
    COPYDATASTRUCT data = {0, static_cast<DWORD>(answer.size()), &answer[0]};
    SendMessageA(reinterpret_cast<HWND>(call->wParam), WM_COPYDATA,
                 reinterpret_cast<WPARAM>(call->hwnd), reinterpret_cast<LPARAM>(&data));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
