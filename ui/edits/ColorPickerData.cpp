/*
 * Keeps a colour picker and an RGBAi member in step in both directions. SetColorTargetToPicker
 * copies the member to the picker, SetColorPickerToTarget copies back through an accessor, and
 * OnRefValueChanged reacts to notices from the referenced object. Both comparisons with GetColor
 * matter: they stop unchanged colours from being written and the picker's own writes from moving
 * its gizmos.
 */
#include "ui/edits/ColorPickerData.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "ui/controls/ColorPickerHexadecimal.h"

namespace {

// Guards the casts to RGBAi below: a member of another type is neither read nor written.
bool IsColorMember(const CMemberAtomBase* member) {
  return member && member->GetValueTypeAtom() == CTypeAtom<RGBAi>::GetAtom();
}

// Alpha counts too, so a change of alpha alone is still written and followed.
bool SameColor(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

CRenderColorPickerData::CRenderColorPickerData(CRenderColorBox* box, const CLocalString& name,
                                               CDataObject* object, const CMemberAtomBase& member,
                                               RGBAi defaultColor, float width, float height)
    : CRenderColorPicker(box, name, object, member, defaultColor, width, height),
      _member(&member),
      _target(this) {
  _target = object;
}

void CRenderColorPickerData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  CDataObject* object = _target.Get();
  if (!object || target != object || name != _member->GetNameAtom() || !IsColorMember(_member)) return;
  // A change made elsewhere (an undo, another control) moves the gizmos and the field; the
  // picker's own writes leave them, so a drag keeps its hue where the colour has none (greys).
  object->DoUpdateMemberValue(*_member);
  const RGBAi* stored =
      static_cast<const RGBAi*>(_member->GetPtr(static_cast<const CDataObjectBase*>(object)));
  if (!SameColor(*stored, GetColor())) SetPositionFromColor(false);
}

void CRenderColorPickerData::SetColorTargetToPicker() {
  CDataObject* object = _target.Get();
  if (!object || !IsColorMember(_member)) return;
  object->DoUpdateMemberValue(*_member);
  SetColor(*static_cast<const RGBAi*>(_member->GetPtr(static_cast<const CDataObjectBase*>(object))));
}

void CRenderColorPickerData::SetColorPickerToTarget() {
  CDataObject* object = _target.Get();
  if (!object || !IsColorMember(_member)) return;
  object->DoUpdateMemberValue(*_member);
  const RGBAi* stored =
      static_cast<const RGBAi*>(_member->GetPtr(static_cast<const CDataObjectBase*>(object)));
  // Without this test a call with an unchanged colour would still open an accessor, and with it an
  // undo record and a change notice.
  if (SameColor(*stored, GetColor())) return;
  CAccessorBase accessor(object, *_member);
  *static_cast<RGBAi*>(accessor.GetValuePtr()) = GetColor();
}
