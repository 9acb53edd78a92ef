// Probe for the binding tests: starts the main window as the program does,
// so the driver is found and bound as the program finds it (the probe's own
// folder standing for the program's), runs Test > Driver,
// closes the window, and writes what it saw to probe-report.txt beside
// itself as key=value lines. A binding message box is read and dismissed.
#include <windows.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "dialog_watcher.h"
#include "driver/driver_table.h"
#include "shell/resources/resource_ids.h"
#include "shell/start_up.h"

namespace {

// The error mode the probe runs with, restored by the binding.
const UINT ProbeErrorMode = SEM_FAILCRITICALERRORS;

std::string FileOf(HMODULE module) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(module, path, MAX_PATH);
  return path;
}

std::string FolderOf(HMODULE module) {
  std::string folder = FileOf(module);
  return folder.substr(0, folder.find_last_of("\\/"));
}

// Which of the system's icons the box shows, found by its style: the id of
// the icon control differs between platforms (0x14, or 0x440 under Wine).
std::string IconName(HWND box) {
  HWND control = NULL;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        _stricmp(ClassNameOf(child).c_str(), "Static") == 0)
      control = child;
  if (control == NULL) return "no icon control";
  HICON icon = (HICON)SendMessageA(control, STM_GETICON, 0, 0);
  if (icon == NULL) return "none";
  if (icon == LoadIconA(NULL, IDI_EXCLAMATION)) return "exclamation";
  if (icon == LoadIconA(NULL, IDI_HAND)) return "hand";
  if (icon == LoadIconA(NULL, IDI_ASTERISK)) return "asterisk";
  if (icon == LoadIconA(NULL, IDI_QUESTION)) return "question";
  return "other";
}

// The ids of the visible push buttons among IDOK to IDCONTINUE, as "1,2".
std::string VisibleButtons(HWND box) {
  std::string ids;
  for (int id = IDOK; id <= IDCONTINUE; ++id) {
    HWND button = GetDlgItem(box, id);
    if (button && IsWindowVisible(button)) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  }
  return ids;
}

UINT CurrentErrorMode() {
  UINT mode = SetErrorMode(0);
  SetErrorMode(mode);
  return mode;
}

// One entry per entry point: 1 bound to the library's own address, 0 null,
// X anything else.
std::string BoundEntries() {
  const void *const bound[ZelEntryPointCount] = {
#define ZEL_PROBE_FIELD(name, result, parameters) (const void *)DriverTable.name,
      ZEL_ENTRY_POINTS(ZEL_PROBE_FIELD)
#undef ZEL_PROBE_FIELD
  };
  std::string entries;
  for (int i = 0; i < ZelEntryPointCount; ++i) {
    const void *expected =
        DriverTable.Library
            ? (const void *)GetProcAddress((HMODULE)DriverTable.Library, DriverEntryNames[i])
            : NULL;
    entries += bound[i] == NULL ? '0' : bound[i] == expected ? '1' : 'X';
  }
  return entries;
}

}  // namespace

int main() {
  std::ostringstream report;
  std::mutex reportLock;
  auto note = [&](const std::string &key, const std::string &value) {
    std::lock_guard<std::mutex> hold(reportLock);
    report << key << '=' << value << '\n';
  };

  SetErrorMode(ProbeErrorMode);
  HINSTANCE instance = GetModuleHandleA(NULL);
  DWORD mainThread = GetCurrentThreadId();
  HWND mainWindow = NULL;
  {
    DialogWatcher watcher(mainThread, [&](HWND box) {
      note("box_caption", WindowTextOf(box));
      note("box_text", ControlText(box, 0xFFFF));
      note("box_icon", IconName(box));
      note("box_buttons", VisibleButtons(box));
      HWND owner = GetWindow(box, GW_OWNER);
      note("box_owner_is_main_window",
           owner && owner == FindThreadWindow(mainThread, "GenericWClass") ? "1" : "0");
      note("box_error_mode", std::to_string(CurrentErrorMode()));
      PressOk(box);
    });
    if (!RegisterMainClass(instance)) {
      note("result", "no class");
      return 1;
    }
    int created = CreateMainWindow(instance, SW_SHOWNORMAL);
    note("created", std::to_string(created));
    mainWindow = FindThreadWindow(mainThread, "GenericWClass");
    note("title", WindowTextOf(mainWindow));
    note("boxes", std::to_string(watcher.DialogsSeen()));
  }
  note("bound", std::to_string(DriverBound));
  note("library", DriverTable.Library ? "1" : "0");
  note("library_beside_probe",
       DriverTable.Library &&
               FolderOf((HMODULE)DriverTable.Library) == FolderOf(NULL)
           ? "1"
           : "0");
  HMODULE helper = GetModuleHandleA("ZELHELP.DLL");
  note("library_path", DriverTable.Library ? FileOf((HMODULE)DriverTable.Library) : "");
  note("helper_path", helper ? FileOf(helper) : "");
  note("loaded", GetModuleHandleA("ZELDRVR.DLL") ? "1" : "0");
  note("entries", BoundEntries());
  note("error_mode_restored", CurrentErrorMode() == ProbeErrorMode ? "1" : "0");
  UINT itemState = GetMenuState(GetMenu(mainWindow), IDM_DRIVER, MF_BYCOMMAND);
  note("driver_item_grayed", (itemState & MF_GRAYED) ? "1" : "0");

  SendMessageA(mainWindow, WM_COMMAND, IDM_DRIVER, 0);
  DestroyWindow(mainWindow);
  note("loaded_after_destroy", GetModuleHandleA("ZELDRVR.DLL") ? "1" : "0");
  MSG quit;
  BOOL quitPosted = PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
  note("quit_code", quitPosted ? std::to_string(quit.wParam) : "none");

  std::ofstream(FolderOf(NULL) + "\\probe-report.txt", std::ios::binary) << report.str();
  return 0;
}
