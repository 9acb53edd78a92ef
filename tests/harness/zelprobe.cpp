// The test side's hands on the program's window: finds the main window by
// its class, sends or posts it commands, and reads its menu, metrics and
// dialogs (through zelhook.dll, beside this program, where only the
// program's own process can read them).
//
//   zelprobe [--desktop NAME] [--pid N] [--timeout SECONDS] COMMAND...
//
// Commands run in order, each printing its result lines:
//   window        waits for the main window (class GenericWClass, of
//                 process N if given): "window H pid P", "title ...",
//                 "frame L T R B", "client L T R B" (screen coordinates),
//                 "enabled 0|1", "state normal|zoomed|iconic"
//   ready         waits until the window's thread answers a message
//   post ID       posts WM_COMMAND ID; send ID sends it and waits
//   message M W   sends message M with wParam W (lParam 0) to the dialog
//                 found before, else to the main window, and waits
//   close         posts WM_CLOSE
//   resize W H    sets the window's outer size
//   show N        ShowWindow with show state N (6 minimises, 9 restores)
//   menu          the menu bar: "popup ..." and "item ..." lines
//   metrics       "logpixels X Y" and "font HEIGHT EXTERNALLEADING" of the
//                 window's device context
//   cursors       the program's current, arrow and wait cursor handles
//   guiinfo       "capture H cursor H" of the window's thread: the window
//                 holding the mouse capture (0 for none), the cursor shown
//   dialogs       "dialog H caption" for every dialog of the process, or
//                 "nodialog"
//   dialog        waits for a dialog of the process and describes it
//   dismiss ID    posts WM_COMMAND ID to that dialog and waits until it is
//                 gone; closedialog posts it WM_CLOSE (its close box) and waits
//   closebox      "closebox X Y": the screen point at the middle of the close
//                 box of the dialog found before, else of the main window
//   gone          waits until the main window no longer exists
//   hold PATH     stays, using the desktop it was started on, while the file
//                 PATH exists (an hour at most): the session's desktop then
//                 outlives each program started on it
// Exit code 0 when all commands succeeded, 3 when one timed out or failed
// (after a line "fail ..."), 2 for a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum ProbeQuery { QueryMenu = 1, QueryDialog = 2, QueryMetrics = 3, QueryCursors = 4 };

DWORD WantedProcess;         // 0: any process
DWORD TimeoutMs = 20000;     // bound of every wait
std::string HookAnswer;      // what zelhook.dll sent back
bool HookAnswered;

int Fail(const char *what) {
  std::printf("fail %s\n", what);
  std::fflush(stdout);
  return 3;
}

// Waits, polling, until found() gives true or the timeout passes.
template <typename Found>
bool WaitFor(Found found) {
  DWORD start = GetTickCount();
  for (;;) {
    if (found()) return true;
    if (GetTickCount() - start > TimeoutMs) return false;
    Sleep(50);
  }
}

struct Search {
  const char *ClassName;
  HWND Found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  Search *search = reinterpret_cast<Search *>(context);
  char name[64];
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (WantedProcess != 0 && process != WantedProcess) return TRUE;
  if (!GetClassNameA(window, name, sizeof name) || std::strcmp(name, search->ClassName) != 0)
    return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  search->Found = window;
  return FALSE;
}

HWND FindTopLevel(const char *className) {
  Search search = {className, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

HWND MainWindow() { return FindTopLevel("GenericWClass"); }

LRESULT CALLBACK ReplyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    HookAnswer.assign(static_cast<const char *>(data->lpData), data->cbData);
    HookAnswered = true;
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Asks zelhook.dll, loaded into the window's process by a hook on its
// thread, for one description; prints it.
bool AskHook(HWND window, ProbeQuery kind) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dll(path, length);
  dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "zelhook.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  FARPROC hook = module ? GetProcAddress(module, "ZelProbeHook") : nullptr;
  if (hook == nullptr) return false;

  WNDCLASSA replyClass = {};
  replyClass.lpfnWndProc = ReplyWindowProc;
  replyClass.hInstance = GetModuleHandleA(nullptr);
  replyClass.lpszClassName = "ZelProbeReply";
  RegisterClassA(&replyClass);
  HWND reply = CreateWindowA("ZelProbeReply", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             replyClass.hInstance, nullptr);

  DWORD thread = GetWindowThreadProcessId(window, nullptr);
  HHOOK installed = SetWindowsHookExA(
      WH_CALLWNDPROC, reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(hook)), module,
      thread);
  HookAnswered = false;
  DWORD_PTR result = 0;
  if (installed != nullptr)
    SendMessageTimeoutA(window, RegisterWindowMessageA("ZelProbeQuery"),
                        reinterpret_cast<WPARAM>(reply), kind, SMTO_NORMAL, TimeoutMs,
                        &result);
  if (installed != nullptr) UnhookWindowsHookEx(installed);
  DestroyWindow(reply);
  if (!HookAnswered) return false;
  std::fputs(HookAnswer.c_str(), stdout);
  return true;
}

