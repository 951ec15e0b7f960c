#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11test {

namespace {

bool LongProperty(Display* display, Window window, Atom property, Atom type, unsigned long* values,
                  unsigned long capacity, unsigned long& count) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  count = 0;
  if (XGetWindowProperty(display, window, property, 0, long(capacity), False, type, &actualType,
                         &actualFormat, &items, &after, &data) != Success)
    return false;
  const bool ok = data && actualType == type && actualFormat == 32;
  if (ok)
    for (unsigned long i = 0; i < items && i < capacity; ++i)
      values[count++] = reinterpret_cast<unsigned long*>(data)[i];
  if (data) XFree(data);
  return ok;
}

}  // namespace

bool FindWindowsOfProcess(long long pid, WindowInfo* windows, int capacity, int& count) {
  count = 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  const Atom stateAtom = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom maxVert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom maxHorz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int childCount = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &childCount)) {
    for (unsigned int i = 0; i < childCount && count < capacity; ++i) {
      unsigned long value = 0, n = 0;
      if (!LongProperty(display, children[i], pidAtom, XA_CARDINAL, &value, 1, n) || n != 1 ||
          (long long)value != pid)
        continue;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      WindowInfo& info = windows[count++];
      info.id = children[i];
      info.x = attributes.x;
      info.y = attributes.y;
      info.width = attributes.width;
      info.height = attributes.height;
      unsigned long states[16];
      bool vert = false, horz = false;
      if (LongProperty(display, children[i], stateAtom, XA_ATOM, states, 16, n))
        for (unsigned long s = 0; s < n; ++s) {
          vert = vert || states[s] == maxVert;
          horz = horz || states[s] == maxHorz;
        }
      info.maximized = vert && horz;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return true;
}

bool RequestClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

bool DestroyWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XDestroyWindow(display, window);
  // The window is gone when this returns.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace x11test
