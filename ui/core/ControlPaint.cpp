/*
 * Image loading, placeholder drawing and pick painting shared by controls. Textures come from the
 * interface draw engine and drawing goes through the render engine; without a render engine,
 * loading gives null and nothing is drawn. The pick painters encode an identifier as a colour, and
 * the ones that take the identifier by reference advance it by one per call whether or not they
 * could draw, so the numbering does not depend on the engine.
 */
#include "ui/core/ControlPaint.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/RenderControl.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace controlpaint {

namespace {

// The render engine is checked first, so that CInterfaceDrawEngine::Get is not called without one.
CInterfaceDrawEngine* DrawEngine() {
  return CRenderEngine::GetOrNot() ? CInterfaceDrawEngine::Get() : nullptr;
}

// May be null; the callers then draw without activating a program.
CShaderProgram* Program(const char* name) {
  if (!CRenderEngine::GetOrNot()) return nullptr;
  CShaderManager* manager = CShaderManager::Get();
  return manager ? manager->GetProgram(QLatin1String(name)) : nullptr;
}

}  // namespace

InterfaceTexture* LoadImage(const QString& name, float scale) {
  if (name.isEmpty()) return nullptr;
  CInterfaceDrawEngine* look = DrawEngine();
  return look ? look->GetInterfaceTextureScale(name, scale, 0.f) : nullptr;
}

InterfaceTexture* LoadImageResized(const QString& name, int w, int h) {
  if (name.isEmpty() || w <= 0 || h <= 0) return nullptr;
  CInterfaceDrawEngine* look = DrawEngine();
  return look ? look->GetInterfaceTextureResize(name, w, h) : nullptr;
}

InterfaceTexture* LoadImageResizedKeepRatio(const QString& name, int w, int h) {
  if (name.isEmpty() || w <= 0 || h <= 0) return nullptr;
  CInterfaceDrawEngine* look = DrawEngine();
  return look ? look->GetInterfaceTextureResizeKeepRatio(name, w, h) : nullptr;
}

// The side is 16 times the scale, cut to a whole number and at least 4. Example: scale 1.5 gives
// 24, while 0.2 gives 3 and so 4.
QSize MissingImageSize(float scale) {
  const int side = std::max(4, static_cast<int>(16.f * scale));
  return QSize(side, side);
}

void SizeToImage(CRenderControl* control, const InterfaceTexture* texture) {
  if (texture) {
    control->ResizeWindow(texture->width, texture->height);
    return;
  }
  const QSize size = MissingImageSize(CRenderEngine::ResourcesScale);
  control->ResizeWindow(size.width(), size.height());
}

void DrawMissingImage(const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || rect.IsEmpty()) return;
  const RGBAi red = CInterfaceDrawEngine::colorChannelX;
  engine->DrawRect(rect, CInterfaceDrawEngine::colorDark);
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  // Without a line drawer the dark fill above remains as the whole placeholder.
  if (!lines) return;
  lines->SetAntialiasing(false);
  lines->SetWidth(1.f);
  lines->Begin();
  lines->DrawLineRect(rect, red);
  lines->DrawLine(rect.left, rect.top, rect.right, rect.bottom, red);
  lines->DrawLine(rect.left, rect.bottom, rect.right, rect.top, red);
  lines->End();
}

// Each axis is centred on its own, and one that is not larger than the image keeps the full extent
// of `rect`. The right and bottom edges are inclusive, hence the - 1. Example: left 10, width 100
// and w 40 give left 40 and right 79.
QRectangle CenteredIn(const QRectangle& rect, int w, int h) {
  QRectangle out = rect;
  if (rect.Width() > w) {
    out.left = rect.left + (rect.Width() - w) / 2;
    out.right = out.left + w - 1;
  }
  if (rect.Height() > h) {
    out.top = rect.top + (rect.Height() - h) / 2;
    out.bottom = out.top + h - 1;
  }
  return out;
}

QRectangle Moved(QRectangle rect, int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
  return rect;
}

void DrawTextureTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) return;
  CShaderProgram* program = Program("DrawAlpha");
  if (program) program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  if (program) program->Deactivate();
  // The texture and colour are engine state, so both are put back to keep the tint out of later
  // drawing.
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

void PaintPickRect(const QRectangle& rect, unsigned& pickId) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->DrawRect(rect, CRenderControl::GetPickColor_(pickId));
  ++pickId;
}

// Unlike PaintPickRect, this leaves the identifier alone; the caller advances it. The two vectors
// must grow together, as Draw passes them with a single count.
void PickRects::Add(const QRectangle& rect, unsigned pickId) {
  _rects.push_back(rect);
  _colors.push_back(CRenderControl::GetPickColor_(pickId));
}

void PickRects::Draw() {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->DrawRects(_rects.data(), _colors.data(), _rects.size());
  // Emptied even when nothing was drawn, so that the next batch does not repeat these rectangles.
  _rects.clear();
  _colors.clear();
}

void PaintPickTexture(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) {
    // PaintPickRect advances the identifier itself, so returning here keeps it to one step per
    // call.
    PaintPickRect(rect, pickId);
    return;
  }
  CShaderProgram* program = Program("DrawPick");
  if (program) program->Activate();
  engine->SetColor(CRenderControl::GetPickColor_(pickId));
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
  if (program) program->Deactivate();
  ++pickId;
}

}  // namespace controlpaint
