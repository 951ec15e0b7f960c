#pragma once

#include "render/DrawingContext.h"

class COpenGLRenderEngine;

// Draws lines with the engine's shared line width: the one-pixel program when the width is exactly
// 1, the wide-line program otherwise. Construction shifts the world by half a pixel so integer
// coordinates fall on pixel centres; destruction shifts it back.
class COpenGLLineDrawer : public CLineDrawer {
 public:
  explicit COpenGLLineDrawer(COpenGLRenderEngine* engine);
  ~COpenGLLineDrawer() override;
  void Begin() override {}
  void End() override {}
  void SetWidth(float width) override;
  void SetAntialiasing(bool on) override;
  void DrawLineRect(const QRectangle& rect, const RGBAi& color) override;
  void DrawLineBorder(const QRectangle& rect, const RGBAi& color) override;
  void DrawLine(int x1, int y1, int x2, int y2, const RGBAi& color) override;

 private:
  // Activates the program for the current width (or the wide-line one when `wide`) with its
  // uniforms; false when the program is missing.
  bool ActivateLineProgram(bool wide);

  COpenGLRenderEngine* _engine;
};
