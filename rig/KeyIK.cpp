/*
 * Implements an IK track key that stores, besides its own move/rotate/scale value, the reference
 * transforms from which the chain solver rebuilds its chain. Those records come either from the
 * rig keys of the controller's chain objects or from keys handed in by a caller, and the second
 * route falls back on the first when the array is too short. The reference to the controller ties
 * it together: it gives access to the chain and decides which value the key reports.
 */
#include "rig/KeyIK.h"

#include "animation/AnimTrackBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "rig/ControllerIK.h"
#include "scene/Object3D.h"

#include <cassert>

POM_SMART_STRUCT_CLASS(CKeyIK, CKeyMRS);
POM_MEMBER(CKeyIK, RefArray, RefArray, 0);
POM_MEMBER(CKeyIK, Flags, Flags, 0);
POM_MEMBER(CKeyIK, PoleAngle, PoleAngle, 0);
POM_MEMBER(CKeyIK, RefPoleAngle, RefPoleAngle, 0);
POM_MEMBER(CKeyIK, RenderKey, RenderKey, 0);
POM_MEMBER(CKeyIK, TargetControllerIK, _targetControllerIK, 0);
POM_SMART_STRUCT_SERIALIZER(CKeyIK, "CKeyIK");

// The key ignores its controller's member and hierarchy notices: every key of the track names it.
CKeyIK::CKeyIK()
    : _targetControllerIK(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored) {}

CKeyIK::CKeyIK(const CKeyIK& other)
    : CKeyMRS(other),
      RefArray(other.RefArray),
      Flags(other.Flags),
      PoleAngle(other.PoleAngle),
      RefPoleAngle(other.RefPoleAngle),
      RenderKey(other.RenderKey),
      _targetControllerIK(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored) {
  // The qualified call goes past the virtual GetMRS, which answers RenderKey while the controller
  // is in render mode. The stored value has to be copied, not the drawn one.
  MRS() = other.CKeyMRS::GetMRS();
  _targetControllerIK.Assign(other._targetControllerIK.Get());
}

CKeyIK& CKeyIK::operator=(const CKeyIK& other) {
  if (this == &other) return *this;
  CKeyMRS::operator=(other);
  RefArray = other.RefArray;
  RefPoleAngle = other.RefPoleAngle;
  Flags = other.Flags;
  PoleAngle = other.PoleAngle;
  RenderKey = other.RenderKey;
  _targetControllerIK.AssignTarget(other._targetControllerIK.GetTarget());
  return *this;
}

CKeyIK::~CKeyIK() = default;

CSmartStructRegBase* CKeyIK::SmartStructRegVirtual() const {
  return SmartStructReg();
}

const CMRSKey& CKeyIK::GetMRS() const {
  const CControllerIK* controller = _targetControllerIK.Get();
  // Without a controller the stored value is returned. A caller that needs the stored value in
  // either mode must call CKeyMRS::GetMRS by its qualified name.
  if (controller && controller->GetRenderMode()) return RenderKey;
  return CKeyMRS::GetMRS();
}

void CKeyIK::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CKeyMRS::OnRefDeleted(reference, target);
}

bool CKeyIK::SetAngle(unsigned channel, float value) {
  if (channel != TrackTypeIndexIK_RF::PoleAngle) return false;
  PoleAngle = value;
  return true;
}

bool CKeyIK::GetAngle(unsigned channel, float& value) const {
  if (channel != TrackTypeIndexIK_RF::PoleAngle) return false;
  value = PoleAngle;
  return true;
}

void CKeyIK::SetRefArrayDefaultValues() {
  const CControllerIK* controller = _targetControllerIK.Get();
  assert(controller && "the reference records are taken from the key's controller");
  if (!controller) return;
  const CReferenceArray<CObject3D>& chain = controller->GetJointsString();
  // The array only grows here. Records past the chain's length keep their contents, which
  // CKeyReverseFoot relies on for its extra record.
  if (RefArray.size() < chain.GetCount()) RefArray.resize(chain.GetCount());
  for (size_t i = 0; i < chain.GetCount(); ++i) {
    const CObject3D* object = chain.GetAt(i);
    // An empty slot in the chain leaves its record as it was, so that index i still matches chain
    // object i.
    if (!object) continue;
    // The rig key's matrix carries the scale in its columns: the rotation is taken from the
    // normalised columns and the scale is kept, so that a scaled rig keeps both.
    const Mat4f matrix = object->GetUsefulLTK().Compose();
    const CMRSKey decomposed = CMRSKey::Decompose(matrix);
    IKBaseRefInfo& record = RefArray[i];
    // The fourth column of the composed matrix holds the translation, with w at 1.
    record.Translation = matrix[3];
    record.Rotation = decomposed.rotation;
    record.Scale = decomposed.GetScale();
  }
}

void CKeyIK::SetRefArrayCurrentValues(const std::vector<CMRSKey>& keys) {
  // The call is virtual, so a derived key fills its own records too. The resize after it covers a
  // list of keys longer than the chain.
  if (RefArray.size() < keys.size()) SetRefArrayDefaultValues();
  if (RefArray.size() < keys.size()) RefArray.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    IKBaseRefInfo& record = RefArray[i];
    record.Translation = Vec4f(keys[i].translationX, keys[i].translationY, keys[i].translationZ, 1.f);
    record.Rotation = keys[i].rotation;
    record.Scale = keys[i].GetScale();
  }
}

CControllerIK* CKeyIK::GetTargetControllerIK() const {
  return _targetControllerIK.Get();
}

void CKeyIK::SetTargetControllerIK(CControllerIK* controller) {
  _targetControllerIK.Assign(controller);
}
