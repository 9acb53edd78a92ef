#include "shell/start_up.h"

#include "driver/driver_binding.h"
#include "driver/driver_table.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/program_instance.h"
#include "shell/resources/resource_ids.h"
#include "system_code_page.h"

static const char MainClassName[] = "GenericWClass";
static const char MainMenuName[] = "TestDLLMenu";
static const char MainWindowTitle[] = "ZEL DLL Test Program";

static char ProgramPath[MAX_PATH + 1];  // the program file, for an empty line

// Splits the process command line into the ArgumentList by our own rules,
// with the system code page's two-byte characters.
static void ReadArgumentList(void) {
  GetModuleFileNameA(NULL, ProgramPath, MAX_PATH);
  ProgramPath[MAX_PATH] = 0;  // older systems leave a cut path unterminated
  SplitCommandLine(GetCommandLineA(), ProgramPath, IsSystemLeadByte);
}

// Runs until the fetch answers other than 1 (0: quit, -1: failure); returns
// the wParam of the last message fetched.
static int RunMessageLoop(void) {
  MSG message = {};
  while (GetMessageA(&message, NULL, 0, 0) == 1) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return (int)message.wParam;
}

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASSA mainClass;
  mainClass.style = CS_HREDRAW | CS_VREDRAW;
  mainClass.lpfnWndProc = MainWindowProc;
  mainClass.cbClsExtra = 0;
  mainClass.cbWndExtra = 0;
  mainClass.hInstance = instance;
  mainClass.hIcon = LoadIconA(NULL, IDI_APPLICATION);
  mainClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
  mainClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  mainClass.lpszMenuName = MainMenuName;
  mainClass.lpszClassName = MainClassName;
  return RegisterClassA(&mainClass);
}

int CreateMainWindow(HINSTANCE instance, int showCommand) {
  ProgramInstance = instance;
  HWND window = CreateWindowExA(0, MainClassName, MainWindowTitle,
                                WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                NULL, NULL, instance, NULL);
  if (window == NULL) return 0;
  ShowWindow(window, showCommand);
  UpdateWindow(window);  // the first paint lays out the report area

  // A failure's message box is owned by the window, now on screen.
  DriverBound = (unsigned char)BindDriver(window);
  if (!DriverBound)
    EnableMenuItem(GetMenu(window), IDM_DRIVER, MF_BYCOMMAND | MF_GRAYED);
  return 1;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance,
                   LPSTR commandLine, int showCommand) {
  (void)commandLine;  // arguments come from our own split of the whole line
  if (previousInstance == NULL && !RegisterMainClass(instance)) return 0;
  ReadArgumentList();
  ReadAddressOption(ArgumentCount, ArgumentList);
  if (!CreateMainWindow(instance, showCommand)) return 0;
  return RunMessageLoop();
}
