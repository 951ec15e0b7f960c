/*
 * Draws combo items as images loaded for the current box size and, in the data-bound variant, ties
 * the selection to a byte of a data object. OnResize has to run before an item can show, because
 * it fills the list that PaintItem indexes for both the box and the drop list rows. In the bound
 * combo a change notice requests a refresh, the next paint reads the value through RefreshValue,
 * and a choice is stored by WriteValue.
 */
#include "ui/controls/RenderComboBitmap.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

#include <cstdint>

using E = CInterfaceDrawEngine;

namespace {

// Alpha counts too, so a half-transparent black is not taken for black.
bool SameColor(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

CRenderComboBitmap::CRenderComboBitmap(CRenderControl* parent, const CLocalString& name,
                                       const QString& pattern, unsigned imageCount)
    : CRenderCombo(parent, name), _pattern(pattern), _imageCount(imageCount) {}

QString CRenderComboBitmap::ImageName(int index) const {
  // With the pattern Brush_%1.png, indexes -1, 0 and 1 give Brush_1.png and index 2 gives
  // Brush_2.png.
  return _pattern.arg(index < 1 ? 1 : index);
}

void CRenderComboBitmap::OnResize() {
  _images.clear();
  const QRectangle draw = GetDrawRect();
  // The inset is taken off both sides of inclusive edges: 0 to 39 with an inset of 4 leaves 40 - 8
  // = 32 pixels.
  const int w = draw.right - draw.left + 1 - 2 * _inset;
  const int h = draw.bottom - draw.top + 1 - 2 * _inset;
  // The inclusive bound loads one entry more than there are images, matching GetCount.
  for (unsigned k = 0; k <= _imageCount; ++k)
    _images.push_back(controlpaint::LoadImageResized(ImageName(int(k)), w, h));
  if (!_corner)
    _corner =
        controlpaint::LoadImage(QStringLiteral("Aux_Brush_Corner.png"), CRenderEngine::ResourcesScale * 0.5f);
  CRenderCombo::OnResize();
}

void CRenderComboBitmap::PaintItem(const QRectangle& rect, const QRectangle&, int index,
                                   const RGBAi& colour) {
  // A bound byte can hold values up to 255, so an index past the loaded images draws nothing.
  if (index < 0 || index >= int(_images.size())) return;
  const InterfaceTexture* image = _images[size_t(index)];
  const QRectangle inner(rect.left + _inset, rect.top + _inset, rect.right - _inset, rect.bottom - _inset);
  if (!image) {
    controlpaint::DrawMissingImage(inner);
    return;
  }
  const bool black = SameColor(colour, E::colorBlack);
  if (!black && _tint.a != 0) {
    // Four diagonally shifted black copies form the outline; they must be drawn before the image
    // that covers their middle.
    const int o = CRenderEngine::BasicOneOffsetRect;
    for (int dx : {-o, o})
      for (int dy : {-o, o})
        controlpaint::DrawTextureTinted(image, controlpaint::Moved(inner, dx, dy), E::colorBlack);
  }
  RGBAi drawn = colour;
  // The disabled colour takes precedence over both the tint and the colour passed in.
  if (IsComboDisabled())
    drawn = E::colorBackTop;
  else if (!black && _tint.a != 0)
    drawn = _tint;
  controlpaint::DrawTextureTinted(image, inner, drawn);
}

void CRenderComboBitmap::Paint() {
  CRenderCombo::Paint();
  if (!_corner) return;
  QRectangle draw = GetDrawRect();
  const int d = CRenderEngine::RenderComboDeflateRect;
  draw = QRectangle(draw.left + d, draw.top + d, draw.right - d, draw.bottom - d);
  const QRectangle corner(draw.right - _corner->width + 1, draw.bottom - _corner->height + 1, draw.right,
                          draw.bottom);
  controlpaint::DrawTextureTinted(_corner, corner, IsComboDisabled() ? E::colorBackTop : _tint);
}

CRenderComboBitmapData::CRenderComboBitmapData(CRenderControl* parent, const CLocalString& name,
                                               const QString& pattern, CDataObject* object,
                                               const CMemberAtomBase& member, unsigned imageCount)
    : CRenderComboBitmap(parent, name, pattern, imageCount), _bound(this, object, &member) {
  // Only flags the read; the value is fetched in the first resize or paint.
  SetRefresh();
}

void CRenderComboBitmapData::RefreshValue() {
  // A null result becomes selection -1, for which the base paints no item.
  const void* stored = _bound.Read(CTypeAtom<uint8_t>::GetAtom());
  const int shown = GetSel();
  StoreSel(stored ? int(*static_cast<const uint8_t*>(stored)) : -1);
  // Read again in every refresh: the cached picture of the window is redrawn only for a new value.
  if (GetSel() != shown) Invalidate();
}

void CRenderComboBitmapData::WriteValue() {
  CDataObject* object = _bound.GetObject();
  const CMemberAtomBase* member = _bound.GetMember();
  // The store below writes one raw byte, so a member of another type is refused, as are a missing
  // object and an empty selection.
  if (!object || !member || GetSel() < 0 || member->GetValueTypeAtom() != CTypeAtom<uint8_t>::GetAtom())
    return;
  CAccessorBase accessor(object, *member);
  *static_cast<uint8_t*>(accessor.GetValuePtr()) = static_cast<uint8_t>(GetSel() & 0xFF);
}

void CRenderComboBitmapData::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  // Unbinding comes before the refresh request, so the read that follows no longer names the
  // deleted object.
  if (target == _bound.GetObject()) _bound.Clear();
  RequestRefreshFromAnyThread();
}

void CRenderComboBitmapData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) RequestRefreshFromAnyThread();
}
