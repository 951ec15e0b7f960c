/*
 * Tints a centred image by the switch's state. Paint takes the constructor's image or, without
 * one, the subclass's GetTexture, and colours it with ComputeColor, which asks the state queries,
 * picks a base tint in StateColor and shifts it through HoverColor while hovered.
 */
#include "ui/buttons/RenderButtonSwitch.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

using E = CInterfaceDrawEngine;

CRenderButtonSwitch::CRenderButtonSwitch(CRenderControl* parent, const CLocalString& name,
                                         const QString& image)
    : CRenderButton(parent, name) {
  // Leaving here keeps _imageMissing false and the size untouched, so Paint shows no placeholder
  // for a switch made without an image.
  if (image.isEmpty()) return;
  _texture = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale * 0.5f);
  _imageMissing = _texture == nullptr;
  controlpaint::SizeToImage(this, _texture);
}

namespace {

uint8_t AwayFrom(uint8_t channel, uint8_t reference) {
  // The limits keep the result within a byte: at most 209 + 45 = 254, at least 50 - 50 = 0.
  // Against a reference of 100, 150 rises to 195, 230 drops to 180, 40 rises to 85 and 90 drops to
  // 40.
  if (channel > reference) return static_cast<uint8_t>(channel < 210 ? channel + 45 : channel - 50);
  return static_cast<uint8_t>(channel < 50 ? channel + 45 : channel - 50);
}

}  // namespace

RGBAi CRenderButtonSwitch::HoverColor(const RGBAi& colour, const RGBAi& reference) {
  return RGBAi{AwayFrom(colour.r, reference.r), AwayFrom(colour.g, reference.g),
               AwayFrom(colour.b, reference.b), colour.a};
}

RGBAi CRenderButtonSwitch::StateColor(bool on, bool selected, bool last, bool hovered) {
  RGBAi colour;
  if (on) {
    // Last selected outranks selected, and the hover reference below follows the same order.
    colour = last ? E::colorBlack : selected ? E::colorSelectedItem : E::colorText;
  } else {
    colour = last ? E::colorLight : selected ? E::colorSwitch : E::colorDark;
  }
  if (!hovered) return colour;
  const RGBAi& reference = last ? E::colorHighlight : selected ? E::colorShade : E::colorBackTop;
  return HoverColor(colour, reference);
}

RGBAi CRenderButtonSwitch::ComputeColor() {
  const bool partial = IsPartial();
  RGBAi colour = StateColor(partial || IsPushed(), IsSelected(), IsLastSelected(), IsHover());
  GetDrawColor(colour);
  // Halving comes after GetDrawColor, so it dims a subclass's colour too: 200 becomes 100, and
  // alpha stays.
  if (partial) {
    colour.r >>= 1;
    colour.g >>= 1;
    colour.b >>= 1;
  }
  return colour;
}

void CRenderButtonSwitch::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  InterfaceTexture* texture = _texture ? _texture : GetTexture();
  if (!texture) {
    // A switch made with an image that is missing shows the placeholder; one made without an
    // image whose subclass supplies none draws nothing.
    if (_imageMissing) controlpaint::DrawMissingImage(GetDrawRect());
    return;
  }
  controlpaint::DrawTextureTinted(
      texture, controlpaint::CenteredIn(GetDrawRect(), texture->width, texture->height), ComputeColor());
}

void CRenderButtonSwitch::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
