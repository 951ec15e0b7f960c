#pragma once

#include "render/DrawingContext.h"

class COpenGLRenderEngine;

// A colour (RGBA8) and depth target without multisampling for picking passes: the colours drawn
// read back unchanged with glReadPixels between BeginDraw and EndDraw.
class COpenGLPickingContext : public CPickingContext {
 public:
  COpenGLPickingContext(COpenGLRenderEngine* engine, const QRectangle& rect);
  QRectangle GetDrawingRect() const override { return _rect; }
  ~COpenGLPickingContext() override;
  void BeginDraw() override;
  // Binds the host's framebuffer again (nothing without a host).
  void EndDraw() override;

 private:
  COpenGLRenderEngine* _engine;
  unsigned _framebuffer = 0;
  unsigned _colorBuffer = 0;
  unsigned _depthBuffer = 0;
  QRectangle _rect;
};
