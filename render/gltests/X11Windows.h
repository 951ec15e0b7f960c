#pragma once

// A few X11 requests that Qt does not offer for other programs' windows. Kept apart so that the
// X headers, whose macros clash with Qt and GoogleTest, stay in one source file.
namespace x11test {

struct WindowInfo {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool maximized = false;  // both maximised states set in _NET_WM_STATE
};

// The viewable top-level windows of process `pid` (by _NET_WM_PID), in stacking order.
bool FindWindowsOfProcess(long long pid, WindowInfo* windows, int capacity, int& count);
// Asks the window to close as a window manager would (WM_DELETE_WINDOW).
bool RequestClose(unsigned long window);
// Destroys the window as another program may (XDestroyWindow): no close request comes first.
bool DestroyWindow(unsigned long window);

}  // namespace x11test
