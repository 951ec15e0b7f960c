/*
 * Implements the edits as thin layers over ExecuteEdit, which keeps the parameter list, reads the
 * scene and member name and calls Apply. Apply chooses the selection or the scene, and
 * ApplyOnObject normally checks the member's type and calls back ReadValue, which fetches
 * parameter 2 straight into the member's storage. ReadValue depends on _params, so it works only
 * while ExecuteEdit runs.
 */
#include "app/actions/UserActionEdits.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "objectmodel/DataObject.h"

template <class T>
void CUserActionEditIntBase<T>::Execute(const CParamListBase& params, CParamList**) {
  // The base class depends on T, so the inherited name is found only through this->.
  this->ExecuteEdit(params);
}

// The cast relies on ApplyEditOnMember having matched the member's value type with T beforehand.
template <class T>
void CUserActionEditIntBase<T>::ReadValue(void* value) {
  this->_params->GetParam(2, new CReadParameterDirect<T>(static_cast<T*>(value)));
}

template <class T>
void CUserActionEditIntOnScene<T>::Apply(CDataObject* scene, const CAtom& memberName) {
  this->ApplyOnScene(scene, memberName);
}

// The template bodies above are visible only in this source, so another T must be instantiated
// here too.
template class CUserActionEditIntBase<unsigned short>;
template class CUserActionEditIntBase<unsigned int>;
template class CUserActionEditIntBase<int>;
template class CUserActionEditInt<unsigned short>;
template class CUserActionEditInt<unsigned int>;
template class CUserActionEditInt<int>;
template class CUserActionEditIntOnScene<unsigned short>;
template class CUserActionEditIntOnScene<unsigned int>;
template class CUserActionEditIntOnScene<int>;

// The header only declares ActionInfo, so each T needs its own definition, whose construction
// registers the edit.
template <>
CUserActionInfo<CUserActionEditInt<unsigned short>> CUserActionEditInt<unsigned short>::ActionInfo(
    "CUserActionEditInt<ushort>", 0);
template <>
CUserActionInfo<CUserActionEditInt<unsigned int>> CUserActionEditInt<unsigned int>::ActionInfo(
    "CUserActionEditInt<uint>", 0);
template <>
CUserActionInfo<CUserActionEditInt<int>> CUserActionEditInt<int>::ActionInfo("CUserActionEditInt<int>", 0);
template <>
CUserActionInfo<CUserActionEditIntOnScene<unsigned short>>
    CUserActionEditIntOnScene<unsigned short>::ActionInfo("CUserActionEditIntOnScene<ushort>", 0);
template <>
CUserActionInfo<CUserActionEditIntOnScene<unsigned int>> CUserActionEditIntOnScene<unsigned int>::ActionInfo(
    "CUserActionEditIntOnScene<uint>", 0);
template <>
CUserActionInfo<CUserActionEditIntOnScene<int>> CUserActionEditIntOnScene<int>::ActionInfo(
    "CUserActionEditIntOnScene<int>", 0);

CUserActionInfo<CUserActionEditString> CUserActionEditString::ActionInfo("CUserActionEditString", 0);
CUserActionInfo<CUserActionEditFloat> CUserActionEditFloat::ActionInfo("CUserActionEditFloat", 0);
CUserActionInfo<CUserActionEditFloatOnScene> CUserActionEditFloatOnScene::ActionInfo(
    "CUserActionEditFloatOnScene", 0);

void CUserActionEditString::Execute(const CParamListBase& params, CParamList**) {
  ExecuteEdit(params);
}

void CUserActionEditString::ReadValue(void* value) {
  _params->GetParam(2, new CReadParameterDirect<CAtom>(static_cast<CAtom*>(value)));
}

// Members other than the name take the ordinary accessor path; the name goes through SetName
// instead.
void CUserActionEditString::ApplyOnObject(CDataObject* object, const CMemberAtomBase& member) {
  if (member.GetNameAtom() != CDataObject::__Name.GetNameAtom()) {
    CUserActionEditPropertyBaseT<CAtom>::ApplyOnObject(object, member);
    return;
  }
  // Read into a local, because writing the member's storage directly would bypass SetName.
  CAtom name;
  ReadValue(&name);
  object->SetName(name);
}

void CUserActionEditFloat::Execute(const CParamListBase& params, CParamList**) {
  ExecuteEdit(params);
}

void CUserActionEditFloat::ReadValue(void* value) {
  _params->GetParam(2, new CReadParameterDirect<float>(static_cast<float*>(value)));
}

// Ignores the selection; Execute and ReadValue are inherited from the selection edit.
void CUserActionEditFloatOnScene::Apply(CDataObject* scene, const CAtom& memberName) {
  ApplyOnScene(scene, memberName);
}
