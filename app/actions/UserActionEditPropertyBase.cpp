#include "app/actions/UserActionEditPropertyBase.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/preferences/Preferences.h"
#include "app/selection/internal/SceneSelection.h"
#include "objectmodel/AccessorBase.h"

#include <QDebug>

#include <vector>

void CUserActionEditPropertyBase::Apply(CDataObject* scene, const CAtom& memberName) {
  ApplyOnSelection(scene, memberName);
}

void CUserActionEditPropertyBase::ApplyOnSelection(CDataObject* scene, const CAtom& memberName) {
  std::vector<CDataObject*> objects;
  sceneselection::GetSelectedObjects(scene, objects);
  for (CDataObject* object : objects)
    if (CMemberAtomBase* member = object->GetMemberData(memberName)) ApplyOnObject(object, *member);
}

void CUserActionEditPropertyBase::ApplyOnScene(CDataObject* scene, const CAtom& memberName) {
  if (!scene) return;
  if (CMemberAtomBase* member = scene->GetMemberData(memberName)) ApplyOnObject(scene, *member);
}

void CUserActionEditPropertyBase::ExecuteEdit(const CParamListBase& params) {
  _params = &params;
  CDataObject* scene = nullptr;
  CAtom memberName;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&scene),
                    new CReadParameterDirect<CAtom>(&memberName));
  Apply(scene, memberName);
  _params = nullptr;
}

bool ApplyEditOnMember(CUserActionEditPropertyBase& edit, CDataObject* object, const CMemberAtomBase& member,
                       const CAtom& valueType) {
  // Reading a value of another type into the member's storage would corrupt the object.
  if (member.GetValueTypeAtom() != valueType) {
    qWarning().noquote() << "Member" << member.GetNameAtom().GetName() << "of type"
                         << member.GetValueTypeAtom().GetName() << "cannot take a value of type"
                         << valueType.GetName();
    return false;
  }
  {
    CAccessorBase accessor(object, member);
    edit.ReadValue(accessor.GetValuePtr());
  }
  // A preference edited by a command is written to the preferences file at once, so that a
  // crash loses no setting; edits of any other document leave the file alone.
  if (CPreferences* preferences = CPreferences::GetOrNot()) preferences->OnPreferenceChanged(object);
  return true;
}
