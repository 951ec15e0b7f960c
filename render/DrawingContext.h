#pragma once

#include "render/Rectangle.h"

struct RGBAi;

// An off-screen render target. The drawing code sets the engine's _currentContext to it, calls
// BeginDraw(), sets the viewport to GetDrawingRect(), draws, calls EndDraw() and clears
// _currentContext. Owned and deleted by whoever asked the engine for it.
class CDrawingContext {
 public:
  // The target's rectangle, always starting at (0, 0).
  virtual QRectangle GetDrawingRect() const = 0;
  virtual ~CDrawingContext() = default;
  virtual void BeginDraw() = 0;
  virtual void EndDraw() = 0;
};

// A target whose result ends up in an ordinary texture.
class CTextureContext : public CDrawingContext {
 public:
  // The OpenGL name of the texture holding what was drawn (0 when the target has no objects).
  virtual unsigned GetTextureID() = 0;
};

// An off-screen colour and depth target for picking passes, read back with glReadPixels between
// BeginDraw and EndDraw.
class CPickingContext : public CDrawingContext {};

// Draws lines, line rectangles and bordered rectangles. Its creation shifts the world translation
// by half a pixel and its deletion shifts it back, so a drawer lives inside one world level.
class CLineDrawer {
 public:
  virtual ~CLineDrawer() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
  // Line width in pixels, shared by every drawer and kept after this one is deleted.
  virtual void SetWidth(float width) = 0;
  virtual void SetAntialiasing(bool on) = 0;
  // Outline through the rectangle's edge pixels.
  virtual void DrawLineRect(const QRectangle& rect, const RGBAi& color) = 0;
  // Outline with cut corners: the four inner corner points and the sides without their ends.
  virtual void DrawLineBorder(const QRectangle& rect, const RGBAi& color) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2, const RGBAi& color) = 0;
};
