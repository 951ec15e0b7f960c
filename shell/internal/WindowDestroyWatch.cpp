/*
 * Picks the X11 notice that one watched window is gone out of the native event stream and runs the
 * owner's callback for it, at most once per watched window.
 */
#include "shell/internal/WindowDestroyWatch.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <utility>

CWindowDestroyWatch::CWindowDestroyWatch(std::function<void()> onDestroyed)
    : _onDestroyed(std::move(onDestroyed)) {}

bool CWindowDestroyWatch::IsDestroyNotice(const QByteArray& eventType, const void* message,
                                          unsigned long window) {
  // The type is checked before the cast, because only this type promises an xcb event behind the
  // pointer.
  if (!message || window == 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client (SendEvent), which destroy nothing.
  if (event->response_type != XCB_DESTROY_NOTIFY) return false;
  return static_cast<const xcb_destroy_notify_event_t*>(message)->window == window;
}

bool CWindowDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, long*) {
  if (!IsDestroyNotice(eventType, message, _window)) return false;
  // Cleared before the callback, so events processed inside it cannot run it again.
  _window = 0;
  if (_onDestroyed) _onDestroyed();
  // Qt still sees the event.
  return false;
}
