#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

// Watches the X11 events of the process for the destruction of one window. A window destroyed by
// another program (XDestroyWindow) sends no close request: without this watch the process would
// live on with no window at all. Installed on the application object by its owner.
//
// GUI thread only. Other platforms never report the event.
class CWindowDestroyWatch : public QAbstractNativeEventFilter {
 public:
  // `onDestroyed` runs once, from the event filter, when the watched window is destroyed.
  explicit CWindowDestroyWatch(std::function<void()> onDestroyed);

  // The native window to watch (0: none).
  void Watch(unsigned long window) { _window = window; }

  // Whether `eventType` and `message` are an X11 notice that `window` was destroyed.
  static bool IsDestroyNotice(const QByteArray& eventType, const void* message, unsigned long window);

  bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

 private:
  std::function<void()> _onDestroyed;
  unsigned long _window = 0;
};
