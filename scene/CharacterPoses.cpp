// The stored-pose queries of CCharacter: character-space transforms in a pose and the joints'
// closeness cache.

#include "scene/Character.h"

#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/Dummy.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PoseChain.h"

void CCharacter::GatherPoses(std::vector<CCharacterPose*>& poses) const {
  if (const CDummy* folder = GetBindPosesDummy())
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
  if (CCharacterPose* pose = FindRefPose()) poses.push_back(pose);
  if (CCharacterPose* pose = FindRefPoseOld()) poses.push_back(pose);
}

Transform CCharacter::GetPoseCTT(const CCharacterPose* pose, const CObject3D* object) const {
  if (!object || object == this) return Transform();
  CDataObject* parent = object->GetParent();
  const CObject3D* parent3D =
      parent && parent->IsObject3D() ? static_cast<const CObject3D*>(parent) : nullptr;
  const CMRSKey key = CMRSKey::Decompose(pose ? pose->GetMatrixOrLTM(object) : object->GetLTM());
  // A chain that leaves the 3D hierarchy before reaching the character starts from the identity.
  if (!parent3D || parent3D == this) return Transform(key.Compose(), key.GetScale());
  Transform out;
  object->ComputeGTTfromGTTs_LTK(out, GetPoseCTT(pose, parent3D), key);
  return out;
}

Mat4f CCharacter::GetPoseCTM(const CCharacterPose* pose, const CObject3D* object) const {
  return GetPoseCTT(pose, object).matrix;
}

Mat4f CCharacter::GetRefPoseCTM(const CObject3D* object) const {
  return GetPoseCTM(GetRefPose(), object);
}

Transform CCharacter::GetNoPoseCTT() const {
  return Transform();
}

bool CCharacter::IsHighDensityJoint(uint32_t index, float distance) {
  const size_t count = _jointArray.GetCount();
  if (_isHighDensityArray.size() != count || _highDensityDistance != distance) {
    // Each joint's position once (one walk of the character in the bind pose, else the
    // reference pose, in character space), then every pair compared.
    const CCharacterPose* bind = FindBindPose();
    std::vector<Mat4f> globals;
    PoseChain::ControllerGlobals(*this, bind ? bind : GetRefPose(), Mat4f(1.f), Vec3f(1.f), globals);
    std::vector<Vec4f> positions(count, Vec4f(0.f, 0.f, 0.f, 1.f));
    for (size_t j = 0; j < count; ++j) {
      const CJoint* joint = _jointArray.GetAt(j);
      const int32_t index = joint ? joint->GetControllerIndex() : -1;
      if (index >= 0 && static_cast<size_t>(index) < globals.size()) positions[j] = globals[size_t(index)][3];
    }
    _isHighDensityArray.assign(count, false);
    _highDensityDistance = distance;
    for (size_t a = 0; a < count; ++a) {
      for (size_t b = 0; b < count; ++b) {
        if (a == b || !(distance > glm::distance(positions[a], positions[b]))) continue;
        _isHighDensityArray[a] = true;
        break;
      }
    }
  }
  return index < _isHighDensityArray.size() && _isHighDensityArray[index];
}
