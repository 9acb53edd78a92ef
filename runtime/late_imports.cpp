// The mingw-w64 thread library (winpthreads), which the C++ library of this
// toolchain links into every tool that uses it, imports three kernel32
// functions that Windows 2000 lacks: GetTickCount64 (Windows Vista) and
// AddVectoredExceptionHandler and RemoveVectoredExceptionHandler (Windows
// XP); the C++ file streams import msvcrt's _fstat64, which came with the
// msvcrt.dll of Windows XP. A program that imports a function its system
// lacks does not start at all. This file defines the runtime's import
// slots for these itself, so the linker takes them instead of the system
// libraries'; each looks its function up at run time and falls back where
// the system has none. Linked as an object (not from an archive), so that
// it is in place before the runtime's code asks for the slots.
#include <windows.h>

#include <string.h>
#include <sys/stat.h>

typedef ULONGLONG(WINAPI TickCount64Proc)(void);
typedef PVOID(WINAPI AddHandlerProc)(ULONG first, PVECTORED_EXCEPTION_HANDLER handler);
typedef ULONG(WINAPI RemoveHandlerProc)(PVOID handle);
typedef int(__cdecl FileStatusProc)(int file, struct _stat64 *status);

// One system function, looked up at its first use. Threads that race on
// the first use store the same value.
struct LateFunction {
  const char *Library;
  const char *Name;
  void *volatile Address;
  volatile LONG LookedUp;
};

static LateFunction TickCount64 = {"kernel32.dll", "GetTickCount64", NULL, 0};
static LateFunction AddHandler = {"kernel32.dll", "AddVectoredExceptionHandler", NULL, 0};
static LateFunction RemoveHandler = {"kernel32.dll", "RemoveVectoredExceptionHandler", NULL, 0};
static LateFunction FileStatus64 = {"msvcrt.dll", "_fstat64", NULL, 0};

// Returns the function's address, or null when this system lacks it.
// Requires its library to be loaded already (both are imported anyway).
static void *LateAddress(LateFunction *function) {
  if (!function->LookedUp) {
    HMODULE library = GetModuleHandleA(function->Library);
    function->Address = library != NULL ? (void *)GetProcAddress(library, function->Name) : NULL;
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

// Without _fstat64: _fstati64, the same status with 32-bit times.
static int __cdecl LateFstat64(int file, struct _stat64 *status) {
  void *real = LateAddress(&FileStatus64);
  if (real != NULL) return ((FileStatusProc *)real)(file, status);
  struct _stati64 narrow;
  int result = _fstati64(file, &narrow);
  memset(status, 0, sizeof *status);
  if (result != 0) return result;
  status->st_dev = narrow.st_dev;
  status->st_ino = narrow.st_ino;
  status->st_mode = narrow.st_mode;
  status->st_nlink = narrow.st_nlink;
  status->st_uid = narrow.st_uid;
  status->st_gid = narrow.st_gid;
  status->st_rdev = narrow.st_rdev;
  status->st_size = narrow.st_size;
  status->st_atime = narrow.st_atime;
  status->st_mtime = narrow.st_mtime;
  status->st_ctime = narrow.st_ctime;
  return 0;
}

// The import slots: each holds the address of the function to call, under
// the name the runtime's code refers to (__imp_ and the function's symbol:
// _Name@argument bytes for WINAPI, _Name for cdecl).
void *ImportGetTickCount64 __asm__("__imp__GetTickCount64@0") = (void *)&LateGetTickCount64;
void *ImportAddVectoredExceptionHandler __asm__("__imp__AddVectoredExceptionHandler@8") =
    (void *)&LateAddVectoredExceptionHandler;
void *ImportRemoveVectoredExceptionHandler __asm__("__imp__RemoveVectoredExceptionHandler@4") =
    (void *)&LateRemoveVectoredExceptionHandler;
void *ImportFstat64 __asm__("__imp___fstat64") = (void *)&LateFstat64;
