// Starts one program from a raw command line, passed to CreateProcessA
// exactly as given, and waits for it with a timeout.
//
//   zellaunch [--desktop NAME] [--app PATH] [--show N] [--timeout SECONDS]
//             LINEFILE
//
// LINEFILE holds the command line's bytes, nothing added or removed (no
// newline is stripped). --desktop starts the program on that desktop of the
// window station, made if need be, so that its windows, focus and input
// stay apart from other programs sharing the Wine session. --app is passed
// as the application name (else null, and CreateProcessA finds the program
// from the line itself). --show N passes show state N in the STARTUPINFO
// (STARTF_USESHOWWINDOW); without it the program gets none.
//
// Prints "pid N" once started and "exit N" when the program ended, or
// "timeout" after ending it when it overran; each line flushed at once.
// Returns the program's exit code, 124 on timeout, 125 on a launch error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zellaunch [--desktop NAME] [--app PATH] [--show N] "
               "[--timeout SECONDS] LINEFILE\n");
  return 125;
}

bool ReadWholeFile(const char *path, std::string &bytes) {
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.append(chunk, got);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const char *desktop = nullptr;
  const char *app = nullptr;
  int show = -1;
  double timeoutSeconds = 60;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--desktop") == 0) desktop = argv[i + 1];
    else if (std::strcmp(argv[i], "--app") == 0) app = argv[i + 1];
    else if (std::strcmp(argv[i], "--show") == 0) show = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--timeout") == 0) timeoutSeconds = std::atof(argv[i + 1]);
    else return Usage();
  }
  if (i + 1 != argc) return Usage();

  std::string line;
  if (!ReadWholeFile(argv[i], line)) {
    std::fprintf(stderr, "zellaunch: cannot read %s\n", argv[i]);
    return 125;
  }

  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (show >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
  }
  std::string desktopPath;
  if (desktop != nullptr) {
    HDESK made = CreateDesktopA(desktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (made == nullptr) {
      std::fprintf(stderr, "zellaunch: CreateDesktopA(%s) failed, error %lu\n",
                   desktop, GetLastError());
      return 125;
    }
    desktopPath = std::string("WinSta0\\") + desktop;
    startup.lpDesktop = &desktopPath[0];
  }

  // CreateProcessA may write into the line; it gets its own copy.
  std::string writable = line;
  writable.push_back('\0');
  PROCESS_INFORMATION process;
  if (!CreateProcessA(app, &writable[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::printf("error %lu\n", GetLastError());
    std::fflush(stdout);
    return 125;
  }
  std::printf("pid %lu\n", process.dwProcessId);
  std::fflush(stdout);

  DWORD waited = WaitForSingleObject(process.hProcess,
                                     static_cast<DWORD>(timeoutSeconds * 1000));
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 124);
    WaitForSingleObject(process.hProcess, 5000);
    std::printf("timeout\n");
    std::fflush(stdout);
    return 124;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit %lu\n", code);
  std::fflush(stdout);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
