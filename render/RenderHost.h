#pragma once

class QOpenGLContext;

// What the render engine needs of the window it draws into: the OpenGL host widget of the main
// window in the application, a test's own surface elsewhere. Read through one accessor so that the
// engine, its targets and the shader manager run without an application object.
struct CRenderHostInfo {
  // False when there is no application object or no main window (nothing below is valid then).
  bool exists = false;
  // The host widget's size in device-independent pixels and its integer device pixel ratio.
  int width = 0;
  int height = 0;
  int pixelRatio = 1;
  // The host's OpenGL context and the framebuffer that interface drawing goes to.
  QOpenGLContext* context = nullptr;
  unsigned framebuffer = 0;
  // Multisample count for off-screen targets (1, 4 or 8, within the OpenGL limit).
  int samples = 1;
};

// The current host description. By default it reads the application's main window; a test installs
// its own provider (null restores the default).
CRenderHostInfo GetRenderHostInfo();
void SetRenderHostProvider(CRenderHostInfo (*provider)());