BOOL CALLBACK ListDialog(HWND window, LPARAM context) {
  char name[64], caption[256] = "";
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != WantedProcess || !IsWindowVisible(window)) return TRUE;
  if (!GetClassNameA(window, name, sizeof name) || std::strcmp(name, "#32770") != 0)
    return TRUE;
  GetWindowTextA(window, caption, sizeof caption);
  std::printf("dialog %p %s\n", static_cast<void *>(window), caption);
  ++*reinterpret_cast<int *>(context);
  return TRUE;
}

// The middle of the window's close box, found by asking the window what is
// where along its caption (WM_NCHITTEST); false when it has none.
bool CloseBoxPoint(HWND window, POINT &point) {
  RECT frame;
  GetWindowRect(window, &frame);
  long left = frame.right, right = frame.left, top = frame.bottom, bottom = frame.top;
  for (long y = frame.top; y < frame.top + 48 && y < frame.bottom; y += 2) {
    for (long x = frame.right - 1; x > frame.right - 96 && x > frame.left; x -= 2) {
      DWORD_PTR hit = 0;
      if (!SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL,
                               TimeoutMs, &hit))
        return false;
      if (hit != HTCLOSE) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (left > right) return false;
  point.x = (left + right) / 2;
  point.y = (top + bottom) / 2;
  return true;
}

// Fixes WantedProcess from the main window when --pid was not given.
bool KnowProcess() {
  if (WantedProcess != 0) return true;
  HWND window = MainWindow();
  if (window == nullptr) return false;
  GetWindowThreadProcessId(window, &WantedProcess);
  return true;
}

// ---------------------------------------------------------------- commands

// One run of commands: the arguments, the next one unread, and the windows
// the commands act on.
struct Probe {
  int Argc;
  char **Argv;
  int Next;     // Argv[Next]: the next argument not yet read
  HWND Window;  // the main window, for a command that needs it
  HWND Dialog;  // the dialog `dialog` found, until it is dismissed
};

// Each command's handler returns 0 when it succeeded, 3 (from Fail) when it
// failed or timed out, 2 when its arguments are missing.
using Handler = int (*)(Probe &);
const int UsageError = 2;

// Reads the next argument as a decimal number; false when there is none.
bool NumberArgument(Probe &probe, int &value) {
  if (probe.Next >= probe.Argc) return false;
  value = std::atoi(probe.Argv[probe.Next++]);
  return true;
}

HWND DialogElseWindow(const Probe &probe) { return probe.Dialog ? probe.Dialog : probe.Window; }

int DescribeWindow(Probe &probe) {
  HWND window = probe.Window;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  RECT frame, client;
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
  std::printf("window %p pid %lu\ntitle %s\nframe %ld %ld %ld %ld\nclient %ld %ld %ld %ld\n"
              "enabled %d\nstate %s\n",
              static_cast<void *>(window), process, title, frame.left, frame.top, frame.right,
              frame.bottom, client.left, client.top, client.right, client.bottom,
              IsWindowEnabled(window) ? 1 : 0,
              IsZoomed(window) ? "zoomed" : IsIconic(window) ? "iconic" : "normal");
  return 0;
}

int WaitReady(Probe &probe) {
  DWORD_PTR result;
  if (!SendMessageTimeoutA(probe.Window, WM_NULL, 0, 0, SMTO_NORMAL, TimeoutMs, &result))
    return Fail("window does not answer");
  std::printf("ready\n");
  return 0;
}

int PostCommand(Probe &probe) {
  int id = 0;
  if (!NumberArgument(probe, id)) return UsageError;
  if (!PostMessageA(probe.Window, WM_COMMAND, id, 0)) return Fail("command not delivered");
  std::printf("post %d\n", id);
  return 0;
}

int SendCommand(Probe &probe) {
  int id = 0;
  if (!NumberArgument(probe, id)) return UsageError;
  DWORD_PTR result;
  if (!SendMessageTimeoutA(probe.Window, WM_COMMAND, id, 0, SMTO_NORMAL, TimeoutMs, &result))
    return Fail("command not delivered");
  std::printf("send %d\n", id);
  return 0;
}

// message M W: the numbers as C reads them (0x... hexadecimal).
int SendAnyMessage(Probe &probe) {
  if (probe.Next + 1 >= probe.Argc) return UsageError;
  UINT message = static_cast<UINT>(std::strtoul(probe.Argv[probe.Next], nullptr, 0));
  WPARAM wParam = static_cast<WPARAM>(std::strtoul(probe.Argv[probe.Next + 1], nullptr, 0));
  probe.Next += 2;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(DialogElseWindow(probe), message, wParam, 0, SMTO_NORMAL, TimeoutMs,
                           &result))
    return Fail("message not delivered");
  std::printf("message %#x %#lx -> %ld\n", message, static_cast<unsigned long>(wParam),
              static_cast<long>(result));
  return 0;
}

