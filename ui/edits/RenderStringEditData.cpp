/*
 * Edits an atom member as text, with a lock that applies to the object's name alone. ReadValue
 * decides between editable, read-only and none, and the other methods act on that state: refresh
 * enables, disables or clears the edit, and validation writes in the editable state alone. Writes
 * go out as a user action through _bound, and change or deletion notices return as refresh
 * requests.
 */
#include "ui/edits/RenderStringEditData.h"

#include "app/actions/UserActionEdits.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"

namespace {

constexpr int kInterfaceTextFont = 3;

// Bit 0x10 of an unsigned "Flags" member of the object locks its name.
bool NameLocked(CDataObject* object) {
  static const CAtom flagsName("Flags");
  const CMemberAtomBase* flags = object->GetMemberData(flagsName);
  // An object without the member, or with one of another type, counts as unlocked; the type test
  // also makes the cast below valid.
  if (!flags || flags->GetValueTypeAtom() != CTypeAtom<unsigned int>::GetAtom()) return false;
  object->DoUpdateMemberValue(*flags);
  const auto* value =
      static_cast<const unsigned int*>(flags->GetPtr(static_cast<const CDataObjectBase*>(object)));
  // Flags of 0x12 lock the name, while 0x0F leaves it editable.
  return (*value & CRenderStringEditData::FlagNameLocked) != 0;
}

}  // namespace

CRenderStringEditData::CRenderStringEditData(CRenderControl* parent, const CLocalString& name,
                                             CDataObject* object, const CMemberAtomBase& member)
    : CRenderEdit(parent, name, CHostServices::GetFont(kInterfaceTextFont), EditFramed, UnlimitedLength),
      _bound(this, object, &member) {
  ResizeWindow(CRenderEngine::RenderEditStringWidth, CHostServices::GetFontHeight(kInterfaceTextFont) +
                                                         CRenderEngine::RenderEditVerticalHalfOffset);
  SetRefresh();
}

int CRenderStringEditData::ReadValue(CAtom* out) const {
  const void* stored = _bound.Read(CTypeAtom<CAtom>::GetAtom());
  if (!stored) return ValueNone;
  if (out) *out = *static_cast<const CAtom*>(stored);
  const bool isName = _bound.GetMember()->GetNameAtom() == CDataObject::__Name.GetNameAtom();
  // `out` is already filled at this point, so a locked name is still shown.
  return isName && NameLocked(_bound.GetObject()) ? ValueReadOnly : ValueEditable;
}

void CRenderStringEditData::WriteValue(const CAtom& value) {
  _bound.Write(CUserActionEditString::ActionInfo, value);
}

void CRenderStringEditData::ValidateValue(bool) {
  if (ReadValue(nullptr) != ValueEditable) return;
  // The stored atom is not compared and the force argument is unused, so each validation of an
  // editable value writes.
  WriteValue(CAtom(GetText()));
  SetRefresh();
}

void CRenderStringEditData::RefreshValue() {
  CAtom value;
  const int state = ReadValue(&value);
  EnableWindow(state == ValueEditable);
  if (state == ValueNone) {
    ClearText();
    return;
  }
  SetText(value.GetName());
  SetSelection(0, GetText().size());
}

QString CRenderStringEditData::GetToolTipText(unsigned) {
  return ReadValue(nullptr) == ValueNone ? QString() : GetText();
}

void CRenderStringEditData::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  if (target == _bound.GetObject()) _bound.Clear();
  RequestRefreshFromAnyThread();
}

void CRenderStringEditData::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (_bound.Concerns(target, name)) RequestRefreshFromAnyThread();
}
