/*
 * Paints a button by choosing one of its pictures and drawing it across the whole draw rectangle.
 * The constructor loads the pictures and notes the names of those that loaded; OnResize uses these
 * names to fetch versions that fit the new size. Paint asks CurrentFace, which reduces the live
 * state to flags for the static ChooseFace, while PaintPick works from the pick image alone.
 */
#include "ui/buttons/RenderButtonBitmap.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

const RGBAi CRenderButtonBitmap::DisabledColor{128, 128, 128, 255};

namespace {

InterfaceTexture* LoadOptional(const QString& name, CAtom& atom) {
  InterfaceTexture* texture = controlpaint::LoadImage(name, CRenderEngine::ResourcesScale);
  // The atom stays null when loading fails, which is how OnResize knows not to ask for that
  // picture again.
  if (texture) atom = CAtom(name);
  return texture;
}

}  // namespace

CRenderButtonBitmap::CRenderButtonBitmap(CRenderControl* parent, const CLocalString& name,
                                         const QString& normal, const QString& pushed, const QString& hover,
                                         const QString& pick)
    : CRenderButton(parent, name) {
  _normal = LoadOptional(normal, _normalName);
  _pick = LoadOptional(pick, _pickName);
  if (!_pick) _pick = _normal;
  _pushed = LoadOptional(pushed, _pushedName);
  _hover = LoadOptional(hover, _hoverName);
  controlpaint::SizeToImage(this, _normal);
}

void CRenderButtonBitmap::OnResize() {
  CRenderButton::OnResize();
  const QRectangle rect = GetDrawRect();
  auto resized = [&](const CAtom& atom, InterfaceTexture* current) {
    if (atom.IsNull()) return current;
    InterfaceTexture* texture = controlpaint::LoadImageResized(atom.GetName(), rect.Width(), rect.Height());
    // A failed resize keeps the earlier picture, so a loaded face does not turn null here.
    return texture ? texture : current;
  };
  _normal = resized(_normalName, _normal);
  _hover = resized(_hoverName, _hover);
  _pushed = resized(_pushedName, _pushed);
}

CRenderButtonBitmap::EFace CRenderButtonBitmap::ChooseFace(bool pushedLook, bool hovered, bool disabled,
                                                           bool hasPushed, bool hasHover) {
  // Tested before the disabled state, so a disabled button with the pushed look shows its pushed
  // picture ungreyed.
  if (pushedLook && hasPushed) return EFace::Pushed;
  if (!disabled && hovered && hasHover) return EFace::Hover;
  return disabled ? EFace::NormalDisabled : EFace::Normal;
}

CRenderButtonBitmap::EFace CRenderButtonBitmap::CurrentFace() {
  // Pressing previews the opposite state: pushed and pressing together give false, so a held
  // pushed button shows its released face.
  const bool pushedLook = IsPushed() != IsPressing();
  return ChooseFace(pushedLook, IsHover(), IsDisabled(), _pushed != nullptr, _hover != nullptr);
}

void CRenderButtonBitmap::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  if (!_normal) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  const EFace face = CurrentFace();
  // ChooseFace returns Pushed or Hover only when that picture exists, and _normal was checked
  // above, so texture is not null.
  const InterfaceTexture* texture = face == EFace::Pushed ? _pushed : face == EFace::Hover ? _hover : _normal;
  // The images are drawn in their own colours: the colour left by earlier drawing must not tint them.
  engine->SetColor(face == EFace::NormalDisabled ? DisabledColor : CRenderEngine::_colorReset);
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderButtonBitmap::PaintPick(unsigned& pickId) {
  // Without its image the placeholder picks as a whole.
  controlpaint::PaintPickTexture(_pick, GetDrawRect(), pickId);
}
