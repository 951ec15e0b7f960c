#pragma once

#include "render/DrawingContext.h"

class COpenGLRenderEngine;

// An off-screen, multisampled render target resolved into an ordinary texture by EndDraw. Made only
// when the render host exists (otherwise it has a rectangle and no OpenGL objects).
class COpenGLTextureContext : public CTextureContext {
 public:
  // channels 15 gives RGBA, 7 RGB (other values give no valid format); flags bit 0 adds a
  // multisampled depth-stencil buffer. The sample count is the host's, within the OpenGL limit.
  COpenGLTextureContext(COpenGLRenderEngine* engine, const QRectangle& rect, unsigned channels,
                        unsigned char flags);
  QRectangle GetDrawingRect() const override { return _rect; }
  ~COpenGLTextureContext() override;
  void BeginDraw() override;
  // Resolves into the texture and binds the host's framebuffer again.
  void EndDraw() override;
  unsigned GetTextureID() override { return _resolveTexture; }

  int GetSamples() const { return _samples; }

 private:
  COpenGLRenderEngine* _engine;
  unsigned _multisampledFramebuffer = 0;
  unsigned _resolveFramebuffer = 0;
  unsigned _multisampledTexture = 0;
  unsigned _resolveTexture = 0;
  unsigned _depthStencil = 0;
  QRectangle _rect;
  int _samples = 0;
};
