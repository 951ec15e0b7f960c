#pragma once

class CCustomControlGL;
class QPoint;

// The OpenGL host as far as code needs it that only passes the host on, asks it for a repaint,
// reads the cursor through it or makes its context current. Including this instead of
// ui/host/CustomControlGL.h keeps Qt's OpenGL widget out of those sources.

// CCustomControlGL::GetMainFrame(): the main window's host, or null.
CCustomControlGL* MainGLHost();
// CCustomControlGL::GetRenderingHost(): the host the render engine draws for, or null.
CCustomControlGL* RenderingGLHost();
// Asks the rendering host for a repaint on its next render-timer tick; nothing without one.
void InvalidateRenderingHost();
// The cursor position in `host`'s widget coordinates into `point`; false, leaving `point`, for a
// null host.
bool GLHostCursorPos(const CCustomControlGL* host, QPoint* point);

// Makes a host's OpenGL context current for the life of the guard and releases it after: for
// OpenGL calls outside the host's event and paint handlers. A null host does nothing.
class EnsureCurrent {
 public:
  explicit EnsureCurrent(CCustomControlGL* host);
  ~EnsureCurrent();
  EnsureCurrent(const EnsureCurrent&) = delete;
  EnsureCurrent& operator=(const EnsureCurrent&) = delete;

 private:
  CCustomControlGL* _host;
};
