// Watches the dialogs of one thread from a second thread, so a test can read
// and close a modal dialog (message box, About box) that blocks the first.
#ifndef ZEL_DIALOG_WATCHER_H
#define ZEL_DIALOG_WATCHER_H

#include <windows.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>

// Hands every dialog (class "#32770") of the thread to the handler once,
// on the watcher's own thread, as soon as it is visible. Stops on destruction.
class DialogWatcher {
 public:
  DialogWatcher(DWORD threadId, std::function<void(HWND)> handler);
  ~DialogWatcher();
  int DialogsSeen() const { return seen_; }

 private:
  void Watch();
  DWORD threadId_;
  std::function<void(HWND)> handler_;
  std::set<HWND> handled_;
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0};
  std::thread thread_;
};

// The first top-level window of the thread with that class, or null.
HWND FindThreadWindow(DWORD threadId, const std::string &className);

std::string WindowTextOf(HWND window);
std::string ClassNameOf(HWND window);

// Text of the dialog's control with id, "" when there is none.
std::string ControlText(HWND dialog, int id);

// Closes a dialog as its OK button would.
void PressOk(HWND dialog);

#endif