int PostClose(Probe &probe) {
  if (!PostMessageA(probe.Window, WM_CLOSE, 0, 0)) return Fail("close not delivered");
  std::printf("close\n");
  return 0;
}

int Resize(Probe &probe) {
  int width = 0, height = 0;
  if (!NumberArgument(probe, width) || !NumberArgument(probe, height)) return UsageError;
  if (!SetWindowPos(probe.Window, nullptr, 0, 0, width, height,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return Fail("resize");
  std::printf("resize %d %d\n", width, height);
  return 0;
}

int Show(Probe &probe) {
  int state = 0;
  if (!NumberArgument(probe, state)) return UsageError;
  ShowWindow(probe.Window, state);
  std::printf("show %d\n", state);
  return 0;
}

int AskHookAbout(HWND window, ProbeQuery query) {
  return AskHook(window, query) ? 0 : Fail("hook did not answer");
}
int DescribeMenu(Probe &probe) { return AskHookAbout(probe.Window, QueryMenu); }
int DescribeMetrics(Probe &probe) { return AskHookAbout(probe.Window, QueryMetrics); }
int DescribeCursors(Probe &probe) { return AskHookAbout(probe.Window, QueryCursors); }

int DescribeGuiThread(Probe &probe) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  CURSORINFO cursor = {};
  cursor.cbSize = sizeof cursor;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(probe.Window, nullptr), &info) ||
      !GetCursorInfo(&cursor))
    return Fail("no thread information");
  std::printf("capture %p cursor %p\n", static_cast<void *>(info.hwndCapture),
              static_cast<void *>(cursor.hCursor));
  return 0;
}

int ListDialogs(Probe &) {
  if (!KnowProcess()) return Fail("no process");
  int count = 0;
  EnumWindows(ListDialog, reinterpret_cast<LPARAM>(&count));
  if (count == 0) std::printf("nodialog\n");
  return 0;
}

int FindDialog(Probe &probe) {
  if (!WaitFor([&] { return KnowProcess() && (probe.Dialog = FindTopLevel("#32770")) != nullptr; }))
    return Fail("no dialog");
  std::printf("dialog %p\n", static_cast<void *>(probe.Dialog));
  return AskHookAbout(probe.Dialog, QueryDialog);
}

// Posts message (with wParam) to the dialog found before and waits until it
// is gone; prints "dismissed what".
int EndDialog(Probe &probe, UINT message, WPARAM wParam, const char *what) {
  if (probe.Dialog == nullptr) return Fail("no dialog to dismiss");
  HWND closing = probe.Dialog;
  PostMessageA(closing, message, wParam, 0);
  if (!WaitFor([&] { return !IsWindow(closing); })) return Fail("dialog stays");
  std::printf("dismissed %s\n", what);
  probe.Dialog = nullptr;
  return 0;
}

