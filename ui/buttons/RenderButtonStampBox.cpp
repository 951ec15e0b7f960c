/*
 * Paints an icon box in layers: pushed background, main icon, then aux icon. ComputeLook gathers
 * the state into one Look before anything is drawn, so background, shadows and tints agree within
 * a paint. The pictures come through GetMainTexture and GetAuxTexture and the colours through
 * GetIconColor and GetAuxColor, which lets subclasses change one part without replacing Paint.
 * OnResize swaps in pictures scaled to the new rectangle.
 */
#include "ui/buttons/RenderButtonStampBox.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

using E = CInterfaceDrawEngine;

CRenderButtonStampBox::CRenderButtonStampBox(CRenderControl* parent, const CLocalString& name,
                                             const QString& image, const QString& auxImage)
    : CRenderButton(parent, name) {
  _main = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale);
  if (_main) _mainName = CAtom(image);
  _aux = controlpaint::LoadImage(auxImage, CRenderEngine::ResourcesScale);
  if (_aux) _auxName = CAtom(auxImage);
  controlpaint::SizeToImage(this, _main);
}

void CRenderButtonStampBox::OnResize() {
  CRenderButton::OnResize();
  const QRectangle rect = GetDrawRect();
  // A null name means the picture did not load at construction; a failed reload keeps the current
  // one. The ratio is kept, so the picture may be smaller than the rectangle in one direction, and
  // Paint centres it.
  if (!_mainName.IsNull()) {
    if (InterfaceTexture* t =
            controlpaint::LoadImageResizedKeepRatio(_mainName.GetName(), rect.Width(), rect.Height()))
      _main = t;
  }
  if (!_auxName.IsNull()) {
    if (InterfaceTexture* t =
            controlpaint::LoadImageResizedKeepRatio(_auxName.GetName(), rect.Width(), rect.Height()))
      _aux = t;
  }
}

QString CRenderButtonStampBox::GetToolTipText(unsigned part) {
  return _toolTip.isEmpty() ? CRenderButton::GetToolTipText(part) : _toolTip;
}

bool CRenderButtonStampBox::PushedLook(bool pressing, bool pushed, bool enabled) {
  // Holding a pushed, enabled button gives false, the look it would have once released. A disabled
  // pushed button counts as not pushed, so it looks pushed only while pressed.
  return pressing != (pushed && enabled);
}

RGBAi CRenderButtonStampBox::StateIconColor(bool disabled, bool hovered, bool pushedLook) {
  if (disabled) return E::colorBackTop;
  if (hovered && !pushedLook) return E::colorHighlight;
  if (pushedLook) return E::colorBlack;
  return E::colorText;
}

RGBAi CRenderButtonStampBox::StateAuxColor(bool disabled, bool hovered, bool pushedLook) {
  if (disabled) return E::colorBackTop;
  if (hovered && !pushedLook) return E::colorHighlight;
  if (pushedLook) return E::colorBlack;
  return E::colorLocator;
}

void CRenderButtonStampBox::GetIconColor(RGBAi& colour, bool pushedLook) {
  colour = StateIconColor(IsDisabled(), IsHover(), pushedLook);
  // GetDrawColor runs last here, so it can replace even the disabled colour; ComputeLook puts the
  // disabled colour back for the aux icon only.
  GetDrawColor(colour);
}

CRenderButtonStampBox::Look CRenderButtonStampBox::ComputeLook() {
  Look look;
  const bool pushedLook = PushedLook(IsPressing(), IsPushed(), !IsDisabled());
  look.pushedBackground = pushedLook;
  look.shadow = !pushedLook;
  look.icon = RGBAi{0, 0, 0, 255};
  GetIconColor(look.icon, pushedLook);
  look.aux = StateAuxColor(IsDisabled(), IsHover(), pushedLook);
  GetAuxColor(look.aux);
  // A disabled button keeps its dark aux icon whatever the variant's aux colour says.
  if (IsDisabled()) look.aux = E::colorBackTop;
  return look;
}

void CRenderButtonStampBox::DrawPushedBackground() {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->DrawRect(GetDrawRect(), E::colorHighlight);
}

void CRenderButtonStampBox::DrawIcon(const InterfaceTexture* texture, const QRectangle& icon,
                                     const RGBAi& colour, bool shadow) {
  if (!texture) return;
  if (shadow) {
    controlpaint::DrawTextureTinted(
        texture,
        controlpaint::Moved(icon, CRenderEngine::RenderButtonStampBoxLeftOffsetRect,
                            CRenderEngine::RenderButtonStampBoxTopOffsetRect),
        E::colorBlack);
  }
  controlpaint::DrawTextureTinted(texture, icon, colour);
}

void CRenderButtonStampBox::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  const Look look = ComputeLook();
  // Drawn before the picture test, so a box without a main picture still gets its ground before
  // the placeholder.
  if (look.pushedBackground) DrawPushedBackground();
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  if (!main) {
    controlpaint::DrawMissingImage(GetDrawRect());
    return;
  }
  // The aux icon shares the main icon's rectangle.
  const QRectangle icon = controlpaint::CenteredIn(GetDrawRect(), main->width, main->height);
  DrawIcon(main, icon, look.icon, look.shadow);
  InterfaceTexture* aux = nullptr;
  // The aux picture may stay null, which DrawIcon skips.
  GetAuxTexture(aux);
  DrawIcon(aux, icon, look.aux, look.shadow);
}

void CRenderButtonStampBox::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
