// The main window's procedure (paint layout, commands) and the About box,
// on real windows of this test program, which carries the program's
// resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "dialog_watcher.h"
#include "driver/driver_table.h"
#include "shell/about_box.h"
#include "shell/program_instance.h"
#include "shell/resources/resource_ids.h"
#include "shell/start_up.h"
#include "test/report_lines.h"

namespace {

// Exercises the main window's painting and commands and the About box's dialog procedure on real
// windows, judging them by globals, pixels, posted messages and return values. The fixture resets
// the program's driver globals to unbound and gives each test a window that is already shown and
// painted. A test then plants known values or pixels, forces a paint or sends a command, and looks
// at what changed. A modal box holds up the call that opens it, so a DialogWatcher is set up
// beforehand and its callback closes the box.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramInstance = GetModuleHandleA(NULL);
    // Registered once per process, since registering an existing class name again fails; later
    // calls of SetUp reuse the atom.
    static ATOM mainClass = RegisterMainClass(ProgramInstance);
    ASSERT_NE(0, mainClass);
    DriverTable = DriverEntryTable();
    DriverBound = 0;
    Window = CreateWindowExA(0, "GenericWClass", "main window test", WS_OVERLAPPEDWINDOW,
                             40, 40, 400, 300, NULL, NULL, ProgramInstance, NULL);
    ASSERT_NE(nullptr, Window);
    ShowWindow(Window, SW_SHOWNORMAL);
    // Sends the first WM_PAINT at once, so it is over before the test body starts.
    UpdateWindow(Window);
  }
  void TearDown() override {
    // The Exit command destroys the window itself, so it may already be gone here.
    if (IsWindow(Window)) DestroyWindow(Window);
    MSG message;
    // Empties the thread's queue, including a WM_QUIT, which would otherwise end the next modal
    // loop or be found by a later test.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    }
  }
  HWND Window = NULL;
};

TEST_F(MainWindowTest, PaintLaysOutTheReportArea) {
  HDC screen = GetDC(NULL);
  // At 96 dots per inch this gives 96 / 4 = 24 for the left edge, and 96 / 8 = 12 for the top
  // below.
  int expectedLeft = GetDeviceCaps(screen, LOGPIXELSX) / 4;
  int expectedTop = GetDeviceCaps(screen, LOGPIXELSY) / 8;
  ReleaseDC(NULL, screen);
  HDC windowContext = GetDC(Window);
  TEXTMETRICA metrics;
  GetTextMetricsA(windowContext, &metrics);
  ReleaseDC(Window, windowContext);

  // Values no layout would produce, so the expectations pass only if the paint wrote the fields.
  ReportCursor = {-1, -1, 999, -1};
  InvalidateRect(Window, NULL, FALSE);
  // No message loop runs here; UpdateWindow delivers the paint directly and returns when it is
  // done.
  UpdateWindow(Window);
  EXPECT_EQ(expectedLeft, ReportCursor.TextLeft) << "a quarter of LOGPIXELSX";
  EXPECT_EQ(expectedTop, ReportCursor.TextTop) << "an eighth of LOGPIXELSY";
  EXPECT_EQ(expectedTop, ReportCursor.TextY) << "back at the top on every paint";
  EXPECT_EQ(metrics.tmHeight + metrics.tmExternalLeading, ReportCursor.LineHeight);
}

// GetTextMetricsA as this program imports it, replaced for one test: the
// program's own entry in its import table is pointed at a stand-in.
class TextMetricsReplaced {
 public:
  // Swaps the import entry for the lifetime of the object; the destructor puts the saved address
  // back. When the entry is not found both do nothing, and Replaced tells the test.
  explicit TextMetricsReplaced(void *standIn) {
    Entry = ImportEntry("gdi32.dll", "GetTextMetricsA");
    if (Entry == nullptr) return;
    DWORD protection;
    // The import table may lie in read-only pages, where the write below would fault.
    VirtualProtect(Entry, sizeof *Entry, PAGE_READWRITE, &protection);
    Original = *Entry;
    *Entry = (ULONG_PTR)standIn;
    // VirtualProtect fails without a place for the old protection, so the same variable serves as
    // input and output.
    VirtualProtect(Entry, sizeof *Entry, protection, &protection);
  }
  ~TextMetricsReplaced() {
    if (Entry == nullptr) return;
    DWORD protection;
    VirtualProtect(Entry, sizeof *Entry, PAGE_READWRITE, &protection);
    *Entry = Original;
    VirtualProtect(Entry, sizeof *Entry, protection, &protection);
  }
  bool Replaced() const { return Entry != nullptr; }

