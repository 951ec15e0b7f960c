/*
 * Makes the first button of a radio group read and write its selection in a data object's member.
 * GetValue reads the member at each call, so no copy is kept here that could fall behind. A change
 * notice goes through _stale, which OnRefresh later checks in order to repaint.
 */
#include "ui/edits/RenderRadioButtonData.h"

#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"

CRenderRadioButtonData::CRenderRadioButtonData(CRenderControl* parent, const CLocalString& name,
                                               CDataObject* object, const CMemberAtomBase& member)
    : CRenderRadioButton(parent, name), _bound(this, object, &member) {}

CRenderRadioButtonData* CRenderRadioButtonData::BuildRadioButton(CRenderControl* parent,
                                                                 const CLocalString& name,
                                                                 CDataObject* object,
                                                                 const CMemberAtomBase& member,
                                                                 unsigned char count) {
  auto* head = new CRenderRadioButtonData(parent, name, object, member);
  // The head is the first member of its own group, and the loop adds the other count - 1 buttons.
  // With identifier 40 and a count of 3 the names are 40, 41 and 42; a count of 0 still gives the
  // head.
  head->AddChild(head);
  for (unsigned i = 1; i < count; ++i)
    head->AddChild(new CRenderRadioButton(parent, CLocalString(name.GetId() + i)));
  return head;
}

unsigned char CRenderRadioButtonData::GetValue() {
  const void* stored = _bound.Read(CTypeAtom<unsigned char>::GetAtom());
  return stored ? *static_cast<const unsigned char*>(stored) : 0;
}

void CRenderRadioButtonData::SetValue(unsigned char value) {
  // Returns before GetMember is dereferenced when there is no 8-bit value to read.
  if (!_bound.Read(CTypeAtom<unsigned char>::GetAtom())) return;
  CAccessorBase accessor(_bound.GetObject(), *_bound.GetMember());
  *static_cast<unsigned char*>(accessor.GetValuePtr()) = value;
}

void CRenderRadioButtonData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) boundmember::InvalidateFromAnyThread(this, _stale);
}

void CRenderRadioButtonData::OnRefresh() {
  boundmember::InvalidateIfStale(this, _stale);
}
