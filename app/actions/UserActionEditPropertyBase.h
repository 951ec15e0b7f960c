#pragma once

#include "app/actions/UserAction.h"
#include "objectmodel/Atom.h"

class CDataObject;
class CMemberAtomBase;
class CParamListBase;

// The undoable write of one member of data objects: what every member-bound edit, combo and check
// box of the interface runs. Parameters, in order: the scene of the edit (a `CDataObject*`: the
// document's scene), the name atom of the member (`CAtom`), the new value (the member's value type).
// By default the value is written into that member of every selected object that has it (objects
// without it are skipped); the "OnScene" edits override Apply to write the scene's own member.
// Each object's member is written through an accessor, so the change is recorded in the command's
// undo step and notified.
//
// A concrete edit implements Execute as ExecuteEdit(params), GetActionInfo and ReadValue.
class CUserActionEditPropertyBase : public CUserAction {
 public:
  // Writes the new value into `member` of `object`.
  virtual void ApplyOnObject(CDataObject* object, const CMemberAtomBase& member) = 0;
  // ApplyOnSelection by default.
  virtual void Apply(CDataObject* scene, const CAtom& memberName);
  // Reads parameter 2 of the list being executed into `value`, the storage of the member being
  // written (of the member's value type).
  virtual void ReadValue(void* value) = 0;

  // Every selected object of the scene that has member `memberName`, in the order of the scene's
  // selections. Nothing for a null scene.
  void ApplyOnSelection(CDataObject* scene, const CAtom& memberName);
  // The scene itself, when it is not null and has the member.
  void ApplyOnScene(CDataObject* scene, const CAtom& memberName);

 protected:
  // The steps of Execute: keeps the list for ReadValue, reads the scene and the member name, Apply.
  void ExecuteEdit(const CParamListBase& params);

  // The list being executed; set for the duration of ExecuteEdit.
  const CParamListBase* _params = nullptr;
};

// Writes members of value type V (unsigned int, unsigned short, int, float, CAtom, ...). A member
// of another value type is not written: its storage cannot take the value read.
template <class V>
class CUserActionEditPropertyBaseT : public CUserActionEditPropertyBase {
 public:
  void ApplyOnObject(CDataObject* object, const CMemberAtomBase& member) override;
};

// Opens an accessor on `member` of `object` and lets `edit` read the value into it; false (nothing
// written) when the member's value type is not `valueType`.
bool ApplyEditOnMember(CUserActionEditPropertyBase& edit, CDataObject* object, const CMemberAtomBase& member,
                       const CAtom& valueType);

template <class V>
void CUserActionEditPropertyBaseT<V>::ApplyOnObject(CDataObject* object, const CMemberAtomBase& member) {
  ApplyEditOnMember(*this, object, member, CTypeAtom<V>::GetAtom());
}
