// The whole test run in a real window against the simulated driver: what
// reaches GDI's TextOutA, where, and what the run leaves behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "test/card_search.h"
#include "test/test_run.h"

namespace {

// One recorded TextOutA call. Drawn keeps these in call order, so the index is the report line.
struct DrawnText {
  int x, y;
  std::string text;
};
std::vector<DrawnText> Drawn;

typedef BOOL(WINAPI TextOutProc)(HDC, int, int, LPCSTR, int);
// Holds the address found before the import is patched, so the recorder can still draw and the
// pixel check has something to find.
TextOutProc *RealTextOut;

BOOL WINAPI RecordTextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  // TextOutA takes a length and needs no terminating null, so the string is built from both.
  Drawn.push_back({x, y, std::string(text, length)});
  return RealTextOut(dc, x, y, text, length);
}

// Points this program's import of gdi32!TextOutA at the recorder.
bool HookTextOut() {
  // The loader has already written resolved addresses into the import table, so comparing slots
  // with this address finds TextOutA without reading import names.
  HMODULE gdi = GetModuleHandleA("gdi32.dll");
  void *real = reinterpret_cast<void *>(GetProcAddress(gdi, "TextOutA"));
  RealTextOut = reinterpret_cast<TextOutProc *>(real);
  BYTE *base = reinterpret_cast<BYTE *>(GetModuleHandleA(NULL));
  IMAGE_NT_HEADERS *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
      base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
  IMAGE_DATA_DIRECTORY imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  IMAGE_IMPORT_DESCRIPTOR *entry =
      reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
  // The descriptor array ends with an entry whose Name is zero, and each thunk array with a zero
  // Function.
  for (; entry->Name != 0; ++entry) {
    IMAGE_THUNK_DATA *thunk =
        reinterpret_cast<IMAGE_THUNK_DATA *>(base + entry->FirstThunk);
    for (; thunk->u1.Function != 0; ++thunk) {
      if (reinterpret_cast<void *>(thunk->u1.Function) != real) continue;
      DWORD old;
      // The import table may sit in a read-only page, so it is made writable for the one store and
      // then gets its old protection back.
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function,
                     PAGE_READWRITE, &old);
      thunk->u1.Function = reinterpret_cast<DWORD_PTR>(&RecordTextOut);
      VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
      return true;
    }
  }
  // Also the result of a second call, since a patched slot no longer holds the real address.
  return false;
}

// A layout that differs from any default, so its use can be seen.
const int Left = 31, Top = 17, Step = 19;
int Paints;

LRESULT CALLBACK ReportWindowProc(HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    // The layout is set on painting, so a window must have been painted before its lines can land
    // at these positions.
    ReportCursor.TextLeft = Left;
    ReportCursor.TextTop = Top;
    ReportCursor.TextY = Top;
    ReportCursor.LineHeight = Step;
    ++Paints;
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool BindSimulatedDriver() {
  HMODULE library = LoadLibraryA(ZEL_SIM_DRIVER_PATH);
  if (library == NULL) return false;
  DriverTable.Library = library;
  // The macro lists the table's fields in entry point order; DriverEntryNames must keep the same
  // order, or a field would receive another function's address.
  void **slots[ZelEntryPointCount] = {
#define ZEL_SLOT(name, result, parameters) reinterpret_cast<void **>(&DriverTable.name),
      ZEL_ENTRY_POINTS(ZEL_SLOT)
#undef ZEL_SLOT
  };
  for (int i = 0; i < ZelEntryPointCount; ++i) {
    *slots[i] = reinterpret_cast<void *>(GetProcAddress(library, DriverEntryNames[i]));
    if (*slots[i] == nullptr) return false;
  }
  return true;
}

TEST(RunDriverTest, DrawsElevenLinesStepByStepInARealWindow) {
  SetEnvironmentVariableA("ZELSIM", NULL);  // the built-in healthy card
  ASSERT_TRUE(BindSimulatedDriver());
  ASSERT_TRUE(HookTextOut());

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ReportWindowProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  windowClass.lpszClassName = "ReportTestWindow";
  ASSERT_NE(0, RegisterClassA(&windowClass));
  HWND window = CreateWindowA("ReportTestWindow", "report", WS_OVERLAPPEDWINDOW,
                              0, 0, 640, 400, NULL, NULL, windowClass.hInstance, NULL);
  ASSERT_NE(nullptr, window);
  ShowWindow(window, SW_SHOW);
  // Sends the pending WM_PAINT at once, so ReportCursor holds the test's layout before the first
  // run.
  UpdateWindow(window);

  // The second run shows that nothing left by the first shifts or adds lines.
  for (int run = 0; run < 2; ++run) {
    Drawn.clear();
    ReportCursor.TextY = 999;  // a run must start again from the top
    int paintsBefore = Paints;
    RunDriverTest(window);

    EXPECT_GT(Paints, paintsBefore) << "the run erases the window first";
    // Stops the test on a wrong count, because the checks below index up to Drawn[10].
    ASSERT_EQ(11u, Drawn.size()) << "run " << run;
    EXPECT_EQ("Searching for ZEL Adaptor Card, Please Wait...", Drawn[0].text);
    EXPECT_EQ("Found ZEL Adaptor Card @C800", Drawn[1].text);
    EXPECT_EQ("ZELSTRING Stat=1, Str=ABC         ,", Drawn[5].text);
    EXPECT_EQ("Chan1=1.5, Sig=0,", Drawn[8].text);
    EXPECT_EQ("Chan20=ERROR, Sig=128,", Drawn[9].text);
    EXPECT_EQ(0u, Drawn[10].text.find("DLL Version = ")) << Drawn[10].text;
    for (size_t i = 0; i < Drawn.size(); ++i) {
      EXPECT_EQ(Left, Drawn[i].x) << "line " << i;
      EXPECT_EQ(Top + Step * (int)i, Drawn[i].y) << "line " << i;
    }
    EXPECT_EQ(Top + Step * 11, ReportCursor.TextY);
    EXPECT_EQ(nullptr, GetCapture()) << "the mouse capture is released";
  }

  // The first line is really on the screen: dark pixels in its band.
  HDC dc = GetDC(window);
  int dark = 0;
  // Covers y 17 to 35 and x 31 to 230. The mask turns GetPixel's failure value 0xFFFFFFFF into
  // white, so unreadable pixels never count as dark.
  for (int y = Top; y < Top + Step; ++y)
    for (int x = Left; x < Left + 200; ++x)
      if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) ++dark;
  ReleaseDC(window, dc);
  EXPECT_GT(dark, 50);
  DestroyWindow(window);
}

}  // namespace