 private:
  // The import address table entry of function from library in this program.
  static ULONG_PTR *ImportEntry(const char *library, const char *function) {
    // The handle of the program itself is its load address, and the header and table values below
    // are offsets from it.
    auto *base = (BYTE *)GetModuleHandleA(NULL);
    auto *dos = (IMAGE_DOS_HEADER *)base;
    auto *nt = (IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto *entry = (IMAGE_IMPORT_DESCRIPTOR *)(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
      if (_stricmp((const char *)(base + entry->Name), library) != 0) continue;
      // Two parallel arrays: this one keeps the names, while the loader has overwritten the other
      // with addresses. The search therefore steps through both together and returns the slot
      // beside the matching name.
      auto *names = (IMAGE_THUNK_DATA *)(base + entry->OriginalFirstThunk);
      auto *addresses = (IMAGE_THUNK_DATA *)(base + entry->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
        // An import by ordinal has no name, and its value is not an offset that could be followed.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto *byName = (IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
        if (strcmp((const char *)byName->Name, function) == 0)
          return (ULONG_PTR *)&addresses->u1.Function;
      }
    }
    return nullptr;
  }
  ULONG_PTR *Entry = nullptr;
  ULONG_PTR Original = 0;
};

int FailedMetricsCalls;

// Fails as a device context without a font would, leaving junk behind.
BOOL WINAPI FailingTextMetrics(HDC, LPTEXTMETRICA metrics) {
  ++FailedMetricsCalls;
  // Each LONG then reads 0x7F7F7F7F, so a paint that ignored the FALSE result would not keep the
  // planted line height.
  memset(metrics, 0x7F, sizeof *metrics);
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// A paint whose device context gives no text metrics keeps the layout of
// the paint before; the next paint that gets them lays out afresh.
TEST_F(MainWindowTest, PaintWithoutTextMetricsKeepsThePreviousLayout) {
  const ReportCursorValues previous = {11, 22, 33, 44};
  ReportCursor = previous;
  {
    // Lives only in this block, so the second paint below gets the real function again. A failed
    // assertion also runs the destructor.
    TextMetricsReplaced failing((void *)FailingTextMetrics);
    ASSERT_TRUE(failing.Replaced()) << "GetTextMetricsA not found among the imports";
    FailedMetricsCalls = 0;
    InvalidateRect(Window, NULL, FALSE);
    UpdateWindow(Window);
    // Shows that the paint really went through the replaced entry; without the call, an unchanged
    // layout would prove nothing.
    ASSERT_EQ(1, FailedMetricsCalls) << "the paint asked for the text metrics";
  }
  EXPECT_EQ(previous.TextLeft, ReportCursor.TextLeft);
  EXPECT_EQ(previous.TextTop, ReportCursor.TextTop);
  EXPECT_EQ(previous.TextY, ReportCursor.TextY);
  EXPECT_EQ(previous.LineHeight, ReportCursor.LineHeight);

  InvalidateRect(Window, NULL, FALSE);
  UpdateWindow(Window);
  HDC context = GetDC(Window);
  TEXTMETRICA metrics;
  GetTextMetricsA(context, &metrics);
  ReleaseDC(Window, context);
  EXPECT_EQ(metrics.tmHeight + metrics.tmExternalLeading, ReportCursor.LineHeight)
      << "laid out again once the metrics come";
}

// A paint for one pixel still erases the whole client area to white.
TEST_F(MainWindowTest, EveryPaintErasesTheWholeClientArea) {
  RECT client;
  GetClientRect(Window, &client);
  // Far from the single pixel invalidated below, so it turns white only if the paint reaches
  // beyond the update region.
  POINT corner = {client.right - 2, client.bottom - 2};
  HDC context = GetDC(Window);
  FillRect(context, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ASSERT_EQ(RGB(0, 0, 0), GetPixel(context, corner.x, corner.y)) << "drawing on the window";

  RECT onePixel = {0, 0, 1, 1};
  // FALSE asks for no background erase, so the white has to come from the paint itself.
  InvalidateRect(Window, &onePixel, FALSE);
  UpdateWindow(Window);
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(context, corner.x, corner.y));
  ReleaseDC(Window, context);
}

struct CommandRow {
  const char *reason;
  WPARAM command;
  bool destroys;  // the window is gone and the quit message posted with 0
  int aboutBoxes; // About boxes opened over the window
};

TEST_F(MainWindowTest, CommandsCompareTheWholeWParam) {
  // MAKEWPARAM(IDM_EXIT, 1) is IDM_EXIT + 0x10000: a handler looking at the low word alone would
  // take it for Exit.
  static const CommandRow rows[] = {
      {"File > Exit", IDM_EXIT, true, 0},
      {"Exit in the low word only", MAKEWPARAM(IDM_EXIT, 1), false, 0},
      {"Test > Driver with the driver not bound: no driver call", IDM_DRIVER, false, 0},
      {"Help > About", IDM_ABOUT, false, 1},
      {"About in the low word only", MAKEWPARAM(IDM_ABOUT, 1), false, 0},
      {"no such command", 108, false, 0},
  };
  for (const CommandRow &row : rows) {
    SCOPED_TRACE(row.reason);
    // The Exit row destroys the window, so the next row needs a new one.
    if (!IsWindow(Window)) SetUp();
    std::atomic<bool> ownedByWindow{false};
    std::string title;
    int boxes;
    {
      // Must exist before the command is sent: with an About box open, SendMessageA does not
      // return until the box is closed.
      DialogWatcher watcher(GetCurrentThreadId(), [&](HWND dialog) {
        title = WindowTextOf(dialog);
        ownedByWindow = GetWindow(dialog, GW_OWNER) == Window;
        PressOk(dialog);
      });
      SendMessageA(Window, WM_COMMAND, row.command, 0);
      boxes = watcher.DialogsSeen();
    }
    EXPECT_EQ(row.aboutBoxes, boxes);
    if (row.aboutBoxes) {
      EXPECT_EQ("About Test DLL", title);
      EXPECT_TRUE(ownedByWindow);
    }
    EXPECT_EQ(!row.destroys, IsWindow(Window) != FALSE);
    MSG quit;
    // Filters for WM_QUIT alone and removes it, so one row's quit message is not counted for the
    // next.
    BOOL quitPosted = PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(row.destroys, quitPosted != FALSE);
    if (quitPosted) {
      EXPECT_EQ(0u, quit.wParam);
    }
  }
}

// The dialog procedure called directly on a fresh modeless About box.
TEST(AboutBox, DialogProcedureAnswers) {
  struct Row {
    const char *reason;
    UINT message;
    WPARAM wParam;
    INT_PTR handled;
    bool ends;  // EndDialog called: the dialog is hidden
  };
  // 0x10000 | WM_COMMAND is 0x10111, whose low 16 bits are WM_COMMAND again; MAKEWPARAM(IDOK, 1)
  // is 0x10001 and must not pass for IDOK.
  static const Row rows[] = {
      {"init: focus left to the dialog manager", WM_INITDIALOG, 0, TRUE, false},
      {"OK", WM_COMMAND, IDOK, TRUE, true},
      {"Cancel", WM_COMMAND, IDCANCEL, TRUE, true},
      {"only the low 16 bits of the message count", 0x10000 | WM_COMMAND, IDOK, TRUE, true},
      {"init in the low 16 bits", 0x30000 | WM_INITDIALOG, 0, TRUE, false},
      {"the whole wParam counts", WM_COMMAND, MAKEWPARAM(IDOK, 1), FALSE, false},
      {"another command", WM_COMMAND, 3, FALSE, false},
      {"close is left to the dialog manager", WM_CLOSE, 0, FALSE, false},
  };
  ProgramInstance = GetModuleHandleA(NULL);
  for (const Row &row : rows) {
    HWND dialog = CreateDialogParamA(ProgramInstance, "AboutBox", NULL, AboutDialogProc, 0);
    ASSERT_NE(nullptr, dialog) << row.reason;
    // Shown explicitly, so that being hidden afterwards is a sign of EndDialog.
    ShowWindow(dialog, SW_SHOW);
    // Called directly rather than by SendMessageA, to see the procedure's own return value.
    EXPECT_EQ(row.handled, AboutDialogProc(dialog, row.message, row.wParam, 0)) << row.reason;
    EXPECT_EQ(row.ends, !IsWindowVisible(dialog)) << row.reason;
    // EndDialog only hides a modeless dialog, so each row destroys its own.
    DestroyWindow(dialog);
  }
}

// Each way of closing the modal About box ends it with result 1; the focus
// starts on the OK button.
TEST(AboutBox, ClosesOnOkEnterEscapeAndCloseBox) {
  struct Row {
    const char *reason;
    void (*close)(HWND dialog);
  };
  // The messages are posted so that they pass through the modal loop, where the dialog manager
  // turns Enter and Escape into commands; a key sent straight to the button would bypass it.
  static const Row rows[] = {
      {"OK button", [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }},
      {"Enter", [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
      {"Escape", [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  ProgramInstance = GetModuleHandleA(NULL);
  DWORD thread = GetCurrentThreadId();
  for (const Row &row : rows) {
    std::atomic<bool> ended{false};
    std::atomic<bool> focusOnOk{false};
    std::atomic<bool> openAfterOtherCommand{false};
    INT_PTR result;
    {
      DialogWatcher watcher(thread, [&](HWND dialog) {
        // The dialog can be seen before the dialog manager has placed the
        // focus; give it up to two seconds to land on OK.
        for (int wait = 0; wait < 200 && !focusOnOk; ++wait) {
          GUITHREADINFO info = {};
          info.cbSize = sizeof info;
          // GetFocus reports only on the calling thread's own input queue, so the focus is asked
          // for by thread id. The call needs cbSize set first.
          GetGUIThreadInfo(thread, &info);
          focusOnOk = info.hwndFocus == GetDlgItem(dialog, IDOK);
          if (!focusOnOk) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Command 3 is neither OK nor Cancel, so the box must survive it; the pause below gives a
        // wrongly ended box time to vanish.
        SendMessageA(dialog, WM_COMMAND, 3, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        openAfterOtherCommand = !ended && IsWindowVisible(dialog);
        row.close(dialog);
      });
      // Blocks until the callback has closed the box, and only then is ended set; while it is
      // false the modal call is still running.
      result = DialogBoxParamA(ProgramInstance, "AboutBox", NULL, AboutDialogProc, 0);
      ended = true;
    }
    EXPECT_EQ(1, result) << row.reason;
    EXPECT_TRUE(focusOnOk) << row.reason;
    EXPECT_TRUE(openAfterOtherCommand) << row.reason;
  }
}

}  // namespace
