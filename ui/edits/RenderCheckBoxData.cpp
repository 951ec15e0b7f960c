/*
 * Check boxes that take their state from the bound member: HasState and IsChecked read it afresh
 * on each call, and SetCheck writes it through an accessor. The flag variant maps the box to mask
 * bits inside an unsigned member. Notices lead from OnRefValueChanged to an invalidate, directly
 * on the GUI thread or through _stale, which OnRefresh consumes.
 */
#include "ui/edits/RenderCheckBoxData.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"

namespace {

template <class V>
void WriteThroughAccessor(const CBoundMember& bound, V value) {
  CDataObject* object = bound.GetObject();
  const CMemberAtomBase* member = bound.GetMember();
  // V comes from the argument: bool from the plain box, unsigned from the flag box. A member of
  // another type is left untouched.
  if (!object || !member || member->GetValueTypeAtom() != CTypeAtom<V>::GetAtom()) return;
  CAccessorBase accessor(object, *member);
  *static_cast<V*>(accessor.GetValuePtr()) = value;
}

}  // namespace

CRenderCheckBoxData::CRenderCheckBoxData(CRenderControl* parent, const CLocalString& name,
                                         CDataObject* object, const CMemberAtomBase& member)
    : CRenderCheckBox(parent, name), _bound(this, object, &member) {}

// Tests the pointer, not the value, so a stored false still counts as a state.
bool CRenderCheckBoxData::HasState() {
  return _bound.Read(CTypeAtom<bool>::GetAtom()) != nullptr;
}

bool CRenderCheckBoxData::IsChecked() {
  const void* stored = _bound.Read(CTypeAtom<bool>::GetAtom());
  return stored && *static_cast<const bool*>(stored);
}

void CRenderCheckBoxData::SetCheck(bool checked) {
  WriteThroughAccessor(_bound, checked);
}

void CRenderCheckBoxData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) boundmember::InvalidateFromAnyThread(this, _stale);
}

CRenderCheckBoxFlagData::CRenderCheckBoxFlagData(CRenderControl* parent, const CLocalString& name,
                                                 CDataObject* object, const CMemberAtomBase& member,
                                                 unsigned mask)
    : CRenderCheckBoxData(parent, name, object, member), _mask(mask) {}

bool CRenderCheckBoxFlagData::HasState() {
  return _bound.Read(CTypeAtom<unsigned int>::GetAtom()) != nullptr;
}

bool CRenderCheckBoxFlagData::IsChecked() {
  const void* stored = _bound.Read(CTypeAtom<unsigned int>::GetAtom());
  // One set bit is enough: with mask 6 a stored 2 shows checked.
  return stored && (*static_cast<const unsigned int*>(stored) & _mask) != 0;
}

void CRenderCheckBoxFlagData::SetCheck(bool checked) {
  const void* stored = _bound.Read(CTypeAtom<unsigned int>::GetAtom());
  if (!stored) return;
  const unsigned value = *static_cast<const unsigned int*>(stored);
  // Bits outside the mask survive: with mask 4, checking turns 9 into 13 and clearing turns 13
  // back into 9.
  WriteThroughAccessor(_bound, checked ? value | _mask : value & ~_mask);
}

void CRenderCheckBoxData::OnRefresh() {
  boundmember::InvalidateIfStale(this, _stale);
}
