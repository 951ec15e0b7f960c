/*
 * Paints a one-colour image whose tint follows the button's state. Paint gets both the tint and
 * the choice of picture from ComputeColor, which starts from StateColor and lets later rules
 * overwrite earlier ones. The same tint then serves the hover frame, and the engine's colour is
 * reset at the end because other drawing shares it.
 */
#include "ui/buttons/RenderButtonStamp.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

#include <memory>

using E = CInterfaceDrawEngine;

CRenderButtonStamp::CRenderButtonStamp(CRenderControl* parent, const CLocalString& name, const QString& image,
                                       const QString& pushedImage)
    : CRenderButton(parent, name) {
  const float half = CRenderEngine::ResourcesScale * 0.5f;
  _texture = controlpaint::LoadImage(image, half);
  _pushed = controlpaint::LoadImage(pushedImage, half);
  controlpaint::SizeToImage(this, _texture);
}

bool CRenderButtonStamp::InvertColor() {
  // The parent test matters if GetActiveDialog gives null: a null parent would then count as the
  // active dialog and invert the stamp.
  return GetParent() && GetActiveDialog() == GetParent();
}

RGBAi CRenderButtonStamp::StateColor(bool inverted, bool framed, bool hovered) {
  if (framed) return hovered ? E::colorHighlight : E::colorBlack;
  if (hovered) return inverted ? E::colorText : E::colorHighlight;
  return inverted ? E::colorBlack : E::colorText;
}

RGBAi CRenderButtonStamp::ComputeColor(bool& pushedImage) {
  RGBAi colour = StateColor(InvertColor(), (GetStyle() & StyleFramed) != 0, IsHover());
  GetDrawColor(colour);
  // Later steps win: a disabled stamp drops the colour from GetDrawColor, and a pushed one
  // replaces even the disabled colour. Disabled and pushed together give colorChannelX, or
  // colorBackTop with StyleKeepPushedColour.
  if (IsDisabled()) colour = E::colorBackTop;
  pushedImage = false;
  if (IsPushed()) {
    pushedImage = _pushed != nullptr;
    if (!(GetStyle() & StyleKeepPushedColour)) colour = E::colorChannelX;
  }
  return colour;
}

void CRenderButtonStamp::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  if (!_texture) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  bool pushedImage = false;
  const RGBAi colour = ComputeColor(pushedImage);
  // A pushed stamp without a pushed image shows its ordinary image in the pushed colour.
  controlpaint::DrawTextureTinted(pushedImage ? _pushed : _texture, rect, colour);
  if (IsHover() && (GetStyle() & StyleFramed)) {
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      lines->SetWidth(1.f);
      lines->Begin();
      lines->DrawLineRect(rect, colour);
      lines->End();
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderButtonStamp::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