int DismissDialog(Probe &probe) {
  const char *idText = probe.Next < probe.Argc ? probe.Argv[probe.Next] : "";
  int id = 0;
  if (!NumberArgument(probe, id)) return UsageError;
  return EndDialog(probe, WM_COMMAND, id, idText);
}

int CloseDialog(Probe &probe) { return EndDialog(probe, WM_CLOSE, 0, "close"); }

int FindCloseBox(Probe &probe) {
  POINT point;
  if (!CloseBoxPoint(DialogElseWindow(probe), point)) return Fail("no close box");
  std::printf("closebox %ld %ld\n", point.x, point.y);
  return 0;
}

int HoldDesktop(Probe &probe) {
  if (probe.Next >= probe.Argc) return UsageError;
  const char *path = probe.Argv[probe.Next++];
  DWORD start = GetTickCount();
  while (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
         GetTickCount() - start < 3600 * 1000)
    Sleep(200);
  std::printf("released\n");
  return 0;
}

int WaitGone(Probe &) {
  if (!WaitFor([] { return MainWindow() == nullptr; })) return Fail("window stays");
  std::printf("gone\n");
  return 0;
}

// What a command acts on, found (waiting for it) before its handler runs.
enum Target {
  OnMainWindow,          // Probe::Window
  OnDialogElseWindow,    // the dialog found before; else Probe::Window
  OnNothingFoundFirst,   // the handler finds what it needs itself
};

struct Command {
  const char *Name;
  Target On;
  Handler Run;
};

// The commands, as the comment at the head describes them.
const Command Commands[] = {
    {"window", OnMainWindow, DescribeWindow},
    {"ready", OnMainWindow, WaitReady},
    {"post", OnMainWindow, PostCommand},
    {"send", OnMainWindow, SendCommand},
    {"message", OnDialogElseWindow, SendAnyMessage},
    {"close", OnMainWindow, PostClose},
    {"resize", OnMainWindow, Resize},
    {"show", OnMainWindow, Show},
    {"menu", OnMainWindow, DescribeMenu},
    {"metrics", OnMainWindow, DescribeMetrics},
    {"cursors", OnMainWindow, DescribeCursors},
    {"guiinfo", OnMainWindow, DescribeGuiThread},
    {"dialogs", OnNothingFoundFirst, ListDialogs},
    {"dialog", OnNothingFoundFirst, FindDialog},
    {"dismiss", OnNothingFoundFirst, DismissDialog},
    {"closedialog", OnNothingFoundFirst, CloseDialog},
    {"closebox", OnDialogElseWindow, FindCloseBox},
    {"hold", OnNothingFoundFirst, HoldDesktop},
    {"gone", OnNothingFoundFirst, WaitGone},
};

const Command *FindCommand(const char *name) {
  for (const Command &command : Commands)
    if (std::strcmp(command.Name, name) == 0) return &command;
  return nullptr;
}

// Runs one command; returns its handler's exit code.
int RunCommand(const Command &command, Probe &probe) {
  probe.Window = nullptr;
  bool needsWindow = command.On == OnMainWindow ||
                     (command.On == OnDialogElseWindow && probe.Dialog == nullptr);
  if (needsWindow && !WaitFor([&] { return (probe.Window = MainWindow()) != nullptr; }))
    return Fail("no main window");
  return command.Run(probe);
}

// Reads the options before the commands and sets first to the index of the
// first command; returns 0, else the exit code of a usage error or failure.
int ReadOptions(int argc, char **argv, int &first) {
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--desktop") == 0) {
      HDESK desktop = OpenDesktopA(argv[i + 1], 0, FALSE, GENERIC_ALL);
      if (desktop == nullptr || !SetThreadDesktop(desktop)) return Fail("desktop");
    } else if (std::strcmp(argv[i], "--pid") == 0) {
      WantedProcess = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      TimeoutMs = static_cast<DWORD>(std::atof(argv[i + 1]) * 1000);
    } else {
      return UsageError;
    }
  }
  first = i;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Probe probe = {argc, argv, 0, nullptr, nullptr};
  if (int code = ReadOptions(argc, argv, probe.Next)) return code;
  while (probe.Next < argc) {
    const Command *command = FindCommand(argv[probe.Next++]);
    if (command == nullptr) return UsageError;
    if (int code = RunCommand(*command, probe)) return code;
    std::fflush(stdout);
  }
  return 0;
}
