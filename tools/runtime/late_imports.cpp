// The mingw-w64 thread library (winpthreads), which the C++ library of this
// toolchain links into every tool that uses it, imports three kernel32
// functions that Windows 2000 lacks: GetTickCount64 (Windows Vista) and
// AddVectoredExceptionHandler and RemoveVectoredExceptionHandler (Windows
// XP). A program that imports a function its system lacks does not start at
// all. This file defines the runtime's import slots for those three itself,
// so the linker takes these instead of kernel32's; each looks its function
// up in kernel32 at run time and falls back where the system has none.
// Linked as an object (not from an archive), so that it is in place before
// the thread library asks for the slots.
#include <windows.h>

typedef ULONGLONG(WINAPI TickCount64Proc)(void);
typedef PVOID(WINAPI AddHandlerProc)(ULONG first, PVECTORED_EXCEPTION_HANDLER handler);
typedef ULONG(WINAPI RemoveHandlerProc)(PVOID handle);

// One kernel32 function, looked up at its first use. Threads that race on
// the first use store the same value.
struct LateFunction {
  const char *Name;
  void *volatile Address;
  volatile LONG LookedUp;
};

static LateFunction TickCount64 = {"GetTickCount64", NULL, 0};
static LateFunction AddHandler = {"AddVectoredExceptionHandler", NULL, 0};
static LateFunction RemoveHandler = {"RemoveVectoredExceptionHandler", NULL, 0};

// Returns the function's address, or null when this system lacks it.
static void *LateAddress(LateFunction *function) {
  if (!function->LookedUp) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    function->Address = kernel != NULL ? (void *)GetProcAddress(kernel, function->Name) : NULL;
    function->LookedUp = 1;
  }
  return function->Address;
}

// Without GetTickCount64: the 32-bit count, which wraps after 49.7 days of
// uptime; the thread library times its waits with it.
static ULONGLONG WINAPI LateGetTickCount64(void) {
  void *real = LateAddress(&TickCount64);
  return real != NULL ? ((TickCount64Proc *)real)() : (ULONGLONG)GetTickCount();
}

// Without vectored handlers: no handler is added (null, which the thread
// library checks for), and there is none to remove.
static PVOID WINAPI LateAddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
  void *real = LateAddress(&AddHandler);
  return real != NULL ? ((AddHandlerProc *)real)(first, handler) : NULL;
}

static ULONG WINAPI LateRemoveVectoredExceptionHandler(PVOID handle) {
  void *real = LateAddress(&RemoveHandler);
  return real != NULL && handle != NULL ? ((RemoveHandlerProc *)real)(handle) : 0;
}

// The import slots: each holds the address of the function to call, under
// the name the runtime's code refers to (__imp__Name@argument bytes).
void *ImportGetTickCount64 __asm__("__imp__GetTickCount64@0") = (void *)&LateGetTickCount64;
void *ImportAddVectoredExceptionHandler __asm__("__imp__AddVectoredExceptionHandler@8") =
    (void *)&LateAddVectoredExceptionHandler;
void *ImportRemoveVectoredExceptionHandler __asm__("__imp__RemoveVectoredExceptionHandler@4") =
    (void *)&LateRemoveVectoredExceptionHandler;
