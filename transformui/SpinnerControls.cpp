#include "transformui/SpinnerControls.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/ControlPaint.h"

namespace spinnerpaint {

void DrawImage(const InterfaceTexture* texture, const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) return;
  // The pictures are drawn in their own colours: the colour left by earlier drawing must not tint them.
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
}

void PickImage(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) {
    ++pickId;
    return;
  }
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("DrawPick")) : nullptr;
  if (program) program->Activate();
  engine->SetColor(CRenderControl::GetPickColor_(pickId));
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
  if (program) program->Deactivate();
  ++pickId;
}

InterfaceTexture* LoadPadImage(const QString& name) {
  if (name.isEmpty()) return nullptr;
  const InterfaceTexture* full = controlpaint::LoadImage(name, CRenderEngine::GetResourceScale(true));
  if (!full) return nullptr;
  return controlpaint::LoadImageResized(name, full->width / 2, full->height / 2);
}

void PlaceOnPad(CRenderControl* control, const InterfaceTexture* texture) {
  control->MoveWindow(0, 0);
  controlpaint::SizeToImage(control, texture);
}

}  // namespace spinnerpaint

CRenderSpinnerButtonCorolla::CRenderSpinnerButtonCorolla(CRenderControl* parent, const CLocalString& name,
                                                         const QString& image)
    : CRenderButtonStampBox(parent, name, image, QString()), _image(image) {
  spinnerpaint::PlaceOnPad(this, spinnerpaint::LoadPadImage(image));
}

void CRenderSpinnerButtonCorolla::OnResize() {
  CRenderButtonStampBox::OnResize();
  // The picture fills the control: its place on the pad is part of it.
  const QRectangle rect = GetDrawRect();
  if (InterfaceTexture* texture = controlpaint::LoadImageResized(_image, rect.Width(), rect.Height()))
    UpdateImageFile(texture);
}

void CRenderSpinnerButtonCorolla::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  if (!main) {
    controlpaint::DrawMissingImage(GetDrawRect());
    return;
  }
  const Look look = ComputeLook();
  // A pushed button lights up in the highlight colour; the background behind it is the pad's.
  const RGBAi colour = look.pushedBackground ? CInterfaceDrawEngine::colorHighlight : look.icon;
  DrawIcon(main, GetDrawRect(), colour, look.shadow);
}

void CRenderSpinnerButtonCorolla::PaintPick(unsigned& pickId) {
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  if (!main) {
    controlpaint::PaintPickRect(GetDrawRect(), pickId);
    return;
  }
  spinnerpaint::PickImage(main, GetDrawRect(), pickId);
}

CRenderSpinnerBlendshapesQuadrant::CRenderSpinnerBlendshapesQuadrant(CRenderControl* parent, int number,
                                                                     unsigned bit)
    : CRenderControl(parent, CLocalString(QuadrantText)), _bit(bit) {
  const QString stem = QStringLiteral("Spin_%1_BlendshapesZone").arg(number);
  _main = spinnerpaint::LoadPadImage(stem + QStringLiteral(".png"));
  _active = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Act.png"));
  _focus = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Focus.png"));
  _detect = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Detect.png"));
  spinnerpaint::PlaceOnPad(this, _main);
}

void CRenderSpinnerBlendshapesQuadrant::Paint() {
  const QRectangle rect = GetDrawRect();
  if (!_main) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  const InterfaceTexture* texture = _pushed && _active ? _active : IsCursorHover() && _focus ? _focus : _main;
  spinnerpaint::DrawImage(texture, rect);
}

void CRenderSpinnerBlendshapesQuadrant::PaintPick(unsigned& pickId) {
  spinnerpaint::PickImage(_detect ? _detect : _main, GetDrawRect(), pickId);
}

void CRenderSpinnerBlendshapesQuadrant::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnLButtonUp(flags, point, part);
  if (part == 0) SetPushed(!_pushed);
}

void CRenderSpinnerBlendshapesQuadrant::SetPushed(bool pushed) {
  if (_pushed == pushed) return;
  _pushed = pushed;
  Invalidate();
}

CRenderSpinnerImage::CRenderSpinnerImage(CRenderControl* parent, const CLocalString& name,
                                         const QString& image)
    : CRenderControl(parent, name) {
  _texture = spinnerpaint::LoadPadImage(image);
  if (_texture) spinnerpaint::PlaceOnPad(this, _texture);
}

void CRenderSpinnerImage::Paint() {
  spinnerpaint::DrawImage(_texture, GetDrawRect());
}
