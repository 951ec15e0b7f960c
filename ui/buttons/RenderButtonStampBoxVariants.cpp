/*
 * Adds small changes to the icon box by overriding one hook or wrapping its Paint. Wrappers call
 * the base Paint first when they draw on top of it, or set up clipping around it. The colour and
 * texture overrides draw nothing themselves: the base calls them during its own paint. The beta
 * mark is a separate control that reads the state of the button it was given.
 */
#include "ui/buttons/RenderButtonStampBoxVariants.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

using E = CInterfaceDrawEngine;

namespace {

// Draws a resource image over the whole rectangle in the current colour; nothing when missing.
void DrawOverlay(const QString& name, const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  InterfaceTexture* texture = controlpaint::LoadImage(name, CRenderEngine::ResourcesScale);
  if (!engine || !texture) return;
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
}

}  // namespace

void CRenderButtonStampBoxBeta::Paint() {
  CRenderButtonStampBox::Paint();
  if (!IsHover()) DrawOverlay(QStringLiteral("Beta_Flag.png"), GetDrawRect());
}

void CRenderButtonStampBoxScissored::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !GetParent()) {
    CRenderButtonStampBox::Paint();
    return;
  }
  const QRectangle parent = GetParent()->GetWindowRect();
  const int w = parent.right - parent.left, h = parent.bottom - parent.top;
  // The rectangle is the parent's size from origin (0, 0), less the bar's height: a 300 by 200
  // parent with a bar 20 high gives 300 by 180. It must be switched off after the paint or it
  // would clip later drawing.
  engine->SetScissorRect(QRectangle(0, 0, w, h - CRenderEngine::SizeBarHeight), false);
  CRenderButtonStampBox::Paint();
  engine->DisableScissorRect();
}

bool CRenderButtonStampBoxRedAux::GetAuxColor(RGBAi& colour) {
  if (_redOnlyWhenPushed) {
    if (!IsPushed()) return false;
    colour = E::colorChannelX;
    return true;
  }
  // ComputeLook passes in the state's colour, so a hovered button keeps that colour.
  if (!IsHover()) colour = E::colorChannelX;
  return true;
}

CRenderButtonStampBoxPushable::CRenderButtonStampBoxPushable(CRenderControl* parent, const CLocalString& name,
                                                             const QString& image, const QString& auxPushed,
                                                             const QString& auxNotPushed)
    : CRenderButtonStampBox(parent, name, image, auxPushed) {
  _auxNotPushed = controlpaint::LoadImage(auxNotPushed, CRenderEngine::ResourcesScale);
  if (_auxNotPushed) _auxNotPushedName = CAtom(auxNotPushed);
}

void CRenderButtonStampBoxPushable::GetAuxTexture(InterfaceTexture*& texture) {
  // Follows IsPushed rather than the pushed look, so a press alone does not switch the aux icon.
  if (IsPushed()) {
    CRenderButtonStampBox::GetAuxTexture(texture);
  } else {
    texture = _auxNotPushed;
  }
}

CRenderButtonStampBoxPushableWith2ImageFiles::CRenderButtonStampBoxPushableWith2ImageFiles(
    CRenderControl* parent, const CLocalString& name, const QString& image, const QString& secondImage,
    const QString& auxPushed, const QString& auxNotPushed)
    : CRenderButtonStampBoxPushable(parent, name, image, auxPushed, auxNotPushed) {
  _second = controlpaint::LoadImage(secondImage, CRenderEngine::ResourcesScale);
}

void CRenderButtonStampBoxPushableWith2ImageFiles::Paint() {
  CRenderButtonStampBoxPushable::Paint();
  if (!HasSecondImage() || !_second || !CRenderEngine::GetOrNot()) return;
  const bool pressing = IsPressing();
  const bool pushed = IsPushed();
  RGBAi colour{0, 0, 0, 255};
  GetIconColor(colour, pressing != pushed);
  // Runs after GetIconColor, so an override has the last word on the second image's tint.
  GetSecondImageColor(colour);
  const QRectangle rect = controlpaint::CenteredIn(GetDrawRect(), _second->width, _second->height);
  DrawIcon(_second, rect, colour, pressing == pushed);
}

CRenderControlBetaFlag::CRenderControlBetaFlag(CRenderControl* parent) : CRenderControl(parent, 0) {
  ResizeWindow(CRenderEngine::RenderButtonStampBoxBetaIconWidth,
               CRenderEngine::RenderButtonStampBoxBetaIconHeight);
}

void CRenderControlBetaFlag::Paint() {
  // The button is not owned and must stay alive while this mark may be painted.
  if (!_mainButton || _mainButton->IsDisabled()) return;
  DrawOverlay(QStringLiteral("Beta_Mini.png"), GetDrawRect());
}
