/*
 * Polls one thread's top-level windows from a second thread and hands its visible dialogs to a
 * handler. The constructor starts the polling and the destructor ends it. The free functions read
 * windows and controls or press OK, for handlers and tests alike.
 */
#include "dialog_watcher.h"

#include <chrono>
#include <vector>

DialogWatcher::DialogWatcher(DWORD threadId, std::function<void(HWND)> handler)
    : threadId_(threadId), handler_(std::move(handler)),
      thread_(&DialogWatcher::Watch, this) {}

// Joining waits for a handler still running, so whatever it captured must outlive the watcher.
DialogWatcher::~DialogWatcher() {
  stop_ = true;
  thread_.join();
}

static BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
  return TRUE;
}

void DialogWatcher::Watch() {
  while (!stop_) {
    std::vector<HWND> windows;
    EnumThreadWindows(threadId_, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
      // A dialog still hidden is not marked as handled, so a later pass picks it up.
      if (handled_.count(window) || ClassNameOf(window) != "#32770" ||
          !IsWindowVisible(window))
        continue;
      handled_.insert(window);
      ++seen_;
      handler_(window);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

HWND FindThreadWindow(DWORD threadId, const std::string &className) {
  std::vector<HWND> windows;
  EnumThreadWindows(threadId, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  for (HWND window : windows)
    if (ClassNameOf(window) == className) return window;
  return NULL;
}

std::string WindowTextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassNameOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? WindowTextOf(control) : "";
}

// Posted, not sent, so the caller does not wait for the dialog.
void PressOk(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }
