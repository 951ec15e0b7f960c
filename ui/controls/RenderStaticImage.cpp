/*
 * Shows one image stretched over its control, which the constructor has already sized to that
 * image. The link style, read again at every event, decides whether the pointer gets a hand cursor
 * and whether a press reaches the parent.
 */
#include "ui/controls/RenderStaticImage.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

CRenderStaticImage::CRenderStaticImage(CRenderControl* parent, const CLocalString& name, const QString& image)
    : CRenderControl(parent, name) {
  _texture = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale);
  controlpaint::SizeToImage(this, _texture);
}

void CRenderStaticImage::OnLButtonDown(unsigned, QPoint, unsigned) {
  // The parent receives the identifier of the control's name as the button that was clicked;
  // without a parent the press does nothing.
  if ((GetStyle() & StyleLink) && GetParent()) GetParent()->OnMenuButtonClicked(GetName().GetId());
}

void CRenderStaticImage::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (GetStyle() & StyleLink) Invalidate();
  CRenderControl::OnMouseMove(flags, point, part);
}

void CRenderStaticImage::OnMouseLeave(CRenderControl* next) {
  if (GetStyle() & StyleLink) Invalidate();
  CRenderControl::OnMouseLeave(next);
}

QCursor CRenderStaticImage::GetControlCursor() {
  return QCursor((GetStyle() & StyleLink) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CRenderStaticImage::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  if (!_texture) {
    controlpaint::DrawMissingImage(GetDrawRect());
    return;
  }
  // The engine's colour tints textured draws, so one left by an earlier control must be cleared
  // first.
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, _texture->textureId);
  engine->DrawRectUV(GetDrawRect(), 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
}

void CRenderStaticImage::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
